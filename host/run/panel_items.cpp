/*
 * Takes a snapshot of a panel by walking its tree and asking each real window for its current
 * state. Nodes without a window keep the template's text and style, and the defaults for
 * everything else. Reading is not passive, since the colour and cursor queries run against the
 * live controls. Small helpers build resource file names and decode a cursor file's hot spot.
 */
#include "host/run/panel_items.h"

#include <array>

#include <fmt/format.h>

#include "platform/win16/host_api.h"

namespace fx::run {
namespace {

std::optional<ItemColours> coloursOf(HWND hwnd)
{
    const auto painted = tsl::paintControl(hwnd);
    if (!painted) return std::nullopt;
    const auto brush = win16::brushInfo(painted->brush);
    // A brush whose colour cannot be read falls back to the text background, so the field is
    // always filled.
    return ItemColours{painted->type, painted->text, painted->background, brush ? brush->lbColor : painted->background};
}

// The pointer over the window: a cursor of the plug-in's own, or nothing
// when the arrow (or any system cursor) shows.
std::optional<CursorFile> cursorOver(HWND hwnd)
{
    // This must come before the cursor is read, because the pointer's move is what lets the
    // plug-in choose one.
    tsl::mouseOver(hwnd);
    const auto info = win16::cursorInfo(win16::currentCursor());
    if (!info || info->module == 0) return std::nullopt;
    return CursorFile{info->id, cursorFileName(info->id)};
}

std::uint16_t wordAt(std::span<const std::uint8_t> bytes, std::size_t at)
{
    // Low byte first: the bytes 0x10 0x01 give 0x0110, or 272. The caller must make sure that at +
    // 1 lies inside the span.
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

}  // namespace

std::string windowText(HWND hwnd)
{
    std::array<char, 256> buffer{};
    GetWindowText(hwnd, buffer.data(), static_cast<INT>(buffer.size()));
    return buffer.data();
}

std::string bitmapFileName(WORD id)
{
    return fmt::format("bitmap_{}.bmp", id);
}

std::string cursorFileName(WORD id)
{
    return fmt::format("cursor_{}.cur", id);
}

std::optional<HotSpot> cursorHotSpot(std::span<const std::uint8_t> curFile)
{
    // The directory (reserved 0, type 2, count), then the first entry, whose
    // planes and bit count words are the hot spot in a cursor file.
    if (curFile.size() < 22 || wordAt(curFile, 0) != 0 || wordAt(curFile, 2) != 2 || wordAt(curFile, 4) == 0)
        return std::nullopt;
    // The 22 bytes required above are a 6-byte directory and one 16-byte entry, so offsets 10 and
    // 12, which are 4 and 6 bytes into that entry, are in range.
    return HotSpot{wordAt(curFile, 10), wordAt(curFile, 12)};
}

std::vector<PanelItem> readPanel(HWND panel)
{
    std::vector<PanelItem> items;
    for (const auto& node : tsl::panelTree(panel)) {
        PanelItem item{.depth = node.depth,
                       .kind = node.kind,
                       .classCode = node.classCode,
                       .id = node.id,
                       .rect = node.rect,
                       .text = node.text,
                       .hasWindow = node.hwnd != 0,
                       .style = node.style};
        if (const HWND hwnd = node.hwnd) {
            item.text = windowText(hwnd);
            item.style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
            item.visible = (item.style & WS_VISIBLE) != 0;
            item.enabled = IsWindowEnabled(hwnd) != 0;
            item.checked = tsl::buttonChecked(hwnd);
            item.slider = tsl::sliderState(hwnd);
            item.swatch = tsl::swatchColour(hwnd);
            if (const auto p = tsl::pictureInfo(hwnd)) {
                // A bitmap 96 pixels wide with 32-pixel faces gives 3; a face width of 0 gives 0
                // instead of a division by zero.
                const int faces = p->faceWidth > 0 ? p->bitmapWidth / p->faceWidth : 0;
                item.picture = PictureFaces{p->bitmapId, p->faceWidth, p->faceHeight, faces};
            }
            item.colours = coloursOf(hwnd);
            item.cursor = cursorOver(hwnd);
        }
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace fx::run
