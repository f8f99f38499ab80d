// The panel as the page receives it, read from the real plug-ins: every item
// of each template in its order, at its layout rectangle, with the state the
// plug-in gave it, its colours, its faces, and the help cursor over the help
// button alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "host/core/effect_session.h"
#include "host/web/panel_data.h"
#include "tests/host/web/panel_source.h"
#include "tools/fxrc/resource_files.h"

namespace fx::web {
namespace {

// The help button has this id in each of the effects below.
constexpr WORD kHelpId = 30000;
const char* const kEffects[] = {"wave", "stucco", "threshold", "wind"};

// Opens a session on a small blank image. The pixel format matters because a panel may enable its
// controls differently for grey images.
EffectSession openEffect(const std::string& effect, PixelFormat format = PixelFormat::Rgb)
{
    return EffectSession(std::string(FX_PLUGIN_DIR) + "/" + effect + ".so", Image(4, 4, format));
}

// Returns the first match or null. The pointer leads into the caller's vector, so that vector must
// outlive it. Ids such as 0 are shared by several items, so this is only useful for ids that are
// unique in a panel.
const PanelItem* itemWithId(const std::vector<PanelItem>& items, WORD id)
{
    auto it = std::find_if(items.begin(), items.end(), [&](const PanelItem& i) { return i.id == id; });
    return it == items.end() ? nullptr : &*it;
}

TEST(PanelDataTest, EveryTemplateItemInOrderWithItsClassIdAndText)
{
    for (const std::string effect : kEffects) {
        SCOPED_TRACE(effect);
        const auto session = openEffect(effect);
        const auto items = readPanel(session.panel());
        // The expected items come from the panel's source, read apart from the compiled template,
        // so a mistake in compiling or parsing shows up as a difference.
        const auto source = test::readPanelSource(effect);
        // Must stop the test on a mismatch, since the loop indexes both lists with the same
        // counter.
        ASSERT_EQ(items.size(), source.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(items[i].depth, source[i].depth);
            EXPECT_EQ(tsl::classLabel(items[i].classCode), source[i].label);
            EXPECT_EQ(items[i].id, source[i].id);
            // Layout boxes have no window; everything else has one.
            EXPECT_EQ(items[i].hasWindow, !(source[i].kind == "group" && source[i].label == "none"));
            // Read-outs are rewritten by the panel; every other text is the template's.
            const bool readOut = items[i].classCode == tsl::ClassCode::Text && items[i].id != 0xFFFF;
            // The panel's code has already replaced a read-out's text by the time it is read, so
            // the source cannot predict it. Texts with id 0xFFFF are plain labels and are
            // compared.
            if (!readOut) {
                EXPECT_EQ(items[i].text, source[i].text);
            }
            // Items without a window are left out here, as visibility and colours are only
            // expected of real windows.
            if (items[i].hasWindow) {
                EXPECT_TRUE(items[i].visible);
                ASSERT_TRUE(items[i].colours.has_value());
            }
        }
    }
}

// An expected item for one effect. An empty `checked` means that the item has no check state at
// all, which differs from false; an empty `slider` likewise means that it is no slider.
struct StateCase {
    const char* effect;
    WORD id;
    RECT rect;
    std::optional<bool> checked;
    std::optional<tsl::SliderState> slider;
    const char* text;
};

TEST(PanelDataTest, LayoutRectanglesAndTheStateEachPanelOpensWith)
{
    // Rectangles are left, top, right, bottom in panel coordinates, so wave's 209 is 20 by 20 and
    // 210 starts 6 to its right. Slider rows give low, high and position: wave's 206 runs from 1
    // to 100 and stands at 50, which its read-out 207 shows as "50".
    const StateCase cases[] = {
        {"wave", kHelpId, {0, 0, 320, 24}, false, std::nullopt, "Wave"},
        {"wave", 209, {94, 44, 114, 64}, false, std::nullopt, ""},
        {"wave", 210, {120, 44, 140, 64}, true, std::nullopt, ""},
        {"wave", 211, {62, 88, 82, 108}, true, std::nullopt, ""},
        {"wave", 206, {14, 152, 118, 168}, std::nullopt, tsl::SliderState{1, 100, 50}, ""},
        {"wave", 207, {120, 152, 144, 168}, std::nullopt, std::nullopt, "50"},
        {"stucco", 212, {48, 32, 68, 52}, true, std::nullopt, ""},
        {"stucco", 201, {28, 52, 48, 72}, false, std::nullopt, ""},
        {"stucco", 224, {68, 48, 172, 64}, std::nullopt, tsl::SliderState{1, 10, 9}, ""},
        {"stucco", 220, {14, 122, 118, 138}, std::nullopt, tsl::SliderState{0, 100, 15}, ""},
        {"stucco", 223, {118, 166, 142, 182}, std::nullopt, std::nullopt, "6"},
        {"threshold", 11601, {137, 126, 157, 146}, true, std::nullopt, ""},
        {"threshold", 11600, {163, 126, 183, 146}, false, std::nullopt, ""},
        {"threshold", 11303, {52, 82, 156, 98}, std::nullopt, tsl::SliderState{0, 100, 0}, ""},
        {"threshold", 11304, {162, 104, 194, 120}, std::nullopt, std::nullopt, "0%"},
        {"wind", 201, {16, 60, 304, 76}, true, std::nullopt, "Wind"},
        {"wind", 203, {16, 104, 304, 120}, false, std::nullopt, "Stagger"},
        {"wind", 211, {120, 138, 140, 158}, false, std::nullopt, ""},
    };
    std::map<std::string, std::vector<PanelItem>> panels;
    // The session is a temporary that ends with this statement, so the items are compared after
    // their panel is gone and must hold their state themselves.
    for (const std::string effect : kEffects) panels[effect] = readPanel(openEffect(effect).panel());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.effect) + " " + std::to_string(c.id));
        const PanelItem* item = itemWithId(panels[c.effect], c.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->rect.left, c.rect.left);
        EXPECT_EQ(item->rect.top, c.rect.top);
        EXPECT_EQ(item->rect.right, c.rect.right);
        EXPECT_EQ(item->rect.bottom, c.rect.bottom);
        // Compares two optionals, so a missing state and an unchecked one do not match.
        EXPECT_EQ(item->checked, c.checked);
        // Both sides must agree on being a slider before the fields are read; otherwise an empty
        // optional would be dereferenced.
        ASSERT_EQ(item->slider.has_value(), c.slider.has_value());
        if (c.slider) {
            EXPECT_EQ(item->slider->low, c.slider->low);
            EXPECT_EQ(item->slider->high, c.slider->high);
            EXPECT_EQ(item->slider->position, c.slider->position);
        }
        EXPECT_EQ(item->text, c.text);
        EXPECT_TRUE(item->enabled);
    }
}

