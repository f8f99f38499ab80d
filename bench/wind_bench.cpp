// Wind's three methods, each a whole run over a 4096-pixel-wide image in each
// pixel format, through a minimal host: the plug-in's per-pixel path (cache
// reads, streaks, stores) and its per-row host calls.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "effects/wind/wind_ids.h"
#include "effects/wind/wind_methods.h"
#include "effects/wind/wind_settings.h"
#include "framework/plugin/exports.h"
#include "framework/util/random.h"

namespace {

constexpr INT kWidth = 4096;
constexpr INT kRows = 16;
// The handles put into the record; GetPixels tells the images apart by comparing against kSource.
constexpr DWORD kSource = 1, kResult = 2;

// Shared with the callbacks, which receive no pointer to their host. BM_Wind sets the format and
// refills the buffers for each run.
INT nBpp;
std::vector<BYTE> source, result, rowBuffer;
DWORD dwSelected;

// Byte offset in a tightly packed image: at 3 bytes per pixel, (10, 2) is (2 * 4096 + 10) * 3 =
// 24606. With y equal to the row count it gives the size of the whole image.
std::size_t RowOffset(INT x, INT y)
{
    return (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * static_cast<std::size_t>(nBpp);
}

INT Progress(INT, INT, INT)
{
    return 0;
}
DWORD SelectImage(DWORD dwImage)
{
    DWORD dwPrevious = dwSelected;
    dwSelected = dwImage;
    return dwPrevious;
}
// Points straight into the buffer without copying, so the vectors must not be resized while a
// method runs.
BYTE* GetPixels(INT, INT x, INT y, INT)
{
    return (dwSelected == kSource ? source.data() : result.data()) + RowOffset(x, y);
}
// Always stores into the result, so each iteration reads an unchanged source.
INT PutRow(INT x, INT y, INT n, const BYTE* lpPixels, INT)
{
    std::memcpy(result.data() + RowOffset(x, y), lpPixels,
                static_cast<std::size_t>(n) * static_cast<std::size_t>(nBpp));
    return 1;
}

void BM_Wind(benchmark::State& state)
{
    const INT nMethod = static_cast<INT>(state.range(0));
    // Has to come before the buffers are sized, because RowOffset multiplies by it.
    nBpp = static_cast<INT>(state.range(1));
    // Fine detail everywhere: a streak starts at about every other pixel.
    source.resize(RowOffset(0, kRows));
    for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<BYTE>(i * 73 + 5);
    // Clears bit 15 of each little-endian 15-bit pixel, whose high byte sits at the odd index.
    if (nBpp == 2)
        for (std::size_t i = 1; i < source.size(); i += 2) source[i] &= 0x7F;
    result = source;
    rowBuffer.assign(static_cast<std::size_t>(kWidth) * static_cast<std::size_t>(nBpp), 0);

    FxContext record{};
    record.lpfnProgress = Progress;
    record.lpfnSelectImage = SelectImage;
    record.lpfnGetPixels = GetPixels;
    record.lpfnPutRow = PutRow;
    record.dwSourceImage = kSource;
    record.dwResultImage = kResult;
    record.nBytesPerPixel = nBpp;
    record.lpRowBuffer = rowBuffer.data();
    record.rcRegion = {0, 0, kWidth - 1, kRows - 1};
    // Points at a local record, so it is cleared again after the loop.
    lpActiveContext = &record;
    nWindDirection = IDC_DIRECTION_LEFT;
    // A fixed seed makes the random draws repeat from run to run. It is set once, outside the
    // timed loop.
    FxSrand(1);

    // Chosen before timing starts, so the loop calls the method directly and not through
    // _FXPROCESS. Any id other than the first two selects Stagger.
    INT(*lpfnMethod)
    (FxContext*) = nMethod == IDC_METHOD_WIND    ? WindMethodWind
                   : nMethod == IDC_METHOD_BLAST ? WindMethodBlast
                                                 : WindMethodStagger;
    for (auto _ : state) {
        if (lpfnMethod(&record) != 1) state.SkipWithError("the run stopped");
        benchmark::ClobberMemory();
    }
    lpActiveContext = nullptr;
    // Each iteration handles 4096 x 16 = 65536 pixels.
    const double pixels = static_cast<double>(kWidth) * kRows * static_cast<double>(state.iterations());
    state.counters["Mpixel"] = benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsRate);
    state.SetItemsProcessed(state.iterations() * kWidth * kRows);
}
// Every method is paired with every format, nine runs in all.
BENCHMARK(BM_Wind)
    ->ArgNames({"method", "bpp"})
    ->ArgsProduct({{IDC_METHOD_WIND, IDC_METHOD_BLAST, IDC_METHOD_STAGGER}, {1, 2, 3}});

}  // namespace

BENCHMARK_MAIN();
