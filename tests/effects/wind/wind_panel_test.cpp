// The Wind panel and _FXPROCESS's method dispatch, through the real plug-in
// in a host activation: the panel worked as a person would (clicks) or sent
// messages directly, and each run read back from the result image.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/core/activation.h"
#include "host/tslrun/panel_api.h"
#include "platform/win16/host_api.h"
#include "tests/effects/wind/wind_fixture.h"
#include "tests/host/core/recording_host.h"

namespace fx::testing {
namespace {

// Runs the real Wind plug-in in a host activation and reads back what each run did from the
// pixels. open() builds the host, its record and the activation, and takes the panel from it; a
// test then clicks buttons or calls the dialog procedure, and process() runs the effect on a fresh
// copy of the source. blownRow() turns a result row into words such as "wind left", which the
// tests compare row by row. The button helpers and process() work on what open() set up, so it has
// to come first.
constexpr int kWind = 201, kBlast = 202, kStagger = 203, kLeft = 210, kRight = 211, kHelp = 30000;

// Three grey rows of 80 black pixels with a white one at column 40.
constexpr int kWhite = 40;
// With the rest of the row black, a changed pixel near column 40 can only come from the effect,
// and there is room for a streak or a shift on both sides.
Image probeImage()
{
    return makeImage(PixelFormat::Grey, 80, 3, [](int x, int) { return x == kWhite ? 255u : 0u; });
}

// What a run did to row y of probeImage, told from the pixels around the
// white one: a streak starts with the white pixel kept and its neighbour
// downwind white; the next one is white under Blast and 240 to 249 under
// Wind (255 faded by a step of 20 to 58 thousandths); Stagger moves the
// white pixel away.
std::string blownRow(const Image& result, int y)
{
    auto at = [&](int x) { return nativeAt(result, x, y); };
    // Once the white pixel has left column 40, the first 255 found from the left decides: at
    // column 35 the row reads "stagger left".
    if (at(kWhite) != 255) {
        for (int x = 0; x < result.width(); ++x)
            if (at(x) == 255) return x < kWhite ? "stagger left" : "stagger right";
        return "white pixel lost";
    }
    // For side -1, column 39 must be white and column 41 still black, and column 38 then tells the
    // method. A row white on both sides, or with another value in column 38, ends as "not blown".
    for (int side : {-1, 1}) {
        if (at(kWhite + side) != 255 || at(kWhite - side) != 0) continue;
        const std::string direction = side < 0 ? " left" : " right";
        const auto next = at(kWhite + 2 * side);
        if (next == 255) return "blast" + direction;
        // 255 * 0.980 is 249.9 and 255 * 0.942 is 240.2, which cut to whole numbers give the two
        // limits.
        if (next >= 240 && next <= 249) return "wind" + direction;
    }
    return "not blown";
}

class WindPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The effect seeds its random numbers from this clock, so it is fixed before any panel
        // opens.
        win16::fixClock(1);
        plugin = std::make_unique<Plugin>(WIND_PLUGIN_PATH);
    }
    void TearDown() override
    {
        // The activation was built on the plug-in and on a record from the host, so it goes before
        // both.
        activation.reset();
        host.reset();
        plugin.reset();
        win16::fixClock(std::nullopt);
    }

    // A failed ASSERT leaves only this function, not the calling test; panel then keeps its former
    // value.
    void open(Image source = probeImage())
    {
        host = std::make_unique<RecordingHost>(std::move(source));
        record = host->startRecord(window.hwnd(), whole());
        activation = std::make_unique<Activation>(*plugin, window, record);
        ASSERT_TRUE(activation->started());
        panel = activation->panel();
    }
    // Needed before a second open(), which replaces the host first and would otherwise do so under
    // a live activation.
    void close()
    {
        activation.reset();
        host.reset();
    }

    // The right and bottom edges are inclusive: the 80 by 3 probe gives {0, 0, 79, 2}.
    Region whole() const
    {
        const Image& source = host->images().source();
        return {0, 0, source.width() - 1, source.height() - 1};
    }
    // One _FXPROCESS on the whole image, from the source each time.
    INT process()
    {
        host->images().result() = host->images().source();
        FxContext run = host->startRecord(window.hwnd(), whole());
        return activation->process(run);
    }
    // Only fits results of probeImage(), because blownRow() expects the white pixel at column 40.
    std::vector<std::string> rowsBlown() const
    {
        std::vector<std::string> rows;
        for (int y = 0; y < host->images().result().height(); ++y) rows.push_back(blownRow(host->images().result(), y));
        return rows;
    }
    std::vector<std::string> processed()
    {
        // EXPECT, since ASSERT cannot be used in a function that returns a value; the rows are
        // still read after a failed run.
        EXPECT_EQ(process(), 1);
        return rowsBlown();
    }
    static std::vector<std::string> allRows(const std::string& blown) { return {blown, blown, blown}; }

