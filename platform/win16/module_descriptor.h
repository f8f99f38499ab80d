// The module descriptor that fxrc generates for every plug-in and that
// LoadLibrary reads: the module's identity, its export table by ordinal and
// its resources. It is the stand-in for a 16-bit executable's header tables.
#pragma once

#include "platform/win16/win16.h"

extern "C" {

enum : DWORD { WIN16_DESCRIPTOR_MAGIC = 0x444D5846u };  // "FXMD"
enum : WORD { WIN16_DESCRIPTOR_VERSION = 2 };

// Memory flags of a resource.
enum : WORD {
    RES_MOVEABLE = 0x0010,
    RES_PURE = 0x0020,
    RES_PRELOAD = 0x0040,
    RES_DISCARDABLE = 0x1000,
};

// Data flags of the module (from the DATA line of the module definition).
enum : WORD {
    MODULE_DATA_NONE = 0,
    MODULE_DATA_SINGLE = 1,
    MODULE_DATA_MULTIPLE = 2,
};

typedef struct tagWIN16EXPORT {
    WORD wOrdinal;
    LPCSTR lpszName;    // the export's name, as the module definition gives it
    LPCSTR lpszSymbol;  // the symbol the shared library exports for it; null: the name
} WIN16EXPORT;

typedef struct tagWIN16RESOURCE {
    WORD wType;    // integer resource type (1 cursor, 2 bitmap, 10 RCDATA, 12 group cursor, 256 ...)
    WORD wId;      // integer resource id
    WORD wFlags;   // RES_* memory flags
    DWORD cbSize;  // stored size, a multiple of 16
    const BYTE* lpBytes;
} WIN16RESOURCE;

typedef struct tagWIN16MODULEDESCRIPTOR {
    DWORD dwMagic;
    WORD wVersion;
    LPCSTR lpszModuleName;
    LPCSTR lpszDescription;
    WORD wExpectedWinVersion;  // 0x030A for 3.10
    WORD wDataFlags;
    WORD wHeapSize;
    WORD wStackSize;
    LPCSTR lpszEntryName;  // library entry, called by LoadLibrary (0 when none)
    WORD cExports;
    const WIN16EXPORT* lpExports;
    WORD cResources;
    const WIN16RESOURCE* lpResources;
} WIN16MODULEDESCRIPTOR;

// The library entry: instance handle, data segment, heap size, command line.
typedef BOOL (*WIN16LIBENTRY)(HINSTANCE, WORD, WORD, LPSTR);

}  // extern "C"

// The name under which a plug-in exports its descriptor.
#define WIN16_DESCRIPTOR_SYMBOL "Win16ModuleDescriptor"
