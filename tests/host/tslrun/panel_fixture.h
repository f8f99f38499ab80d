// The probe's panel, opened in an effect session, for TSLRUN's tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/core/effect_session.h"
#include "host/tslrun/panel_api.h"
#include "platform/win16/host_api.h"
#include "tests/host/core/probe_fixture.h"

namespace fx::testing {

class ProbePanelTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }
    void TearDown() override { session.reset(); }

    // A fresh session over a 1x1 RGB image, the probe loaded anew.
    void open()
    {
        session = std::make_unique<EffectSession>(PROBE_PLUGIN_PATH, patternImage(1, 1, PixelFormat::Rgb));
        probe = probeStateOf(session->plugin());
        ASSERT_NE(probe, nullptr);
        panel = session->panel();
    }

    const Plugin& plugin() const { return session->plugin(); }
    HWND item(int id) const { return GetDlgItem(panel, id); }
    // The WM_COMMAND messages the probe's dialog procedure received from `since` on.
    std::vector<ProbeMessage> commandsSince(int since) const
    {
        std::vector<ProbeMessage> out;
        for (int i = since; i < probe->cMessages && i < PROBE_MAX_MESSAGES; ++i)
            if (probe->aMessages[i].uMsg == WM_COMMAND) out.push_back(probe->aMessages[i]);
        return out;
    }

    std::unique_ptr<EffectSession> session;
    ProbeState* probe = nullptr;
    HWND panel = 0;
};

}  // namespace fx::testing
