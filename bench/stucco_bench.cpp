// Stucco's whole _FXPROCESS (plane, cracks, relief and shading) on a
// 2048 x 2048 image through the in-process host, in each pixel format: at
// the panel's defaults and at the densest cracks (depth 10, spacing 4).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "effects/stucco/stucco_settings.h"
#include "framework/plugin/exports.h"
#include "framework/util/random.h"
#include "host/core/image_host.h"

namespace {

constexpr int kSide = 2048;

fx::Image photoLike(fx::PixelFormat format)
{
    fx::Image image(kSide, kSide, format);
    // Smooth ramps with a sharp block edge every 64 pixels, so that relief
    // and plain pixels both occur.
    const int bpp = image.bytesPerPixel();
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            for (int k = 0; k < bpp; ++k) {
                const int v = (x / 4 + y / 8 + 40 * k + ((x / 64 + y / 64) % 2) * 90) & 0xFF;
                image.pixel(x, y)[k] =
                    static_cast<std::uint8_t>(format == fx::PixelFormat::Rgb555 && k == 1 ? v & 0x7F : v);
            }
    return image;
}

void BM_StuccoProcess(benchmark::State& state)
{
    const auto format = static_cast<fx::PixelFormat>(state.range(0));
    fx::ImageHost host(photoLike(format));
    fx::ServiceBinding binding(host, 0);
    FxContext record = host.makeRecord(binding.table(), 0, fx::Region{0, 0, kSide - 1, kSide - 1}, {255, 255, 255});
    lpActiveContext = &record;
    idLightDirection = 212;
    nStuccoBrightness = 9;
    nCrackDepth = static_cast<INT>(state.range(1));
    nCrackSpacing = static_cast<INT>(state.range(2));
    FxSrand(1);
    for (auto _ : state) {
        if (_FXPROCESS(&record) != 1) state.SkipWithError("the pass failed");
        benchmark::ClobberMemory();
    }
    lpActiveContext = nullptr;
    state.counters["Mpixel"] =
        benchmark::Counter(static_cast<double>(kSide) * kSide / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}
// Format (1 grey, 2 15-bit, 3 RGB), depth, spacing.
BENCHMARK(BM_StuccoProcess)
    ->ArgNames({"bpp", "depth", "spacing"})
    ->ArgsProduct({{1, 2, 3}, {6}, {15}})
    ->ArgsProduct({{1, 2, 3}, {10}, {4}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
