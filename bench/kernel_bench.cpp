// Kernels on their own, without a host: one 4096-pixel row through
// Threshold's row procedure, and cached reads along one row (the per-pixel
// read of Wave, Wind and Stucco's shading), in each pixel format.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench/summary_reporter.h"
#include "effects/threshold/channel_map.h"
#include "effects/threshold/threshold_map_row.h"
#include "framework/pixels/source_cache.h"
#include "framework/plugin/exports.h"

namespace fx::bench {
namespace {

constexpr INT kWidth = 4096;

// 73 is odd, so any 256 consecutive bytes hold each value exactly once; the row starts 5, 78, 151,
// 224, 41.
std::vector<BYTE> patternRow(INT nBpp)
{
    std::vector<BYTE> row(static_cast<std::size_t>(kWidth) * static_cast<std::size_t>(nBpp));
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<BYTE>(i * 73 + 5);
    return row;
}

// Only the row call is timed. The maps are reset, given threshold 50, built one by one and
// composed beforehand, in that order, since each step works on what the previous one left.
void thresholdMapRow(benchmark::State& state)
{
    const INT nBpp = static_cast<INT>(state.range(0));
    const std::vector<BYTE> source = patternRow(nBpp);
    std::vector<BYTE> dest(source.size());
    const BYTE background[3] = {255, 255, 255};
    ResetAllChannelMaps();
    for (INT id : {MAP_ID_RED, MAP_ID_GREEN, MAP_ID_BLUE}) {
        ChannelMap* lpMap = SelectChannelMap(id, 0);
        lpMap->nThreshold = 50;
        BuildChannelMap(lpMap);
    }
    ComposeThresholdMaps();
    for (auto _ : state) {
        ThresholdMapRow(0, 0, kWidth, source.data(), dest.data(), nBpp, background);
        // These two barriers make the compiler treat the written row as observed, so it cannot
        // drop the stores.
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    // Items are pixels, not bytes, so the rates of the three formats compare directly.
    state.SetItemsProcessed(state.iterations() * kWidth);
}

// At namespace scope because the callback below is a plain function pointer and cannot capture the
// row.
std::vector<BYTE> cachedRow;

// There is just one row, so y is ignored. The offset is right only while nCacheBytesPerPixel
// equals the nBpp the row was filled with.
BYTE* CachedRowPixels(INT, INT x, INT, INT)
{
    return cachedRow.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(nCacheBytesPerPixel);
}

void cacheGetRgbHits(benchmark::State& state)
{
    const INT nBpp = static_cast<INT>(state.range(0));
    cachedRow = patternRow(nBpp);
    FxContext record{};
    record.lpfnGetPixels = CachedRowPixels;
    // The record is a local, so the global pointer to it has to be cleared before this function
    // returns.
    lpActiveContext = &record;
    const BYTE background[3] = {255, 255, 255};
    // The bounds are inclusive: columns 0 to 4095 of row 0, exactly what the loop reads.
    SourceCacheInit(nBpp, 0, 0, kWidth - 1, 0, background);
    for (auto _ : state) {
        // Summing the return values and bytes gives every read a use; without it the loop could be
        // optimised away.
        unsigned sum = 0;
        BYTE out[3];
        for (INT x = 0; x < kWidth; ++x) {
            sum += static_cast<unsigned>(Cache_Get_RGB(x, 0, out));
            sum += out[0] + out[1] + out[2];
        }
        benchmark::DoNotOptimize(sum);
    }
    // A miss would mix loading into the figure, so a nonzero count turns the run into an error.
    if (dwCacheMisses != 0) state.SkipWithError("a read missed");
    lpActiveContext = nullptr;
    state.SetItemsProcessed(state.iterations() * kWidth);
}

}  // namespace

void registerKernelBenchmarks()
{
    // Indexed by bytes per pixel, 1 to 3; entry 0 is only a filler. The "kernel" prefix is what
    // makes the summary table leave these runs out.
    const char* names[] = {"", "grey", "rgb555", "rgb"};
    for (int bpp : {3, 2, 1}) {
        benchmark::RegisterBenchmark((std::string("kernel/threshold_map_row/") + names[bpp]).c_str(), thresholdMapRow)
            ->Arg(bpp);
        benchmark::RegisterBenchmark((std::string("kernel/cache_get_rgb_hits/") + names[bpp]).c_str(), cacheGetRgbHits)
            ->Arg(bpp);
    }
}

}  // namespace fx::bench

// The framework's activation code refers to the effect's dialog procedure;
// the kernels never open a panel.
BOOL DlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}