    HWND item(int id) const { return GetDlgItem(panel, id); }
    bool checked(int id) const { return tsl::buttonChecked(item(id)).value_or(false); }
    // Ids come out in the order of this list, method before direction, and a second button left
    // checked in a group would show as an extra id.
    std::vector<int> checkedButtons() const
    {
        std::vector<int> ids;
        for (int id : {kWind, kBlast, kStagger, kLeft, kRight})
            if (checked(id)) ids.push_back(id);
        return ids;
    }
    void click(int id) { ASSERT_TRUE(tsl::clickButton(item(id))); }
    // The dialog procedure's own answer.
    BOOL send(UINT message, WPARAM wParam, LPARAM lParam) const
    {
        return win16::dialogProc(panel)(panel, message, wParam, lParam);
    }
    // Packs WM_COMMAND the 16-bit way: the id in wParam, the control's handle in the low word of
    // lParam and the notification code in the high word. Code 0 is a plain click.
    BOOL command(int id, WORD code) const
    {
        return send(WM_COMMAND, static_cast<WPARAM>(id), MAKELPARAM(item(id), code));
    }

    // Members are destroyed in reverse order, so the window and plug-in declared first outlast the
    // host and activation.
    HostWindow window;
    std::unique_ptr<Plugin> plugin;
    std::unique_ptr<RecordingHost> host;
    FxContext record{};
    std::unique_ptr<Activation> activation;
    HWND panel = 0;
};

TEST_F(WindPanelTest, FreshPanelRunsWindToTheLeft)
{
    open();
    EXPECT_EQ(checkedButtons(), (std::vector<int>{kWind, kLeft}));
    EXPECT_EQ(processed(), allRows("wind left"));
}

// No Activation is made here: the plug-in is called directly, so no panel has set it up.
TEST_F(WindPanelTest, ProcessBeforeAnyPanelReturnsZeroAndCallsNoService)
{
    host = std::make_unique<RecordingHost>(probeImage());
    FxContext run = host->startRecord(window.hwnd(), whole());
    EXPECT_EQ(plugin->process(&run), 0);
    EXPECT_TRUE(host->calls().empty());
    EXPECT_EQ(host->images().result(), host->images().source());
}

TEST_F(WindPanelTest, ClicksChooseMethodAndDirection)
{
    open();
    // The panel stays open between cases, so each starts from the one before. Together they change
    // both settings at once, the direction alone (third case) and the method alone (fourth).
    const struct {
        int method, direction;
        const char* blown;
    } cases[] = {{kBlast, kRight, "blast right"},
                 {kStagger, kLeft, "stagger left"},
                 {kStagger, kRight, "stagger right"},
                 {kWind, kRight, "wind right"},
                 {kBlast, kLeft, "blast left"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blown);
        click(c.method);
        click(c.direction);
        EXPECT_EQ(checkedButtons(), (std::vector<int>{c.method, c.direction}));
        EXPECT_EQ(processed(), allRows(c.blown));
    }
}

TEST_F(WindPanelTest, MethodButtonWithANonzeroCodeStillSelectsIt)
{
    open();
    EXPECT_EQ(command(kBlast, 1), 1);
    EXPECT_EQ(checkedButtons(), (std::vector<int>{kBlast, kLeft}));
    EXPECT_EQ(processed(), allRows("blast left"));
}

TEST_F(WindPanelTest, DirectionButtonWithANonzeroCodeChangesNothing)
{
    open();
    // The answer is 1 although the click is not taken, so only the buttons and the next run show
    // the difference.
    EXPECT_EQ(command(kRight, 1), 1);
    EXPECT_EQ(checkedButtons(), (std::vector<int>{kWind, kLeft}));
    EXPECT_EQ(processed(), allRows("wind left"));
    EXPECT_EQ(command(kRight, 0), 1);
    EXPECT_EQ(processed(), allRows("wind right"));
}

TEST_F(WindPanelTest, WmUserChangesNothingAndAnswersZero)
{
    open();
    // Neither setting is the default, so a reset to Wind and left would be noticed.
    click(kStagger);
    click(kRight);
    EXPECT_EQ(send(WM_USER, 0, 0), 0);
    // A second _FXSTART sends it too.
    FxContext second = record;
    EXPECT_EQ(plugin->start(&second), 0);
    EXPECT_EQ(checkedButtons(), (std::vector<int>{kStagger, kRight}));
    EXPECT_EQ(processed(), allRows("stagger right"));
}

