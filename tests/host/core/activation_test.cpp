// The activation lifecycle of the framework, driven through the host core.
#include <gtest/gtest.h>

#include "platform/win16/host_api.h"
#include "tests/host/core/probe_fixture.h"

namespace fx::testing {
namespace {

using ActivationTest = ProbeTest;

TEST_F(ActivationTest, StartCreatesThePanelInsideTheHostWindowAndEndDestroysIt)
{
    RecordingHost host(patternImage(4, 3, PixelFormat::Rgb));
    FxContext record = host.startRecord(window.hwnd(), whole(host.images().source()));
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
        GetClientRect(panel, &rcPanel);
        GetClientRect(window.hwnd(), &rcHost);
        EXPECT_EQ(rcPanel.right, rcHost.right);
        EXPECT_EQ(rcPanel.bottom, rcHost.bottom);
        RECT rcWindow;
        GetWindowRect(panel, &rcWindow);
        RECT rcParent;
        GetWindowRect(window.hwnd(), &rcParent);
        EXPECT_EQ(rcWindow.left, rcParent.left);
        EXPECT_EQ(rcWindow.top, rcParent.top);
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
    FxContext second = first;
    Activation activation(*plugin, window, first);
    ASSERT_TRUE(activation.started());
    int before = probe->cMessages;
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
    EXPECT_EQ(*probe->lpbPanelInitDone, 0);
    {
        Activation first(*plugin, window, record);
    }
    EXPECT_EQ(*probe->lpbPanelInitDone, 1);
    {
        Activation second(*plugin, window, record);
    }
    EXPECT_EQ(*probe->lpbPanelInitDone, 1);

    // A fresh load starts from zeroed module globals again.
    plugin.reset();
    plugin = std::make_unique<Plugin>(PROBE_PLUGIN_PATH);
    auto proc = reinterpret_cast<ProbeStateProc>(GetProcAddress(plugin->instance(), "ProbeState"));
    EXPECT_EQ(*proc()->lpbPanelInitDone, 0);
}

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
    EXPECT_EQ(*probe->lplpActiveContext, &record);
}

TEST_F(ActivationTest, NoProcedureInstanceMeansNoPanel)
{
    RecordingHost host(patternImage(2, 2, PixelFormat::Grey));
    FxContext record = host.startRecord(window.hwnd(), whole(host.images().source()));
    win16::failNextMakeProcInstance();
    Activation activation(*plugin, window, record);
    EXPECT_FALSE(activation.started());
    EXPECT_TRUE(win16::childWindows(window.hwnd()).empty());
}

TEST_F(ActivationTest, EndWithoutPanelDestroysNothing)
{
    RecordingHost host(patternImage(2, 2, PixelFormat::Grey));
    FxContext record = host.startRecord(window.hwnd(), whole(host.images().source()));
    win16::clearJournal();
    EXPECT_EQ(plugin->end(&record), 1);
    for (const auto& entry : win16::journal()) EXPECT_NE(entry.call, win16::JournalEntry::Call::DestroyWindow);
}

}  // namespace
}  // namespace fx::testing
