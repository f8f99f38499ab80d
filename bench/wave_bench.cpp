// Wave's whole _FXPROCESS over a 4096-pixel-wide image in each pixel format
// and both directions, against a minimal in-process host: tables, cache
// reads, stores and the service calls of every row.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/wave/wave_ids.h"
#include "effects/wave/wave_settings.h"
#include "framework/plugin/exports.h"

namespace {

constexpr INT kWidth = 4096;
constexpr INT kHeight = 256;

// The image store behind the callbacks below. They are plain function pointers without a user
// argument, so they reach it through the one global instance.
struct BenchHost {
    INT nBpp = 3;
    std::vector<BYTE> source, result, rowBuffer;
    DWORD dwSelected = 0;

    // Bytes per row without padding, 12288 for RGB. It follows nBpp, so nBpp must be set before
    // any buffer is sized.
    std::size_t stride() const { return static_cast<std::size_t>(kWidth) * static_cast<std::size_t>(nBpp); }
};
BenchHost host;

INT Progress(INT, INT, INT)
{
    return 0;
}

// Hands back the previous selection, so a caller can restore it.
DWORD SelectImage(DWORD dw)
{
    DWORD dwPrevious = host.dwSelected;
    host.dwSelected = dw;
    return dwPrevious;
}

BYTE* GetPixels(INT, INT x, INT y, INT)
{
    // Handle 1 is the source, matching dwSourceImage in the record; any other value, including the
    // initial 0, reads the result.
    std::vector<BYTE>& image = host.dwSelected == 1 ? host.source : host.result;
    return image.data() + static_cast<std::size_t>(y) * host.stride() +
           static_cast<std::size_t>(x) * static_cast<std::size_t>(host.nBpp);
}

// Writes to the result whatever image is selected, so the source stays the same for every
// iteration. n counts pixels, and x + n must not pass the row's end.
INT PutRow(INT x, INT y, INT n, const BYTE* lpPixels, INT)
{
    std::memcpy(host.result.data() + static_cast<std::size_t>(y) * host.stride() +
                    static_cast<std::size_t>(x) * static_cast<std::size_t>(host.nBpp),
                lpPixels, static_cast<std::size_t>(n) * static_cast<std::size_t>(host.nBpp));
    return 1;
}

// Arguments: bytes per pixel, direction (ID_VERTICAL moves rows sideways and
// reads along each row; ID_HORIZONTAL moves columns and changes rows often).
void BM_WaveProcess(benchmark::State& state)
{
    host.nBpp = static_cast<INT>(state.range(0));
    host.source.assign(host.stride() * kHeight, 0);
    for (std::size_t i = 0; i < host.source.size(); ++i) host.source[i] = static_cast<BYTE>(i * 73 + 5);
    // In the two-byte format the odd bytes are the high ones; clearing their top bit leaves valid
    // 15-bit pixels.
    if (host.nBpp == 2)
        for (std::size_t i = 1; i < host.source.size(); i += 2) host.source[i] &= 0x7F;
    host.result = host.source;
    host.rowBuffer.assign(host.stride(), 0);

    // Fields not set below stay zero or null.
    FxContext record{};
    record.lpfnProgress = Progress;
    record.lpfnSelectImage = SelectImage;
    record.lpfnGetPixels = GetPixels;
    record.lpfnPutRow = PutRow;
    record.rgbBackground[0] = record.rgbBackground[1] = record.rgbBackground[2] = 255;
    record.dwSourceImage = 1;
    record.dwResultImage = 2;
    record.nBytesPerPixel = host.nBpp;
    record.lpRowBuffer = host.rowBuffer.data();
    // The corners are inclusive, hence the - 1.
    record.rcRegion = {0, 0, kWidth - 1, kHeight - 1};
    lpActiveContext = &record;

    // The settings are globals that are assigned directly, since no panel runs to fill them in.
    idWaveDirection = static_cast<INT>(state.range(1));
    idWaveShape = ID_SMOOTH;
    nWaveAmplitude = WAVE_AMPLITUDE_DEFAULT;
    nWavePeriod = WAVE_PERIOD;

    for (auto _ : state) {
        if (_FXPROCESS(&record) != 1) state.SkipWithError("the run failed");
        benchmark::ClobberMemory();
    }
    // The record is about to go out of scope, so the global must not keep pointing at it.
    lpActiveContext = nullptr;
    // One iteration covers 4096 x 256 = 1048576 pixels; the counter divides the total over all
    // iterations by the elapsed time.
    const double dPixels = static_cast<double>(state.iterations()) * kWidth * kHeight;
    state.counters["Mpixel"] = benchmark::Counter(dPixels / 1e6, benchmark::Counter::kIsRate);
}
// The first argument arrives as range(0), bytes per pixel, and the second as range(1), the
// direction.
BENCHMARK(BM_WaveProcess)
    ->ArgNames({"bpp", "direction"})
    ->Args({1, ID_VERTICAL})
    ->Args({2, ID_VERTICAL})
    ->Args({3, ID_VERTICAL})
    ->Args({1, ID_HORIZONTAL})
    ->Args({2, ID_HORIZONTAL})
    ->Args({3, ID_HORIZONTAL})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
