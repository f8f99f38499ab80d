// A settings panel as its front ends show it: every item of its template in
// template order, with the layout's rectangle and, for each window, what the
// plug-in holds now: text, enabled and checked state, slider range and
// position, swatch colour, picture faces, its WM_CTLCOLOR answer and the
// cursor the plug-in sets over it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/tslrun/panel_api.h"

namespace fx::run {

struct ItemColours {
    UINT type;          // the CTLCOLOR type the window reports
    COLORREF text;      // SetTextColor
    COLORREF textBack;  // SetBkColor
    COLORREF brush;     // the returned brush's colour
};

struct PictureFaces {
    WORD bitmapId;
    int faceWidth;
    int faceHeight;
    int faces;  // side by side in the bitmap: raised, pressed, checked
};

// A cursor resource of the plug-in, as fx resources names its file.
struct CursorFile {
    WORD id;
    std::string file;  // "cursor_30000.cur"
};

struct PanelItem {
    int depth;
    tsl::ItemKind kind;
    tsl::ClassCode classCode;
    WORD id;
    RECT rect;
    std::string text;  // the window's text now; the template's for a layout box
    bool hasWindow;
    DWORD style;  // the window's own (WS_DISABLED included); the template's for a layout box
    bool visible = false;
    bool enabled = false;
    std::optional<bool> checked{};
    std::optional<tsl::SliderState> slider{};
    std::optional<COLORREF> swatch{};
    std::optional<PictureFaces> picture{};
    std::optional<ItemColours> colours{};
    std::optional<CursorFile> cursor{};  // set by the plug-in over this window
};

// A window's text now, its first 255 characters.
std::string windowText(HWND hwnd);

// Empty for a window that is no panel. Asks every window for its colours
// and its cursor, as painting and moving the pointer over it would.
std::vector<PanelItem> readPanel(HWND panel);

// The file names fx resources gives a plug-in's bitmaps and cursors.
std::string bitmapFileName(WORD id);
std::string cursorFileName(WORD id);

// The hot spot of a .cur file's first image; nothing for bytes that are no
// cursor file.
struct HotSpot {
    int x;
    int y;
};
std::optional<HotSpot> cursorHotSpot(std::span<const std::uint8_t> curFile);

}  // namespace fx::run
