// The settings-panel template stream, parsed into a tree of items. Parsing
// never reads past the resource and refuses any stream that is truncated,
// holds an unknown kind or class, or whose levels do not nest.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tsl {

enum class ItemKind : std::uint16_t { End = 0, Panel = 1, Group = 2, Control = 3, ControlData = 6 };

// The class codes a template may name.
enum class ClassCode : std::int16_t {
    None = 0,
    Panel = -1,
    Frame = -2,
    PushButton = -3,
    PictureButton = -4,
    RadioButton = -7,
    Text = -19,
    Swatch = -22,
    Slider = -25,
};

struct TemplateItem {
    ItemKind kind;
    ClassCode classCode;
    std::array<std::uint8_t, 26> layout;  // bytes 4 to 29, carried unchanged
    std::int16_t textClass;
    std::uint32_t style;
    std::uint16_t id;
    std::string text;
    std::vector<std::uint8_t> controlData;  // empty unless a kind 6 item followed
    int depth;                              // 0 for the panel
    int parent;                             // index of the enclosing panel or group, -1 for the panel
    std::vector<int> children;              // indices, in stream order

    std::uint8_t arrangement() const { return layout[2]; }  // byte 6: 0 stacked, 1 side by side
    std::uint8_t flags() const { return layout[5]; }        // byte 9
};

struct PanelTemplate {
    std::vector<TemplateItem> items;  // items[0] is the panel
    std::size_t streamLength = 0;     // bytes up to and including the panel's end item
};

// The fixed part of a panel, group or control item, before its text.
inline constexpr std::size_t kItemFixedSize = 38;

std::optional<PanelTemplate> parsePanelTemplate(std::span<const std::uint8_t> bytes);

}  // namespace tsl