TEST_F(WindPanelTest, OtherCommandsAndMessagesAnswerZeroAndChangeNothing)
{
    open();
    click(kBlast);
    EXPECT_EQ(send(WM_COMMAND, 0xFFFF, 0), 0);
    // 204, 209 and 212 lie just outside the method ids 201 to 203 and the direction ids 210 and
    // 211.
    EXPECT_EQ(send(WM_COMMAND, 204, 0), 0);
    EXPECT_EQ(send(WM_COMMAND, 209, 0), 0);
    EXPECT_EQ(send(WM_COMMAND, 212, 0), 0);
    EXPECT_EQ(send(WM_MOUSEMOVE, 0, 0), 0);
    EXPECT_EQ(checkedButtons(), (std::vector<int>{kBlast, kLeft}));
    EXPECT_EQ(processed(), allRows("blast left"));
}

TEST_F(WindPanelTest, HelpButtonShowsTheHelpTextAndAnswersOne)
{
    open();
    std::string caption, text;
    int boxes = 0;
    auto old = win16::setMessageBoxHandler([&](HWND, std::string_view t, std::string_view c, UINT) -> INT {
        text = t;
        caption = c;
        ++boxes;
        return IDOK;
    });
    EXPECT_EQ(command(kHelp, 0), 1);
    // The handler refers to locals of this test, so the old one is put back before they go.
    win16::setMessageBoxHandler(old);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(caption, "Wind");
    EXPECT_EQ(text,
              "The Wind effect creates the effect of wind blowing the features in the image. You can specify the "
              "strength of the wind with the Wind, Blast, and Stagger options in the Method area and the direction "
              "of the wind in the Direction area.");
}

TEST_F(WindPanelTest, DirectionChangedInsideProgressAppliesFromTheNextRow)
{
    open();
    // Progress call 2 comes before row 1.
    host->onProgress = [&](int call) {
        if (call == 2) click(kRight);
    };
    // Row 0 was finished before the click; rows 1 and 2 follow it, so the direction is read again
    // for each row.
    EXPECT_EQ(processed(), (std::vector<std::string>{"wind left", "wind right", "wind right"}));
}

TEST_F(WindPanelTest, MethodChangedInsideProgressWaitsForTheNextRun)
{
    open();
    host->onProgress = [&](int call) {
        if (call == 2) click(kBlast);
    };
    EXPECT_EQ(processed(), allRows("wind left"));
    host->onProgress = nullptr;
    // The click was kept, though the run in which it came went on with its old method.
    EXPECT_EQ(processed(), allRows("blast left"));
}

// A grey image with a streak or a shift starting almost everywhere.
Image noiseImage()
{
    // Neighbours along a row differ by 97 or, after wrapping, by 159: row 0 starts 0, 97, 194, 35.
    return makeImage(PixelFormat::Grey, 64, 16,
                     [](int x, int y) { return static_cast<Native>((x * 97 + y * 61) % 256); });
}

TEST_F(WindPanelTest, EveryPanelResetsTheSettingsAndReseedsFromTheClock)
{
    const struct {
        int method;
        const char* name;
    } methods[] = {{kWind, "wind"}, {kBlast, "blast"}, {kStagger, "stagger"}};
    for (const auto& m : methods) {
        SCOPED_TRACE(m.name);
        auto runAt = [&](std::int32_t clock) {
            // The clock has to be set before open(), because the seed is taken when the panel is
            // made.
            win16::fixClock(clock);
            open(noiseImage());
            // From the second call on, this also shows that the previous panel's method and right
            // direction are gone.
            EXPECT_EQ(checkedButtons(), (std::vector<int>{kWind, kLeft}));
            click(m.method);
            click(kRight);
            EXPECT_EQ(process(), 1);
            // Copied out because close() destroys the host that holds it.
            Image result = host->images().result();
            close();
            return result;
        };
        const Image first = runAt(5);
        // Without this, an effect that changed nothing would pass the equal-result checks below.
        EXPECT_NE(first, noiseImage());
        // The same clock seeds the same numbers, also for a panel that
        // follows a run which drew from the generator.
        EXPECT_EQ(runAt(5), first);
        // Only the clock's low 16 bits seed.
        EXPECT_EQ(runAt(5 + 65536), first);
        EXPECT_NE(runAt(6), first);
    }
}

}  // namespace
}  // namespace fx::testing
