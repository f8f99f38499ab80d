// The layout: deterministic, inside the panel, groups stacked or side by side
// as their arrangement byte says, and the windows where the layout put them.
#include <gtest/gtest.h>

#include "host/core/plugin.h"
#include "host/tslrun/panel_layout.h"
#include "host/tslrun/panel_template.h"

namespace tsl {
namespace {

// Records a non-fatal failure when the resource is missing, because gtest's ASSERT macros cannot
// be used in a function that returns a value. The caller then gets a template without items and
// has to check for that itself.
PanelTemplate probeTemplate()
{
    fx::Plugin plugin(PROBE_PLUGIN_PATH);
    for (const auto& r : plugin.info().resources)
        if (r.type == 256 && r.id == 101) return *parsePanelTemplate(r.bytes);
    ADD_FAILURE() << "no template";
    return {};
}

// Shared edges count as inside, and so does an empty rectangle, but one whose right lies left of
// its left edge does not.
bool inside(const RECT& r, const RECT& outer)
{
    return r.left >= outer.left && r.top >= outer.top && r.right <= outer.right && r.bottom <= outer.bottom &&
           r.left <= r.right && r.top <= r.bottom;
}

bool same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(PanelLayout, EveryRectangleLiesInsideItsParentForAnySize)
{
    PanelTemplate tpl = probeTemplate();
    ASSERT_FALSE(tpl.items.empty());
    // 32767 is the largest value a 16-bit coordinate holds, so the casts below lose nothing. At
    // 0x0 the two checks leave {0, 0, 0, 0} as the only rectangle that passes.
    for (auto [w, h] : {std::pair{320, 240}, {150, 60}, {40, 400}, {1, 1}, {0, 0}, {32767, 32767}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        auto rects = layoutPanel(tpl, w, h);
        ASSERT_EQ(rects.size(), tpl.items.size());
        EXPECT_TRUE(same(rects[0], RECT{0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)}));
        // Rectangles run parallel to the template's items, so an item's parent index also finds
        // the parent's rectangle. Item 0 is the panel itself and is compared with the full size
        // above instead.
        for (std::size_t i = 1; i < rects.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(inside(rects[i], rects[0]));
            EXPECT_TRUE(inside(rects[i], rects[static_cast<std::size_t>(tpl.items[i].parent)]));
        }
        // The same template and size give the same layout.
        auto again = layoutPanel(tpl, w, h);
        for (std::size_t i = 0; i < rects.size(); ++i) EXPECT_TRUE(same(rects[i], again[i]));
    }
}

TEST(PanelLayout, GroupsStackOrLineUpAsTheirArrangementSays)
{
    PanelTemplate tpl = probeTemplate();
    auto rects = layoutPanel(tpl, 320, 240);
    int groups = 0;
    for (std::size_t g = 0; g < tpl.items.size(); ++g) {
        const auto& group = tpl.items[g];
        // A single child has no neighbour to compare with. The panel item takes part too, as it
        // also has children.
        if (group.children.size() < 2) continue;
        ++groups;
        for (std::size_t n = 1; n < group.children.size(); ++n) {
            const RECT& a = rects[static_cast<std::size_t>(group.children[n - 1])];
            const RECT& b = rects[static_cast<std::size_t>(group.children[n])];
            // Neighbours may touch but not overlap: a right edge of 50 followed by a left edge of
            // 50 passes.
            if (group.arrangement() == 1)
                EXPECT_LE(a.right, b.left) << g;
            else
                EXPECT_LE(a.bottom, b.top) << g;
        }
    }
    // Keeps the loop from passing without having compared anything.
    EXPECT_GE(groups, 4);
    // With room enough, no control is cut to nothing.
    for (std::size_t i = 1; i < rects.size(); ++i)
        if (tpl.items[i].kind == ItemKind::Control && tpl.items[i].classCode != ClassCode::None) {
            // Stricter than inside(), which would accept a control of zero width.
            EXPECT_GT(rects[i].right - rects[i].left, 0) << i;
            EXPECT_GT(rects[i].bottom - rects[i].top, 0) << i;
        }
}

}  // namespace
}  // namespace tsl
