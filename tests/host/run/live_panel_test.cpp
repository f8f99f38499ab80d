// The live panel opened again over an image of another kind: an action its
// panel no longer takes is skipped and kept, or dropped, as its owner asks.
#include <gtest/gtest.h>

#include <string>

#include "host/run/live_panel.h"
#include "host/tslrun/panel_api.h"

namespace fx::run {
namespace {

constexpr WORD kUnlock = 11600;  // Threshold's: disabled on a grey image

bool unlockChecked(const LivePanel& live)
{
    return tsl::buttonChecked(GetDlgItem(live.panel(), kUnlock)).value_or(false);
}

TEST(LivePanel, AnActionAGreyPanelRefusesIsSkippedOrDroppedOnReopening)
{
    struct Case {
        LivePanel::Untaken untaken;
        std::size_t actionsKept;
        bool unlockedBackOnRgb;
    };
    for (const Case c : {Case{LivePanel::Untaken::Skip, 1, true}, Case{LivePanel::Untaken::Drop, 0, false}}) {
        SCOPED_TRACE(c.untaken == LivePanel::Untaken::Skip ? "skip" : "drop");
        LivePanel live(std::string(FX_PLUGIN_DIR) + "/threshold.so", Image(1, 1, PixelFormat::Rgb), 7, c.untaken);
        ASSERT_FALSE(unlockChecked(live));
        live.click(kUnlock);
        ASSERT_TRUE(unlockChecked(live));

        live.setImage(Image(1, 1, PixelFormat::Grey));
        EXPECT_FALSE(unlockChecked(live));
        EXPECT_THROW(live.click(kUnlock), ActionRefused);
        EXPECT_EQ(live.actions().size(), c.actionsKept);

        live.setImage(Image(1, 1, PixelFormat::Rgb));
        EXPECT_EQ(unlockChecked(live), c.unlockedBackOnRgb);
        EXPECT_EQ(live.actions().size(), c.actionsKept);
    }
}

TEST(LivePanel, ClosedItTakesNoActionAndReopenedHoldsWhatItHeld)
{
    LivePanel live(std::string(FX_PLUGIN_DIR) + "/threshold.so", Image(1, 1, PixelFormat::Rgb), 7,
                   LivePanel::Untaken::Drop);
    live.click(kUnlock);
    live.close();
    EXPECT_EQ(live.panel(), HWND{0});
    EXPECT_THROW(live.click(kUnlock), ActionRefused);
    live.reopen();
    EXPECT_TRUE(unlockChecked(live));
    EXPECT_EQ(live.actions().size(), 1u);
}

}  // namespace
}  // namespace fx::run
