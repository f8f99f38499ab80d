// What the host, TSLRUN and the tests control or observe of libwin16 beyond
// the Windows calls: the clock, the message box handler, the outside
// settings, module and window introspection, and a journal of the calls
// whose absence tests need to see. Plug-ins never include this header.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win16/win16.h"

namespace win16 {

// ---- clock ---------------------------------------------------------------
// Fixes the clock that Win16Time reads at `seconds`; nullopt returns it to
// the real calendar time.
void fixClock(std::optional<int32_t> seconds);

// ---- message boxes -------------------------------------------------------
using MessageBoxHandler = std::function<INT(HWND owner, std::string_view text, std::string_view caption, UINT style)>;
// Installs the handler that MessageBox hands its text to; returns the old one.
// Without a handler MessageBox answers IDOK and shows nothing.
MessageBoxHandler setMessageBoxHandler(MessageBoxHandler handler);
// The handler installed now (empty: none).
const MessageBoxHandler& messageBoxHandler();
// `handler` while it lives (nullptr: boxes answer IDOK unseen), then the one
// it replaced again, on every way out of the scope.
class ScopedMessageBoxHandler {
public:
    explicit ScopedMessageBoxHandler(MessageBoxHandler handler);
    ~ScopedMessageBoxHandler();
    ScopedMessageBoxHandler(const ScopedMessageBoxHandler&) = delete;
    ScopedMessageBoxHandler& operator=(const ScopedMessageBoxHandler&) = delete;

private:
    MessageBoxHandler previous_;
};

// ---- outside settings ----------------------------------------------------
// WIN.INI: the file GetProfileString reads. Default: $FX_WIN_INI, else none
// (every key answers its default).
void setProfilePath(std::optional<std::filesystem::path> path);
// The folder that stands for the DOS drives: "c:\X.TXT" and "\X.TXT" (current
// drive C) resolve to <root>/c/X.TXT. Default: $FX_DOS_ROOT, else
// "fx-dos-UID" under the system's temporary folder, private to the user.
void setDriveRoot(std::filesystem::path root);
// Resolves a DOS path inside the drive root; nullopt when it would leave it.
std::optional<std::filesystem::path> resolveDosPath(std::string_view dosPath);

// ---- modules -------------------------------------------------------------
struct ExportInfo {
    WORD ordinal;
    std::string name;
};
struct ResourceInfo {
    WORD type;
    WORD id;
    WORD flags;
    std::span<const BYTE> bytes;  // the stored bytes, padding included
};
struct ModuleInfo {
    std::string fileName;
    std::string moduleName;
    std::string description;
    WORD expectedWinVersion;
    WORD dataFlags;
    WORD heapSize;
    std::vector<ExportInfo> exports;
    std::vector<ResourceInfo> resources;
};
// The loaded module behind an instance handle; nullptr for an unknown one.
const ModuleInfo* moduleInfo(HINSTANCE instance);
// A plug-in file as LoadLibrary checks it before any of it runs: its
// descriptor, exports and resources read from the file's bytes as data.
struct ModuleImage {
    ModuleInfo info;                         // fileName empty; resource bytes point into resourceBytes
    std::vector<std::string> exportSymbols;  // the symbol bound to each of info.exports
    std::string entryName;                   // the library entry; "" for none
    std::vector<std::vector<BYTE>> resourceBytes;

    ModuleImage() = default;
    ModuleImage(ModuleImage&&) = default;
    ModuleImage& operator=(ModuleImage&&) = default;
    ModuleImage(const ModuleImage&) = delete;
    ModuleImage& operator=(const ModuleImage&) = delete;
};
// Reads `file` (a whole file's bytes) as a plug-in of module FX: "" when it
// is one whose every table and resource lies inside the file and whose
// exports and entry are defined functions, else why not, in words.
std::string readModuleImage(std::span<const std::byte> file, ModuleImage& image);
// Why the last LoadLibrary (or inspectModule) failed, in words ("" after a
// success).
std::string lastLoadError();
// A plug-in file read as LoadLibrary reads it before it opens the file, none
// of its code run: 0 and `image` (info.fileName the file's absolute path),
// or the error code LoadLibrary answers for the file (2, 5, 10, 11, 20),
// lastLoadError() saying why. Only LoadLibrary calls the library entry, so
// only it can find that the entry refuses to start.
UINT inspectModule(LPCSTR lpszLibFileName, ModuleImage& image);

// ---- procedure instances -------------------------------------------------
int liveProcInstances();
// The next MakeProcInstance answers NULL (tests of the failure path).
void failNextMakeProcInstance();

// ---- windows -------------------------------------------------------------
std::vector<HWND> childWindows(HWND parent);  // in creation order
WNDPROC windowProc(HWND hwnd);
// Gives a window a dialog procedure: SendMessage then calls it first, and the
// class procedure only for messages it leaves unhandled (answers 0 to).
void setDialogProc(HWND hwnd, DLGPROC proc);
DLGPROC dialogProc(HWND hwnd);
int liveWindowCount();
HCURSOR currentCursor();
// Which cursor a handle stands for: a system cursor (module 0, id 32512...)
// or a module's group cursor resource.
struct CursorInfo {
    HINSTANCE module;
    WORD id;
};
std::optional<CursorInfo> cursorInfo(HCURSOR cursor);
// The colour and style of a brush; nullopt for a handle that is no brush.
std::optional<LOGBRUSH> brushInfo(HBRUSH brush);
// The colours last set on a device context.
struct DcColors {
    COLORREF text;
    COLORREF background;
};
DcColors dcColors(HDC hdc);

// ---- pointers in messages ------------------------------------------------
// A native pointer does not fit a 32-bit LPARAM. A message that carries one
// (WM_SETTEXT: the text; WM_GETTEXT: the buffer) carries a token instead,
// live while the PointerParam that issued it lives. A window procedure turns
// the token back with paramPointer, which answers nullptr for one that is not
// live. A null pointer travels as 0.
class PointerParam {
public:
    explicit PointerParam(const void* pointer);
    ~PointerParam();
    PointerParam(const PointerParam&) = delete;
    PointerParam& operator=(const PointerParam&) = delete;
    LPARAM lParam() const { return lParam_; }

private:
    LPARAM lParam_ = 0;
};
void* paramPointer(LPARAM lParam);

// ---- journal -------------------------------------------------------------
// The calls that tests must be able to see happen or not happen.
struct JournalEntry {
    enum class Call { EnableWindow, InvalidateRect, DestroyWindow, SetCursor, SetFocus, MessageBox };
    Call call;
    HWND hwnd;
    int32_t arg;  // EnableWindow: the flag; InvalidateRect: the erase flag; SetCursor: the cursor
};
const std::vector<JournalEntry>& journal();
void clearJournal();

}  // namespace win16
