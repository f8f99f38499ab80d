/*
 * Takes a snapshot of a live panel and writes it as JSON. readPanel walks the panel's tree and
 * asks each item's window for its current state through the helpers here; panelJson then works
 * from those items alone and calls no window. What does not apply to an item stays an empty
 * optional and leaves its key out of the JSON. The file name functions give the names under which
 * the JSON refers to bitmaps and cursors.
 */
#include "host/web/panel_data.h"

#include <array>

#include <fmt/format.h>

#include "host/web/json_writer.h"
#include "platform/win16/host_api.h"

namespace fx::web {
namespace {

std::string windowText(HWND hwnd)
{
    // Room for 255 characters and the NUL; longer texts are cut. The zero fill yields an empty
    // text if nothing is copied.
    std::array<char, 256> buffer{};
    GetWindowText(hwnd, buffer.data(), static_cast<INT>(buffer.size()));
    return buffer.data();
}

std::string hexColour(COLORREF c)
{
    // A COLORREF holds red in its lowest byte, so 0x000000FF gives "#FF0000"; printing the number
    // itself would swap red and blue.
    return fmt::format("#{:02X}{:02X}{:02X}", GetRValue(c), GetGValue(c), GetBValue(c));
}

std::optional<ItemColours> coloursOf(HWND hwnd)
{
    const auto painted = tsl::paintControl(hwnd);
    if (!painted) return std::nullopt;
    const auto brush = win16::brushInfo(painted->brush);
    // Where the brush cannot be looked up, the text background stands in for its colour.
    return ItemColours{painted->type, painted->text, painted->background, brush ? brush->lbColor : painted->background};
}

// The pointer over the window: a cursor of the plug-in's own, or nothing
// when the arrow (or any system cursor) shows.
std::optional<CursorFile> cursorOver(HWND hwnd)
{
    // Must come first: the lines below read whichever cursor is current after the pointer has been
    // put over this window.
    tsl::mouseOver(hwnd);
    const auto info = win16::cursorInfo(win16::currentCursor());
    if (!info || info->module == 0) return std::nullopt;
    return CursorFile{info->id, cursorFileName(info->id)};
}

const char* kindLabel(tsl::ItemKind kind)
{
    switch (kind) {
    case tsl::ItemKind::Panel: return "panel";
    case tsl::ItemKind::Group: return "group";
    default: return "control";
    }
}

// Low byte first. The caller must make sure that at + 1 lies inside the span.
std::uint16_t wordAt(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

}  // namespace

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
    // The entry starts at 6 and has four single bytes before its two words, hence 10 and 12.
    return HotSpot{wordAt(curFile, 10), wordAt(curFile, 12)};
}

std::vector<PanelItem> readPanel(HWND panel)
{
    std::vector<PanelItem> items;
    // Items are added in the order of the tree, and depth is what lets a reader of the flat list
    // recover the nesting.
    for (const auto& node : tsl::panelTree(panel)) {
        PanelItem item{.depth = node.depth,
                       .kind = node.kind,
                       .classCode = node.classCode,
                       .id = node.id,
                       .rect = node.rect,
                       .text = node.text,
                       .hasWindow = node.hwnd != 0,
                       .style = node.style};
        // A node without a window keeps the text and style set above; for the others the window's
        // present values replace them, since a plug-in may have changed them.
        if (const HWND hwnd = node.hwnd) {
            item.text = windowText(hwnd);
            item.style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
            // Tests the window's own style bit, so it does not depend on whether the parent is
            // shown.
            item.visible = (item.style & WS_VISIBLE) != 0;
            item.enabled = IsWindowEnabled(hwnd) != 0;
            item.checked = tsl::buttonChecked(hwnd);
            item.slider = tsl::sliderState(hwnd);
            item.swatch = tsl::swatchColour(hwnd);
            if (const auto p = tsl::pictureInfo(hwnd)) {
                // Faces lie side by side in the bitmap: 64 pixels with faces of 16 give 4, and a
                // remainder is dropped. A width of 0 gives 0 faces instead of a division by zero.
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

// An empty span gives an object with an empty items array.
std::string panelJson(std::span<const PanelItem> items)
{
    JsonWriter json;
    json.beginObject().key("items").beginArray();
    for (const auto& item : items) {
        json.beginObject()
            .field("kind", kindLabel(item.kind))
            .field("class", tsl::classLabel(item.classCode))
            .field("id", static_cast<int>(item.id))
            .field("depth", item.depth)
            .field("text", item.text);
        // The order is left, top, right, bottom: edges, not a width and height.
        json.key("rect")
            .beginArray()
            .value(item.rect.left)
            .value(item.rect.top)
            .value(item.rect.right)
            .value(item.rect.bottom)
            .endArray();
        // Widened to 64 bits so that a style with its top bit set stays positive: 0x80000000 is
        // written as 2147483648.
        json.field("style", static_cast<std::int64_t>(item.style)).field("window", item.hasWindow);
        // Left out for items without a window, where neither was read.
        if (item.hasWindow) json.field("visible", item.visible).field("enabled", item.enabled);
        // An absent key means that the item has no check state, while false means that it has one
        // and is unchecked.
        if (item.checked) json.field("checked", *item.checked);
        if (item.slider)
            json.key("slider")
                .beginObject()
                .field("low", item.slider->low)
                .field("high", item.slider->high)
                .field("position", item.slider->position)
                .endObject();
        if (item.swatch) json.field("colour", hexColour(*item.swatch));
        if (item.picture)
            json.key("picture")
                .beginObject()
                .field("bitmap", static_cast<int>(item.picture->bitmapId))
                .field("file", bitmapFileName(item.picture->bitmapId))
                .field("faceWidth", item.picture->faceWidth)
                .field("faceHeight", item.picture->faceHeight)
                .field("faces", item.picture->faces)
                .endObject();
        // text and textBack are the colours of the characters and of the cells behind them; brush
        // is the colour that fills the rest.
        if (item.colours)
            json.key("ctlColor")
                .beginObject()
                .field("type", static_cast<int>(item.colours->type))
                .field("text", hexColour(item.colours->text))
                .field("textBack", hexColour(item.colours->textBack))
                .field("brush", hexColour(item.colours->brush))
                .endObject();
        if (item.cursor) json.field("cursor", item.cursor->file);
        json.endObject();
    }
    // Closes the array and then the object, the reverse of how they were opened, before the
    // finished string is moved out.
    return json.endArray().endObject().take();
}

}  // namespace fx::web
