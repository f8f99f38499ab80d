// The probe's panel, opened through the host core, for TSLRUN's tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "host/tslrun/panel_api.h"
#include "platform/win16/host_api.h"
#include "tests/host/core/probe_fixture.h"

namespace fx::testing {

class ProbePanelTest : public ProbeTest {
protected:
    void SetUp() override
    {
        ProbeTest::SetUp();
        host = std::make_unique<RecordingHost>(patternImage(1, 1, PixelFormat::Rgb));
        record = host->startRecord(window.hwnd(), Region{0, 0, 0, 0});
        activation = std::make_unique<Activation>(*plugin, window, record);
        ASSERT_TRUE(activation->started());
        panel = activation->panel();
    }
    void TearDown() override
    {
        activation.reset();
        host.reset();
    }

    HWND item(int id) const { return GetDlgItem(panel, id); }
    // The WM_COMMAND messages the probe's dialog procedure received from `since` on.
    std::vector<ProbeMessage> commandsSince(int since) const
    {
        std::vector<ProbeMessage> out;
        for (int i = since; i < probe->cMessages && i < PROBE_MAX_MESSAGES; ++i)
            if (probe->aMessages[i].uMsg == WM_COMMAND) out.push_back(probe->aMessages[i]);
        return out;
    }

    std::unique_ptr<RecordingHost> host;
    FxContext record{};
    std::unique_ptr<Activation> activation;
    HWND panel = 0;
};

}  // namespace fx::testing
