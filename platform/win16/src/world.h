// The one process-wide world of libwin16: the handle table and every object
// that a handle stands for. Internal to the library; one thread, no locking.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

#include "platform/win16/host_api.h"
#include "platform/win16/module_descriptor.h"

namespace win16::detail {

enum class Kind : uint8_t { Free, Window, Instance, ResourceInfo, ResourceData, Cursor, Brush, Dc };

// All handles come from one 16-bit number space, so a handle of the wrong
// kind or one already freed is recognised. Numbers are handed out round-robin
// and only reused after the whole space has gone by. Handles start at 0x100:
// a class background of 1..21 means a system colour index plus 1, so no real
// handle may take those values.
class HandleTable {
public:
    static constexpr WORD kFirst = 0x0100;

    WORD issue(Kind kind);
    void release(WORD handle);
    Kind kind(WORD handle) const { return kinds_[handle]; }
    bool is(WORD handle, Kind kind) const { return handle != 0 && kinds_[handle] == kind; }

private:
    std::array<Kind, 0x10000> kinds_{};
    WORD next_ = kFirst - 1;
};

struct WindowClass {
    std::string name;  // as registered
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = 0;
    HCURSOR cursor = 0;
    HBRUSH background = 0;
};

struct Window {
    std::string className;  // case-folded key into the class table
    WNDPROC proc = nullptr;
    DLGPROC dialogProc = nullptr;
    HWND parent = 0;
    std::vector<HWND> children;  // creation order
    WORD id = 0;
    DWORD style = 0;
    HINSTANCE instance = 0;
    std::string text;
    int16_t x = 0, y = 0, width = 0, height = 0;  // relative to the parent's client area
    void* createParam = nullptr;
    bool destroying = false;
};

struct ResourceData {
    HRSRC info = 0;
    int loads = 0;
    int locks = 0;
    std::vector<BYTE> bytes;  // a private copy: the plug-in may write to what it locks
};

struct Resource {
    WORD type, id, flags;
    HRSRC handle;
    HGLOBAL data = 0;  // 0 while not loaded
};

struct Module {
    HINSTANCE instance = 0;
    void* dl = nullptr;
    dev_t device = 0;
    ino_t inode = 0;
    int usage = 0;
    ModuleInfo info;
    std::vector<std::vector<BYTE>> resourceBytes;  // read from the file; info's resources point here
    std::vector<Resource> resources;
    std::map<WORD, FARPROC> byOrdinal;
    std::map<std::string, FARPROC> byName;
};

struct CursorObject {
    HINSTANCE module;
    WORD id;
};

struct DcObject {
    HWND window;
    COLORREF text = RGB(0, 0, 0);
    COLORREF background = RGB(255, 255, 255);
};

struct World {
    World();

    HandleTable handles;
    std::map<std::string, WindowClass> classes;  // key: case-folded name
    std::map<HWND, Window> windows;
    std::vector<HWND> topLevel;  // creation order
    HWND focus = 0;

    std::map<HINSTANCE, Module> modules;
    std::map<HRSRC, std::pair<HINSTANCE, size_t>> resourceInfos;  // module, index in its resources
    std::map<HGLOBAL, ResourceData> resourceData;
    std::string lastLoadError;

    std::map<HCURSOR, CursorObject> cursors;
    HCURSOR arrow = 0, wait = 0, current = 0;

    std::map<HBRUSH, LOGBRUSH> brushes;
    std::array<HBRUSH, 6> stockBrushes{};
    std::map<HDC, DcObject> dcs;

    std::multimap<FARPROC, HINSTANCE> procInstances;
    bool failNextProcInstance = false;

    MessageBoxHandler messageBoxHandler;
    std::vector<JournalEntry> journal;

    std::map<LPARAM, void*> pointerParams;
    LPARAM nextPointerParam = 0x10000;

    Window* window(HWND hwnd);
    Module* module(HINSTANCE instance);
    void record(JournalEntry::Call call, HWND hwnd, int32_t arg) { journal.push_back({call, hwnd, arg}); }
};

World& world();

std::string foldCase(std::string_view text);
// Copies text into a buffer of cb bytes, cut to fit with its NUL; returns the
// characters copied. Nothing is written when cb < 1.
INT copyBounded(std::string_view text, LPSTR buffer, INT cb);

// Window and class internals used by other parts of the library.
void destroyWindowTree(HWND hwnd);
bool isStockBrush(HBRUSH brush);
// What the unload of a module leaves: windows whose procedures lived in it
// lose them, its classes are unregistered and its cursors freed.
void forgetModuleCode(HINSTANCE instance, void* dl);

}  // namespace win16::detail
