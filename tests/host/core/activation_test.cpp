// The activation lifecycle of the framework, driven through the host core.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "host/core/effect_session.h"
#include "platform/win16/host_api.h"
#include "tests/host/core/probe_fixture.h"

namespace fx::testing {
namespace {

using ActivationTest = ProbeTest;

// Constructing the Activation starts the plug-in and leaving the inner scope ends it. The probe's
// pointers lead to the plug-in's own globals, which stay readable afterwards because the fixture
// keeps the library loaded.
TEST_F(ActivationTest, StartCreatesThePanelInsideTheHostWindowAndEndDestroysIt)
{
    RecordingHost host(patternImage(4, 3, PixelFormat::Rgb));
    FxContext record = host.startRecord(window.hwnd(), whole(host.images().source()));
    // Taken as a baseline, since the fixture's host window is already alive; the checks at the end
    // compare with these and not with zero.
    int windowsBefore = win16::liveWindowCount();
    int instancesBefore = win16::liveProcInstances();
    {
        Activation activation(*plugin, window, record);
        ASSERT_TRUE(activation.started());
        HWND panel = activation.panel();
        EXPECT_EQ(*probe->lphwndPanel, panel);
        EXPECT_EQ(*probe->lplpActiveContext, &record);
        EXPECT_EQ(win16::liveProcInstances(), instancesBefore + 1);
        // The panel fills the host's client area from its origin.
        RECT rcPanel, rcHost;
        // A client rectangle starts at 0,0, so equal right and bottom edges mean equal sizes.
        GetClientRect(panel, &rcPanel);
        GetClientRect(window.hwnd(), &rcHost);
        EXPECT_EQ(rcPanel.right, rcHost.right);
        EXPECT_EQ(rcPanel.bottom, rcHost.bottom);
        RECT rcWindow;
        // Window rectangles are in screen coordinates, so the corners of panel and host can be
        // compared directly.
        GetWindowRect(panel, &rcWindow);
        RECT rcParent;
        GetWindowRect(window.hwnd(), &rcParent);
        EXPECT_EQ(rcWindow.left, rcParent.left);
        EXPECT_EQ(rcWindow.top, rcParent.top);
        // Stops the test before the first log entry is read if no message came.
        ASSERT_GE(probe->cMessages, 1);
        EXPECT_EQ(probe->aMessages[0].uMsg, WM_INITDIALOG);
        EXPECT_EQ(probe->aMessages[0].hDlg, panel);
    }
    EXPECT_EQ(*probe->lphwndPanel, 0);
    EXPECT_EQ(*probe->lplpfnPanelProc, nullptr);
    EXPECT_EQ(win16::liveProcInstances(), instancesBefore);
    EXPECT_EQ(win16::liveWindowCount(), windowsBefore);
}

TEST_F(ActivationTest, SecondStartSendsWmUserAndKeepsTheFirstRecord)
{
    RecordingHost host(patternImage(2, 2, PixelFormat::Grey));
    FxContext first = host.startRecord(window.hwnd(), whole(host.images().source()));
    // Equal in content but at another address. The check on the active context compares addresses,
    // so it can tell which of the two records the plug-in holds.
    FxContext second = first;
    Activation activation(*plugin, window, first);
    ASSERT_TRUE(activation.started());
    int before = probe->cMessages;
    // With a panel already open, start answers 0 and sends that panel a single message instead of
    // creating another.
    EXPECT_EQ(plugin->start(&second), 0);
    ASSERT_EQ(probe->cMessages, before + 1);
    const ProbeMessage& m = probe->aMessages[before];
    EXPECT_EQ(m.uMsg, WM_USER);
    EXPECT_EQ(m.wParam, 0);
    EXPECT_EQ(m.lParam, 0);
    EXPECT_EQ(m.hDlg, activation.panel());
    EXPECT_EQ(*probe->lplpActiveContext, &first);
    EXPECT_EQ(win16::childWindows(window.hwnd()).size(), 1u);
}

TEST_F(ActivationTest, PanelInitRunsOncePerLoadedLibrary)
{
    RecordingHost host(patternImage(2, 2, PixelFormat::Grey));
    FxContext record = host.startRecord(window.hwnd(), whole(host.images().source()));
    // SetUp has loaded the library but not started it, so the flag is still clear.
    EXPECT_EQ(*probe->lpbPanelInitDone, 0);
    {
        Activation first(*plugin, window, record);
    }
    EXPECT_EQ(*probe->lpbPanelInitDone, 1);
    {
        // The flag lives in the library and not in the panel: a second panel from the same load
        // finds it set.
        Activation second(*plugin, window, record);
    }
    EXPECT_EQ(*probe->lpbPanelInitDone, 1);

    // A fresh load starts from zeroed module globals again.
    plugin.reset();
    plugin = std::make_unique<Plugin>(PROBE_PLUGIN_PATH);
    EXPECT_EQ(*probeStateOf(*plugin)->lpbPanelInitDone, 0);
}

// The record carries the bad parent while the Activation still gets the real window. The procedure
// instance is made before the panel is, so a refused panel must give it back.
TEST_F(ActivationTest, FailedCreationFreesTheProcedureInstanceAndKeepsTheNewRecord)
{
    RecordingHost host(patternImage(2, 2, PixelFormat::Grey));
    // A parent that is no window makes the run-time refuse the panel.
    FxContext record = host.startRecord(0, whole(host.images().source()));
    int instancesBefore = win16::liveProcInstances();
    Activation activation(*plugin, window, record);
    EXPECT_FALSE(activation.started());
    EXPECT_EQ(win16::liveProcInstances(), instancesBefore);
    EXPECT_EQ(*probe->lplpfnPanelProc, nullptr);
    EXPECT_EQ(*probe->lphwndPanel, 0);
    // The record is stored before the panel is created and is not taken back on failure.
    EXPECT_EQ(*probe->lplpActiveContext, &record);
}

TEST_F(ActivationTest, NoProcedureInstanceMeansNoPanel)
{
    RecordingHost host(patternImage(2, 2, PixelFormat::Grey));
    FxContext record = host.startRecord(window.hwnd(), whole(host.images().source()));
    // Affects the next request alone, so it is set right before the Activation that makes it.
    win16::failNextMakeProcInstance();
    Activation activation(*plugin, window, record);
    EXPECT_FALSE(activation.started());
    EXPECT_TRUE(win16::childWindows(window.hwnd()).empty());
}

// Calls end with no start before it. The journal is cleared first, so it holds just what end
// itself does; the answer is still 1.
TEST_F(ActivationTest, EndWithoutPanelDestroysNothing)
{
    RecordingHost host(patternImage(2, 2, PixelFormat::Grey));
    FxContext record = host.startRecord(window.hwnd(), whole(host.images().source()));
    win16::clearJournal();
    EXPECT_EQ(plugin->end(&record), 1);
    for (const auto& entry : win16::journal()) EXPECT_NE(entry.call, win16::JournalEntry::Call::DestroyWindow);
}

// The whole activation owned by one object; the probe is loaded by the
// session alone, so its end also unloads it.
TEST(EffectSessionTest, OpensThePanelOverTheWholeImageAndClosesInOrder)
{
    const int windowsBefore = win16::liveWindowCount();
    const int instancesBefore = win16::liveProcInstances();
    // Kept outside the scope, because the session that owns them is gone when they are looked up
    // in the journal.
    HINSTANCE instance = 0;
    HWND panel = 0;
    HWND host = 0;
    {
        EffectSession session(PROBE_PLUGIN_PATH, patternImage(3, 2, PixelFormat::Grey));
        instance = session.plugin().instance();
        panel = session.panel();
        host = session.record().hwndParent;
        ProbeState* probe = probeStateOf(session.plugin());
        ASSERT_NE(probe, nullptr);
        EXPECT_EQ(*probe->lphwndPanel, panel);
        EXPECT_EQ(*probe->lplpActiveContext, &session.record());
        EXPECT_EQ(GetParent(panel), host);
        const FxContext& record = session.record();
        EXPECT_EQ(record.nBytesPerPixel, 1);
        EXPECT_EQ(record.rcRegion.left, 0);
        EXPECT_EQ(record.rcRegion.top, 0);
        // The region's edges are inclusive: an image 3 wide and 2 high ends at 2 and 1.
        EXPECT_EQ(record.rcRegion.right, 2);
        EXPECT_EQ(record.rcRegion.bottom, 1);
        EXPECT_EQ(std::vector<BYTE>(std::begin(record.rgbBackground), std::end(record.rgbBackground)),
                  (std::vector<BYTE>{255, 255, 255}));
        // The last step before the session ends, so the journal holds its teardown and nothing
        // from the setup.
        win16::clearJournal();
    }
    // _FXEND destroyed the panel before the host window went; the plug-in
    // went last (a call into an unloaded plug-in would not return).
    std::vector<HWND> destroyed;
    for (const auto& entry : win16::journal())
        if (entry.call == win16::JournalEntry::Call::DestroyWindow) destroyed.push_back(entry.hwnd);
    const auto panelAt = std::find(destroyed.begin(), destroyed.end(), panel);
    const auto hostAt = std::find(destroyed.begin(), destroyed.end(), host);
    // Both must be found before their order means anything: a missing entry would be the end
    // position, which compares as later than the rest.
    ASSERT_NE(panelAt, destroyed.end());
    ASSERT_NE(hostAt, destroyed.end());
    EXPECT_LT(panelAt, hostAt);
    // No module information for the handle shows that the library was unloaded.
    EXPECT_EQ(win16::moduleInfo(instance), nullptr);
    EXPECT_EQ(win16::liveProcInstances(), instancesBefore);
    EXPECT_EQ(win16::liveWindowCount(), windowsBefore);
}

TEST(EffectSessionTest, ProcessRunsOverTheRegionWithTheBackgroundAndReportsProgress)
{
    const Image source = patternImage(4, 3, PixelFormat::Rgb);
    // Columns 1 to 2 and rows 1 to 2, both ends included, so the run covers two rows and the total
    // reported is 2.
    EffectSession session(PROBE_PLUGIN_PATH, source, Region{1, 1, 2, 2}, {7, 8, 9});
    ProbeState* probe = probeStateOf(session.plugin());
    ASSERT_NE(probe, nullptr);
    std::vector<std::pair<int, int>> heard;
    const INT answer = session.process([&heard](int done, int total) {
        heard.emplace_back(done, total);
        return false;
    });
    EXPECT_EQ(answer, 1);
    // Progress is reported before each row with the number of rows already done, so the last
    // report is 1 of 2 and not 2 of 2.
    EXPECT_EQ(heard, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}}));
    ASSERT_EQ(probe->cRows, 2);
    EXPECT_EQ(probe->ayRows[0], 1);
    EXPECT_EQ(probe->ayRows[1], 2);
    EXPECT_EQ(std::vector<BYTE>(std::begin(probe->abBackgroundSeen), std::end(probe->abBackgroundSeen)),
              (std::vector<BYTE>{7, 8, 9}));
    // The probe copies rows unchanged.
    EXPECT_EQ(session.takeResult(), source);
}

