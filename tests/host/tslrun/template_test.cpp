// The template parser, on the probe's compiled template and on broken streams.
#include <gtest/gtest.h>

#include <vector>

#include "host/core/plugin.h"
#include "host/tslrun/panel_template.h"
#include "tests/host/tslrun/fuzz/template_streams.h"

namespace tsl {
namespace {

// Copies the resource into a vector of its own, so the bytes outlive the local plug-in object.
// Without the resource the result is empty, which the tests rule out before they use it.
std::vector<std::uint8_t> probeTemplate()
{
    fx::Plugin plugin(PROBE_PLUGIN_PATH);
    for (const auto& r : plugin.info().resources)
        if (r.type == 256 && r.id == 101) return {r.bytes.begin(), r.bytes.end()};
    return {};
}

TEST(PanelTemplate, ProbeTemplateParsesIntoItsItems)
{
    auto bytes = probeTemplate();
    ASSERT_FALSE(bytes.empty());
    auto tpl = parsePanelTemplate(bytes);
    ASSERT_TRUE(tpl);
    // One row for each parsed item. Depth is 0 for the panel and grows by one with each enclosing
    // group.
    struct Expected {
        ItemKind kind;
        ClassCode code;
        int depth;
        std::uint16_t id;
        const char* text;
        std::size_t dataSize;
    };
    // Rows stand in stream order, a parent before its children, and the indices used further down
    // are positions in this table. Data sizes are in bytes: the slider's 12 are six 16-bit words.
    const Expected expected[] = {
        {ItemKind::Panel, ClassCode::Panel, 0, 0, "", 0},
        {ItemKind::Control, ClassCode::PushButton, 1, 30000, "Probe", 0},
        {ItemKind::Group, ClassCode::Frame, 1, 0, "", 0},
        {ItemKind::Group, ClassCode::Frame, 2, 0, "Mode", 0},
        {ItemKind::Control, ClassCode::RadioButton, 3, 601, "First", 0},
        {ItemKind::Control, ClassCode::RadioButton, 3, 602, "Second", 0},
        {ItemKind::Group, ClassCode::None, 2, 0, "", 0},
        {ItemKind::Control, ClassCode::Slider, 3, 611, "", 12},
        {ItemKind::Control, ClassCode::Text, 3, 612, "50", 0},
        {ItemKind::Group, ClassCode::None, 2, 0, "", 0},
        {ItemKind::Control, ClassCode::PictureButton, 3, 621, "", 10},
        {ItemKind::Control, ClassCode::PictureButton, 3, 622, "", 10},
        {ItemKind::Control, ClassCode::Swatch, 3, 631, "", 10},
    };
    ASSERT_EQ(tpl->items.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const auto& item = tpl->items[i];
        EXPECT_EQ(item.kind, expected[i].kind);
        EXPECT_EQ(item.classCode, expected[i].code);
        EXPECT_EQ(item.depth, expected[i].depth);
        EXPECT_EQ(item.id, expected[i].id);
        EXPECT_EQ(item.text, expected[i].text);
        EXPECT_EQ(item.controlData.size(), expected[i].dataSize);
        EXPECT_EQ(item.flags() & 0x08, 0x08);
    }
    // Fields at their offsets: the style's high word, the text class, the layout words.
    EXPECT_EQ(tpl->items[0].style, 0x04000000u | 0x50000000u);
    EXPECT_EQ(tpl->items[1].style & 0x00030000u, 0x00030000u);  // group, tab stop
    // Item 4 is the radio button "First". Its text class is a field apart from the class code
    // checked in the loop.
    EXPECT_EQ(tpl->items[4].textClass, -5);
    EXPECT_EQ(tpl->items[4].style & 0xFFFF, 0x48u);
    EXPECT_EQ(tpl->items[5].arrangement(), 0);
    // Item 6 is the group around the slider and its text; 1 is the value for which the layout sets
    // children side by side.
    EXPECT_EQ(tpl->items[6].arrangement(), 1);
    // The panel carries 0x10 on top of the 0x08 that the loop found on every item.
    EXPECT_EQ(tpl->items[0].flags(), 0x18);
    // The slider's words 0, -5, 50.
    const auto& data = tpl->items[7].controlData;
    // Words are stored low byte first. The cast restores the sign: bytes FB FF give 0xFFFB, which
    // is 65531 as an int and -5 as a 16-bit value.
    EXPECT_EQ(static_cast<std::int16_t>(data[2] | (data[3] << 8)), -5);
    EXPECT_EQ(static_cast<std::int16_t>(data[4] | (data[5] << 8)), 50);
    // Only direct children are listed, by item index. The radio buttons 4 and 5 belong to group 3
    // and so do not appear here.
    EXPECT_EQ(tpl->items[2].children, (std::vector<int>{3, 6, 9}));
}

TEST(PanelTemplate, BrokenStreamsAreRefused)
{
    auto bytes = probeTemplate();
    ASSERT_TRUE(parsePanelTemplate(bytes));
    auto good = parsePanelTemplate(bytes)->streamLength;
    // Every cut before the panel's end item is refused, never read past: as
    // the start of the whole stream (a read past the cut finds the rest and
    // parses) and as a copy of just those bytes (a read past it is one that
    // the sanitizer build reports).
    for (std::size_t n = 0; n < good; ++n) {
        EXPECT_FALSE(parsePanelTemplate(std::span(bytes.data(), n))) << n;
        const std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_FALSE(parsePanelTemplate(cut)) << n;
    }

    auto unknownKind = bytes;
    unknownKind[39] = 9;  // the help button's kind
    EXPECT_FALSE(parsePanelTemplate(unknownKind));
    auto unknownClass = bytes;
    unknownClass[2] = 0x55;
    EXPECT_FALSE(parsePanelTemplate(unknownClass));
    // Control data right after the panel item belongs to no control.
    std::vector<std::uint8_t> orphan(bytes.begin(), bytes.begin() + 39);
    for (std::uint8_t b : {6, 0, 0, 0, 0, 0}) orphan.push_back(b);
    EXPECT_FALSE(parsePanelTemplate(orphan));
}

// The panel and `groups` groups, each inside the one before, a text control
// in the innermost.
fuzz::Stream nestedStream(int groups)
{
    // The deepest case below, 34 levels, needs 34 * 39 bytes for panel and groups, 43 for the text
    // control and 34 * 2 for the end items: 1437 of the 2048 that a Stream holds.
    fuzz::Stream s;
    s.item(1, -1, 0x10, 0, 0, "");
    for (int i = 0; i < groups; ++i) s.item(2, 0, 0, 0, 0, "");
    s.item(3, -19, 0, 0, 700, "deep");
    // One end more than there are groups, the last one closing the panel.
    for (int i = 0; i <= groups; ++i) s.end();
    return s;
}

TEST(PanelTemplate, ThirtyTwoLevelsOfNestingParseAndTheThirtyThirdIsRefused)
{
    // The text control is not counted as a level, so with 32 levels it sits at depth 32 and still
    // parses.
    const struct {
        int levels;  // the panel and its groups
        bool parses;
    } cases[] = {{1, true}, {31, true}, {32, true}, {33, false}, {34, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.levels);
        const auto stream = nestedStream(c.levels - 1);
        // The span stops at the stream's size because the array behind it is always 2048 bytes,
        // with zeros after the written part.
        const auto tpl = parsePanelTemplate(std::span(stream.bytes.data(), stream.size));
        ASSERT_EQ(tpl.has_value(), c.parses);
        if (!tpl) continue;
        // Each level gives one item and the text control adds one: a single level makes two items,
        // the control at depth 1.
        ASSERT_EQ(tpl->items.size(), static_cast<std::size_t>(c.levels) + 1);
        EXPECT_EQ(tpl->items.back().depth, c.levels);
        EXPECT_EQ(tpl->items.back().text, "deep");
        EXPECT_EQ(tpl->streamLength, stream.size);
    }
}

}  // namespace
}  // namespace tsl
