/*
 * Describes a panel as text, one line for each node in the order tsl::panelTree gives them. For a
 * node with a window, nodeLine reads the current text, style and state from that window; for one
 * without, it falls back on the values stored in the node. Fields such as range or colour appear
 * only when the matching tsl query returns something.
 */
#include "host/cli/panel_print.h"

#include <fmt/format.h>

#include <array>
#include <vector>

#include "host/run/panel_items.h"
#include "host/tslrun/panel_api.h"

namespace fx::cli {
namespace {

std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        // Escaping both keeps the closing quote unmistakable: `a"b` prints as `"a\"b"`.
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + '"';
}

std::string hexColour(COLORREF c)
{
    // A COLORREF holds red in its lowest byte, so 0x000000FF prints as #FF0000.
    return fmt::format("#{:02X}{:02X}{:02X}", GetRValue(c), GetGValue(c), GetBValue(c));
}

// The class's own low word, then the window-style bits by name.
std::string styleText(DWORD style)
{
    struct Flag {
        DWORD bit;
        const char* name;
    };
    static constexpr std::array kFlags{
        Flag{WS_CHILD, "CHILD"},       Flag{WS_VISIBLE, "VISIBLE"},
        Flag{WS_DISABLED, "DISABLED"}, Flag{WS_CLIPSIBLINGS, "CLIPSIBLINGS"},
        Flag{WS_BORDER, "BORDER"},     Flag{WS_GROUP, "GROUP"},
        Flag{WS_TABSTOP, "TABSTOP"},
    };
    // For example, 0x50010003 prints as `0x03,CHILD,VISIBLE,TABSTOP`.
    std::string text = fmt::format("0x{:02X}", style & 0xFFFF);
    DWORD rest = style & 0xFFFF0000u;
    for (const auto& flag : kFlags)
        if (rest & flag.bit) {
            text += ",";
            text += flag.name;
            // Named bits are taken out, so that what is left at the end is exactly the bits
            // without a name here, printed as one hex number.
            rest &= ~flag.bit;
        }
    if (rest != 0) text += fmt::format(",0x{:08X}", rest);
    return text;
}

const char* kindText(tsl::ItemKind kind)
{
    switch (kind) {
    case tsl::ItemKind::Panel: return "panel";
    case tsl::ItemKind::Group: return "group";
    default: return "control";
    }
}

std::string nodeLine(const tsl::PanelNode& node)
{
    std::string line(static_cast<std::size_t>(node.depth) * 2, ' ');
    line += kindText(node.kind);
    if (node.kind != tsl::ItemKind::Panel) line += fmt::format(" {}", tsl::classLabel(node.classCode));
    line += fmt::format(" id={}", node.id);
    const HWND hwnd = node.hwnd;
    line += fmt::format(" {}", quoted(hwnd != 0 ? run::windowText(hwnd) : node.text));
    line += fmt::format(" style={}",
                        styleText(hwnd != 0 ? static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)) : node.style));
    line += fmt::format(" rect={},{},{},{}", node.rect.left, node.rect.top, node.rect.right, node.rect.bottom);
    // Everything below asks the window itself, so a node without one ends here.
    if (hwnd == 0) return line + " (layout box)";

    line += IsWindowEnabled(hwnd) ? " enabled" : " disabled";
    // The test is whether there is a check state at all; its value then picks the word, so an
    // unchecked button is reported too.
    if (auto checked = tsl::buttonChecked(hwnd)) line += *checked ? " checked" : " unchecked";
    if (auto slider = tsl::sliderState(hwnd))
        line += fmt::format(" range={}..{} pos={}", slider->low, slider->high, slider->position);
    if (auto colour = tsl::swatchColour(hwnd)) line += fmt::format(" colour={}", hexColour(*colour));
    if (auto picture = tsl::pictureInfo(hwnd))
        line += fmt::format(" bitmap={} face={}x{}", picture->bitmapId, picture->faceWidth, picture->faceHeight);
    if (auto colours = tsl::paintControl(hwnd))
        line += fmt::format(" ctlcolor={} text={} background={}", colours->type, hexColour(colours->text),
                            hexColour(colours->background));
    return line;
}

}  // namespace

std::string panelText(HWND panel)
{
    std::string text;
    for (const auto& node : tsl::panelTree(panel)) text += nodeLine(node) + "\n";
    return text;
}

}  // namespace fx::cli