TEST(EffectSessionTest, AStopAskedForThroughProgressEndsTheRun)
{
    EffectSession session(PROBE_PLUGIN_PATH, patternImage(2, 5, PixelFormat::Rgb555));
    int calls = 0;
    // The third report comes before the third of five rows. Answering true there leaves two rows
    // done, and process returns 0 for a stopped run.
    EXPECT_EQ(session.process([&calls](int, int) { return ++calls == 3; }), 0);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(probeStateOf(session.plugin())->cRows, 2);
}

// Covers two depths of failure: a plug-in that loads but gets no panel, and a file that cannot be
// loaded at all. The order matters, as the first open uses up the injected failure.
TEST(EffectSessionTest, FailingToOpenLeavesNothingBehind)
{
    const int windowsBefore = win16::liveWindowCount();
    const int instancesBefore = win16::liveProcInstances();
    auto open = [](const char* file) { EffectSession session(file, patternImage(1, 1, PixelFormat::Rgb)); };
    win16::failNextMakeProcInstance();
    EXPECT_THROW(open(PROBE_PLUGIN_PATH), NoPanelError);
    EXPECT_THROW(open("/nonexistent/probe.so"), PluginError);
    EXPECT_EQ(win16::liveWindowCount(), windowsBefore);
    EXPECT_EQ(win16::liveProcInstances(), instancesBefore);
}

}  // namespace
}  // namespace fx::testing
