// Cache_Get_RGB hits along one 4096-pixel row in each pixel format: the
// per-pixel read that Wave, Wind and Stucco's shading make several times
// per output pixel.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "framework/pixels/source_cache.h"
#include "framework/plugin/exports.h"

namespace {

constexpr INT kWidth = 4096;
std::vector<BYTE> row;

BYTE* GetPixels(INT, INT x, INT, INT)
{
    return row.data() + static_cast<std::size_t>(x) * static_cast<std::size_t>(nCacheBytesPerPixel);
}

void BM_CacheGetRgbHits(benchmark::State& state)
{
    const INT nBpp = static_cast<INT>(state.range(0));
    row.assign(static_cast<std::size_t>(kWidth) * static_cast<std::size_t>(nBpp), 0);
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<BYTE>(i * 73 + 5);
    FxContext record{};
    record.lpfnGetPixels = GetPixels;
    lpActiveContext = &record;
    const BYTE background[3] = {255, 255, 255};
    SourceCacheInit(nBpp, 0, 0, kWidth - 1, 0, background);
    for (auto _ : state) {
        unsigned sum = 0;
        BYTE out[3];
        for (INT x = 0; x < kWidth; ++x) {
            sum += static_cast<unsigned>(Cache_Get_RGB(x, 0, out));
            sum += out[0] + out[1] + out[2];
        }
        benchmark::DoNotOptimize(sum);
    }
    if (dwCacheMisses != 0) state.SkipWithError("a read missed");
    lpActiveContext = nullptr;
    state.SetItemsProcessed(state.iterations() * kWidth);
}
BENCHMARK(BM_CacheGetRgbHits)->Arg(1)->Arg(2)->Arg(3);

}  // namespace

// The framework's activation code refers to the effect's dialog procedure;
// the benchmark never opens a panel.
BOOL DlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

BENCHMARK_MAIN();
