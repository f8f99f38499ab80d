// A minimal module for the loader tests. Compile definitions make the
// faulty variants: TM_MODULE_NAME, TM_MISSING_EXPORT, TM_BAD_VERSION,
// TM_ENTRY_FAILS, TM_NO_DESCRIPTOR, TM_BAD_MAGIC, TM_ABORTING_CONSTRUCTOR,
// TM_RESOURCE_PAST_END, TM_RESOURCE_WITHOUT_BYTES, TM_RESOURCE_TWICE,
// TM_MISSING_ENTRY, TM_REPEATED_ORDINAL, TM_LATER_WINDOWS, TM_RESOURCES_SHARE.
#include "platform/win16/module_descriptor.h"

// C linkage keeps the names unmangled, so the strings in the export table match the symbols, and
// default visibility keeps them in the dynamic symbol table even in a build that hides symbols.
#define TM_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef TM_MODULE_NAME
#define TM_MODULE_NAME "FX"
#endif

// These start at zero on each fresh load, which the reload test relies on.
static HINSTANCE hTmInstance;
static INT nTmCounter;
static WORD wTmHeapSeen;
static BOOL bTmEntrySawResource;
static void (*pfnTmWepHook)(INT);

TM_EXPORT INT WEP(INT nExitCode)
{
    // The hook is null until a test sets it, so unloading without one is silent.
    if (pfnTmWepHook) pfnTmWepHook(nExitCode);
    return 1;
}
TM_EXPORT INT TmBump(void)
{
    return ++nTmCounter;
}
TM_EXPORT HINSTANCE TmInstance(void)
{
    return hTmInstance;
}
TM_EXPORT WORD TmHeapSeen(void)
{
    return wTmHeapSeen;
}
TM_EXPORT BOOL TmEntrySawResource(void)
{
    return bTmEntrySawResource;
}
TM_EXPORT void TmSetWepHook(void (*pfnHook)(INT))
{
    pfnTmWepHook = pfnHook;
}
TM_EXPORT BOOL TmDlgProc(HWND, UINT uMsg, WPARAM, LPARAM)
{
    // 7 is not a plain truth value, so a test can tell this procedure's answer from a default one.
    return uMsg == WM_USER ? 7 : 0;
}

TM_EXPORT BOOL TmLibInit(HINSTANCE hInstance, WORD, WORD cbHeapSize, LPSTR)
{
    hTmInstance = hInstance;
    wTmHeapSeen = cbHeapSize;
    // Looks up the module's own resource while the entry is still running, which works only if the
    // loader registers resources before calling it.
    bTmEntrySawResource = FindResource(hInstance, MAKEINTRESOURCE(30000), RT_RCDATA) != 0;
#ifdef TM_ENTRY_FAILS
    // Zero from the entry makes the load fail, though the file itself is well formed.
    return 0;
#else
    return 1;
#endif
}

#ifndef TM_NO_DESCRIPTOR
// Nine characters are given, and the other seven bytes are zero, which ends the text.
static const BYTE abHelp[16] = {'H', 'e', 'l', 'p', ' ', 't', 'e', 'x', 't'};
static const BYTE abCursor[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
static const BYTE abTemplate[32] = {0xAA, 0xBB};

// A null third field means that the symbol has the export's own name.
static const WIN16EXPORT aTmExports[] = {
    {1, "WEP", nullptr},
    {2, "TmBump", nullptr},
    {3, "TmInstance", nullptr},
    {4, "TmSetWepHook", nullptr},
    {5, "TmEntrySawResource", nullptr},
    {6, "TmHeapSeen", nullptr},
    {7, "DLGPROC", "TmDlgProc"},
#ifdef TM_MISSING_EXPORT
    {8, "TmNotThere", nullptr},
#endif
#ifdef TM_REPEATED_ORDINAL
    {2, "TmHeapSeen", nullptr},
#endif
};

#ifdef TM_RESOURCES_SHARE
#include <array>
// 300 resources of the same 4 KB: far more bytes than the file holds.
static const BYTE abShared[4096] = {1};
// Built at compile time so that the sizes and ids are already in the file for a reader that runs
// no code. The claims add up to 300 * 4096 = 1228800 bytes.
static constexpr auto aTmShared = [] {
    std::array<WIN16RESOURCE, 300> table{};
    // The ids run from 1000 to 1299 without a repeat, so the duplicate check does not refuse the
    // table first.
    for (WORD i = 0; i < table.size(); ++i)
        table[i] = {10, static_cast<WORD>(1000 + i), RES_MOVEABLE, sizeof abShared, abShared};
    return table;
}();
#define TM_RESOURCES aTmShared.data()
#define TM_RESOURCE_COUNT aTmShared.size()
#else
#define TM_RESOURCES aTmResources
#define TM_RESOURCE_COUNT (sizeof aTmResources / sizeof aTmResources[0])
#endif

// Left unused when TM_RESOURCES_SHARE selects the other table, hence the attribute.
[[maybe_unused]] static const WIN16RESOURCE aTmResources[] = {
    {10, 30000, RES_MOVEABLE | RES_PURE, sizeof abHelp, abHelp},
    {12, 30000, RES_MOVEABLE | RES_DISCARDABLE, sizeof abCursor, abCursor},
    {256, 101, RES_MOVEABLE | RES_PRELOAD, sizeof abTemplate, abTemplate},
#ifdef TM_RESOURCE_PAST_END
    {10, 30001, RES_MOVEABLE, 1u << 20, abHelp},  // claims a megabyte of a 16-byte array
#endif
#ifdef TM_RESOURCE_WITHOUT_BYTES
    {10, 30001, RES_MOVEABLE, 16, nullptr},
#endif
#ifdef TM_RESOURCE_TWICE
    {256, 101, RES_MOVEABLE, sizeof abHelp, abHelp},
#endif
};

#ifdef TM_MISSING_ENTRY
#define TM_ENTRY_NAME "TmNoSuchEntry"
#else
#define TM_ENTRY_NAME "TmLibInit"
#endif
#ifdef TM_LATER_WINDOWS
#define TM_WIN_VERSION 0x0400
#else
#define TM_WIN_VERSION 0x030A
#endif

// A const object at namespace scope has internal linkage by default in C++. Declaring it first
// with C linkage makes the definition below visible to the loader.
TM_EXPORT const WIN16MODULEDESCRIPTOR Win16ModuleDescriptor;
const WIN16MODULEDESCRIPTOR Win16ModuleDescriptor = {
#ifdef TM_BAD_MAGIC
    0x12345678,
#else
    WIN16_DESCRIPTOR_MAGIC,
#endif
#ifdef TM_BAD_VERSION
    99,
#else
    WIN16_DESCRIPTOR_VERSION,
#endif
    TM_MODULE_NAME,
    "Test Module",
    TM_WIN_VERSION,
    MODULE_DATA_SINGLE,
    2048,
    0,
    TM_ENTRY_NAME,
    sizeof aTmExports / sizeof aTmExports[0],
    aTmExports,
    TM_RESOURCE_COUNT,
    TM_RESOURCES,
};
#endif

#ifdef TM_ABORTING_CONSTRUCTOR
// A library that is no plug-in and kills whatever process opens it: the
// loader must recognise it without running it.
#include <cstdlib>
// The dynamic linker calls this while it opens the library, before the opener gets a handle back.
__attribute__((constructor)) static void TmAbortWhenOpened()
{
    std::abort();
}
#endif
