// What the Stucco tests share: a recording host whose start record is the
// active one, as in a plug-in's activation, and the service calls written
// the short way.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "effects/stucco/stucco_settings.h"
#include "framework/plugin/exports.h"
#include "framework/util/random.h"
#include "tests/host/core/recording_host.h"

namespace fx::testing {

constexpr int kSource = static_cast<int>(ImageHost::kSourceImage);
constexpr int kResult = static_cast<int>(ImageHost::kResultImage);

inline ServiceCall select(int image)
{
    return {ServiceCall::Kind::SelectImage, false, image};
}
inline ServiceCall getPixels(int x, int y)
{
    return {ServiceCall::Kind::GetPixels, false, 0, x, y, 0};
}
inline ServiceCall putRow(const Region& r, int y)
{
    return {ServiceCall::Kind::PutRow, false, r.left, y, r.width(), r.width()};
}
inline ServiceCall progress(int done, int total)
{
    return {ServiceCall::Kind::Progress, false, done, total, 1};
}

// Every byte different from its neighbours; bit 15 of 15-bit words clear.
inline Image patterned(int width, int height, PixelFormat format)
{
    Image image(width, height, format);
    auto bytes = image.bytes();
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
    if (format == PixelFormat::Rgb555)
        for (std::size_t i = 1; i < bytes.size(); i += 2) bytes[i] &= 0x7F;
    return image;
}

// The settings a pass reads, as the panel would leave them.
struct StuccoSettings {
    int light = 212;
    int spacing = 15;
    int depth = 6;
    int brightness = 9;
    unsigned seed = 1;
};

class StuccoHostTest : public ::testing::Test {
protected:
    void open(Image image, const Region& r)
    {
        region = r;
        host.reset();  // one recording host at a time holds the service slots
        host = std::make_unique<RecordingHost>(std::move(image));
        record = host->startRecord(0, region);
        lpActiveContext = &record;
    }
    void TearDown() override { lpActiveContext = nullptr; }

    // One _FXPROCESS with these settings; the calls are counted from it.
    INT process(const StuccoSettings& settings = {})
    {
        idLightDirection = static_cast<INT>(settings.light);
        nCrackSpacing = static_cast<INT>(settings.spacing);
        nCrackDepth = static_cast<INT>(settings.depth);
        nStuccoBrightness = static_cast<INT>(settings.brightness);
        FxSrand(static_cast<UINT>(settings.seed));
        host->clearCalls();
        return _FXPROCESS(&record);
    }
    const Image& result() const { return host->images().result(); }
    const Image& source() const { return host->images().source(); }

    Region region;
    std::unique_ptr<RecordingHost> host;
    FxContext record{};
};

}  // namespace fx::testing
