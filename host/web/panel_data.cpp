/*
 * Writes a panel's items into a single JSON string, in the order given, through one chained
 * JsonWriter. Parts an item may lack are left out, not written as null or false, so a reader has
 * to test for the key before using it.
 */
#include "host/web/panel_data.h"

#include <fmt/format.h>

#include "host/web/json_writer.h"

namespace fx::web {
namespace {

// A COLORREF has red in its lowest byte, so printing the number itself would swap red and blue:
// 0x000080FF gives "#FF8000".
std::string hexColour(COLORREF c)
{
    return fmt::format("#{:02X}{:02X}{:02X}", GetRValue(c), GetGValue(c), GetBValue(c));
}

// Any kind without a case of its own is reported as a control.
const char* kindLabel(tsl::ItemKind kind)
{
    switch (kind) {
    case tsl::ItemKind::Panel: return "panel";
    case tsl::ItemKind::Group: return "group";
    default: return "control";
    }
}

}  // namespace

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
        json.key("rect")
            .beginArray()
            .value(item.rect.left)
            .value(item.rect.top)
            .value(item.rect.right)
            .value(item.rect.bottom)
            .endArray();
        // In 64 bits an unsigned 32-bit value of 0x80000000 or more stays positive, where a cast
        // to int would make it negative.
        json.field("style", static_cast<std::int64_t>(item.style)).field("window", item.hasWindow);
        // Without a window neither key is written, so their absence does not mean hidden or
        // disabled.
        if (item.hasWindow) json.field("visible", item.visible).field("enabled", item.enabled);
        // The outer test asks whether there is a check state at all, the dereference whether it is
        // set; an unchecked item still gets "checked": false.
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
    return json.endArray().endObject().take();
}

}  // namespace fx::web
