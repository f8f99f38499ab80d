// Loads the probe plug-in into a host window for one test.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "host/core/activation.h"
#include "tests/host/core/recording_host.h"
#include "tests/probe_plugin/probe_state.h"

namespace fx::testing {

inline Image patternImage(int width, int height, PixelFormat format)
{
    Image image(width, height, format);
    auto bytes = image.bytes();
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    if (format == PixelFormat::Rgb555)  // bit 15 is never set in the host's images
        for (std::size_t i = 1; i < bytes.size(); i += 2) bytes[i] &= 0x7F;
    return image;
}

// The probe's state in the loaded `plugin`; nullptr when it is no probe.
inline ProbeState* probeStateOf(const Plugin& plugin)
{
    auto proc = reinterpret_cast<ProbeStateProc>(GetProcAddress(plugin.instance(), "ProbeState"));
    return proc != nullptr ? proc() : nullptr;
}

class ProbeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugin = std::make_unique<Plugin>(PROBE_PLUGIN_PATH);
        probe = probeStateOf(*plugin);
        ASSERT_NE(probe, nullptr);
    }

    Region whole(const Image& image) const { return {0, 0, image.width() - 1, image.height() - 1}; }

    HostWindow window;
    std::unique_ptr<Plugin> plugin;
    ProbeState* probe = nullptr;
};

}  // namespace fx::testing