TEST(PanelDataTest, PictureButtonsNameBitmapsThePluginCarries)
{
    for (const std::string effect : kEffects) {
        SCOPED_TRACE(effect);
        const auto session = openEffect(effect);
        // These are the files the resources turn into, and the names the page asks for must be
        // found among them.
        const auto files = fxrc::resourceFiles(session.plugin().info().resources);
        int pictures = 0;
        for (const auto& item : readPanel(session.panel())) {
            if (item.classCode != tsl::ClassCode::PictureButton) {
                // Also proves the reverse: no other class of item reports a picture.
                EXPECT_FALSE(item.picture.has_value());
                continue;
            }
            ++pictures;
            ASSERT_TRUE(item.picture.has_value()) << item.id;
            // A picture button's bitmap has the same id as its control.
            EXPECT_EQ(item.picture->bitmapId, item.id);
            EXPECT_EQ(item.picture->faceWidth, 16);
            EXPECT_EQ(item.picture->faceHeight, 16);
            // Raised, pressed and checked faces; the light bulb has one.
            EXPECT_EQ(item.picture->faces, effect == "stucco" && item.id == 201 ? 1 : 3) << item.id;
            const auto name = bitmapFileName(item.picture->bitmapId);
            EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const auto& f) { return f.name == name; })) << name;
        }
        // Without a single picture button in an effect, the loop would have checked nothing.
        EXPECT_GT(pictures, 0);
    }
}

TEST(PanelDataTest, TheHelpCursorShowsOverTheHelpButtonOnly)
{
    for (const std::string effect : kEffects) {
        SCOPED_TRACE(effect);
        const auto session = openEffect(effect);
        const auto items = readPanel(session.panel());
        for (const auto& item : items) {
            // Each panel has to answer for the cursor item by item; a cursor reported for the
            // whole panel would fail in the other branch.
            if (item.id == kHelpId) {
                ASSERT_TRUE(item.cursor.has_value());
                EXPECT_EQ(item.cursor->file, "cursor_30000.cur");
            } else {
                EXPECT_FALSE(item.cursor.has_value()) << tsl::classLabel(item.classCode) << " " << item.id;
            }
        }
        const auto files = fxrc::resourceFiles(session.plugin().info().resources);
        // The name reported for the item has to lead to bytes that exist, so the file is looked up
        // and its hot spot read from it.
        const auto cur =
            std::find_if(files.begin(), files.end(), [](const auto& f) { return f.name == "cursor_30000.cur"; });
        ASSERT_NE(cur, files.end());
        const auto hot = cursorHotSpot(cur->bytes);
        ASSERT_TRUE(hot.has_value());
        EXPECT_EQ(hot->x, 3);
        EXPECT_EQ(hot->y, 28);
    }
}

