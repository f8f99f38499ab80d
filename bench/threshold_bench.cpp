// Threshold's per-row kernel over one long row in each pixel format.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "effects/threshold/channel_map.h"
#include "effects/threshold/threshold_map_row.h"
#include "framework/plugin/exports.h"

namespace {

void buildMaps(INT nLevel)
{
    ResetAllChannelMaps();
    for (INT id : {11402, 11403, 11404}) {
        ChannelMap* lpMap = SelectChannelMap(id, 0);
        lpMap->nThreshold = nLevel;
        BuildChannelMap(lpMap);
    }
}

void BM_ThresholdMapRow(benchmark::State& state)
{
    const INT nBpp = static_cast<INT>(state.range(0));
    constexpr INT kWidth = 4096;
    std::vector<BYTE> source(static_cast<std::size_t>(kWidth) * static_cast<std::size_t>(nBpp));
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<BYTE>(i * 73 + 5);
    std::vector<BYTE> dest(source.size());
    const BYTE background[3] = {255, 255, 255};
    buildMaps(50);
    for (auto _ : state) {
        ThresholdMapRow(0, 0, kWidth, source.data(), dest.data(), nBpp, background);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kWidth);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(source.size()));
}
BENCHMARK(BM_ThresholdMapRow)->Arg(1)->Arg(2)->Arg(3);

}  // namespace

// The kernel's library also holds the panel's dialog procedure, which the
// framework's activation code refers to; the benchmark never opens a panel.
BOOL DlgProc(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

BENCHMARK_MAIN();
