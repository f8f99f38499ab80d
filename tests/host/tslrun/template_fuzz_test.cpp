// Ordinal 8 on every truncation of a good template and on whole but
// inconsistent streams: it answers 0 and leaves no window behind.
#include <gtest/gtest.h>

#include "host/core/host_window.h"
#include "platform/tslrun/tslrun.h"
#include "platform/win16/host_api.h"
#include "tests/host/tslrun/fuzz/template_streams.h"

namespace {

// Keeps no state and answers 0 to everything but the initial message, so what the tests see comes
// from the template and not from the procedure.
BOOL InitOnly(HWND, UINT uMsg, WPARAM, LPARAM)
{
    return uMsg == WM_INITDIALOG ? 1 : 0;
}

class TemplateFuzz : public ::testing::Test {
protected:
    void SetUp() override
    {
        instance = LoadLibrary(FUZZ_MODULE_PATH);
        // Win16 reports a failed load as a value below 32, not as a null handle.
        ASSERT_GE(instance, 32) << win16::lastLoadError();
    }
    void TearDown() override { FreeLibrary(instance); }

    HWND create(int id)
    {
        RECT rc{0, 0, fx::HostWindow::kWidth, fx::HostWindow::kHeight};
        return TslCreatePanel(instance, window.hwnd(), MAKEINTRESOURCE(id), &rc, InitOnly, 0);
    }

    fx::HostWindow window;
    HINSTANCE instance = 0;
};

TEST_F(TemplateFuzz, TheWholeStreamBuildsAPanel)
{
    HWND panel = create(fuzz::kGoodId);
    ASSERT_NE(panel, 0);
    // 700 is the slider inside the frame, so finding it shows that nested items were built as well
    // as the outer ones.
    EXPECT_NE(GetDlgItem(panel, 700), 0);
    TslReleasePanel(panel);
    DestroyWindow(panel);
}

TEST_F(TemplateFuzz, EveryTruncationIsRefused)
{
    // The count is taken after the fixture has been set up, so the comparison is with this
    // baseline and not with zero.
    const int before = win16::liveWindowCount();
    // The id is also the length: id 0 is an empty resource, and the last one lacks just the final
    // byte of the panel's end item.
    for (std::size_t n = 0; n < fuzz::kGood.size; ++n) {
        EXPECT_EQ(create(static_cast<int>(n)), 0) << "cut at " << n;
        EXPECT_EQ(win16::liveWindowCount(), before) << "cut at " << n;
    }
}

TEST_F(TemplateFuzz, InconsistentStreamsAreRefused)
{
    const int before = win16::liveWindowCount();
    for (int b = 0; b < fuzz::kBrokenCount; ++b) {
        EXPECT_EQ(create(fuzz::kBrokenBaseId + b), 0) << "broken stream " << b;
        EXPECT_EQ(win16::liveWindowCount(), before) << "broken stream " << b;
    }
}

TEST_F(TemplateFuzz, AMissingTemplateIsRefused)
{
    // 9999 lies outside the ids the module carries: the cut lengths, 1000, and 2000 onwards for
    // the broken streams.
    EXPECT_EQ(create(9999), 0);
}

}  // namespace