TEST(PanelDataTest, ColoursAreThePanelsCtlColorAnswers)
{
    const auto session = openEffect("threshold");
    const auto items = readPanel(session.panel());
    // Maps an item's class to the control type expected with its colours. Text, swatch and frame
    // share type 6, and picture buttons share type 3 with push buttons.
    std::map<tsl::ClassCode, UINT> typeOf{{tsl::ClassCode::Panel, 4},         {tsl::ClassCode::PushButton, 3},
                                          {tsl::ClassCode::PictureButton, 3}, {tsl::ClassCode::Slider, 5},
                                          {tsl::ClassCode::Text, 6},          {tsl::ClassCode::Swatch, 6},
                                          {tsl::ClassCode::Frame, 6}};
    for (const auto& item : items) {
        // Layout boxes have no window and therefore no colours to compare.
        if (!item.colours) continue;
        SCOPED_TRACE(std::string(tsl::classLabel(item.classCode)) + " " + std::to_string(item.id));
        // Asks before indexing, because operator[] would insert a missing class with type 0 and
        // then compare against that.
        if (typeOf.contains(item.classCode)) {
            EXPECT_EQ(item.colours->type, typeOf[item.classCode]);
        }
        EXPECT_EQ(item.colours->text, RGB(0, 0, 0));
        // Type 5 belongs to the sliders. For them only the type and the black text are checked,
        // not the background.
        if (item.colours->type != 5) {
            // Buttons, statics and the panel: light grey.
            EXPECT_EQ(item.colours->brush, RGB(192, 192, 192));
            EXPECT_EQ(item.colours->textBack, RGB(192, 192, 192));
        }
    }
    // The swatch is found by its colour and not by an id. If several were pure red, the last would
    // be kept, and the position below then tells whether it is the expected one.
    const PanelItem* red = nullptr;
    for (const auto& item : items)
        if (item.swatch && *item.swatch == RGB(255, 0, 0)) red = &item;
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->rect.left, 16);
    EXPECT_EQ(red->rect.top, 60);
}

TEST(PanelDataTest, AGreyImageDisablesThresholdsUnlock)
{
    // The state table above finds 11600 enabled on an RGB image, so the difference comes from the
    // grey format alone.
    const auto session = openEffect("threshold", PixelFormat::Grey);
    const auto items = readPanel(session.panel());
    const PanelItem* unlock = itemWithId(items, 11600);
    ASSERT_NE(unlock, nullptr);
    EXPECT_FALSE(unlock->enabled);
    // Another control stays enabled, which rules out that the whole panel was disabled.
    EXPECT_TRUE(itemWithId(items, 11301)->enabled);
}

TEST(PanelDataTest, TheJsonCarriesEveryField)
{
    const auto session = openEffect("wave");
    const std::string json = panelJson(readPanel(session.panel()));
    // Each part is searched for on its own, so order is only checked within a part. Adjacent
    // literals without a comma between them join into one part. The styles are decimal: 1342177280
    // is 0x50000000, and the help button's 1342373888 adds 0x00030000 to it. The last part ends
    // right after "window":false, so a layout box carries none of the window fields.
    for (
        const char* part : {
            R"({"items":[{"kind":"panel","class":"panel","id":0,"depth":0,"text":"","rect":[0,0,320,240],)",
            R"({"kind":"control","class":"push-button","id":30000,"depth":1,"text":"Wave","rect":[0,0,320,24],)"
            R"("style":1342373888,"window":true,"visible":true,"enabled":true,"checked":false,)"
            R"("ctlColor":{"type":3,"text":"#000000","textBack":"#C0C0C0","brush":"#C0C0C0"},)"
            R"("cursor":"cursor_30000.cur"})",
            R"("class":"picture-button","id":210,)",
            R"("checked":true,"picture":{"bitmap":210,"file":"bitmap_210.bmp","faceWidth":16,"faceHeight":16,"faces":3})",
            R"("slider":{"low":1,"high":100,"position":50})",
            R"({"kind":"group","class":"none","id":0,"depth":3,"text":"","rect":[16,44,88,70],"style":1342177280,)"
            R"("window":false})",
        })
        EXPECT_NE(json.find(part), std::string::npos) << part << "\n" << json;
}

TEST(PanelDataTest, CursorFilesAreReadWithinTheirBytes)
{
    // A 6-byte header (reserved 0, type 2 for a cursor, one image) and a 16-byte entry. In the
    // entry, bytes 10 and 11 hold the hot spot's x of 7 and bytes 12 and 13 its y of 9, low byte
    // first. The final 22 is the offset of the image data, just past these bytes.
    const std::vector<std::uint8_t> good{0, 0, 2, 0, 1, 0, 32, 32, 2, 0, 7, 0, 9, 0, 0, 0, 0, 0, 22, 0, 0, 0};
    const auto hot = cursorHotSpot(good);
    ASSERT_TRUE(hot.has_value());
    EXPECT_EQ(hot->x, 7);
    EXPECT_EQ(hot->y, 9);
    auto icon = good;
    // Type 1 marks an icon, whose entry has other meanings for the two words where a cursor keeps
    // its hot spot.
    icon[2] = 1;
    EXPECT_FALSE(cursorHotSpot(icon).has_value());
    auto none = good;
    // An image count of 0 means that there is no entry to read, even though the bytes are still
    // there.
    none[4] = 0;
    EXPECT_FALSE(cursorHotSpot(none).has_value());
    // Twelve bytes include x but end just before y, so a partly present hot spot is refused as a
    // whole.
    EXPECT_FALSE(cursorHotSpot(std::span(good).first(12)).has_value());
}

}  // namespace
}  // namespace fx::web
