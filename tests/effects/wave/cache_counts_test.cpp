// The source cache's statistics after whole Wave runs, linked from
// fx_effect_wave against the recording host: one call a result pixel, and a
// miss wherever a read leaves the row the cache holds, as the wave's offsets
// (written out in wave_tables.h) place the reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "effects/wave/wave_ids.h"
#include "effects/wave/wave_settings.h"
#include "framework/pixels/source_cache.h"
#include "framework/plugin/exports.h"
#include "tests/effects/wave/wave_tables.h"
#include "tests/host/core/recording_host.h"

namespace fx::testing {
namespace {

using Offsets = std::array<INT, 50>;
constexpr Offsets kFlat{};

// The misses of a run whose column at phase p reads offsets[p] rows away,
// clamped to the region: the cache holds the top row at the start, and a
// read of any other row than the one it holds fetches that row.
DWORD missesOf(const Region& r, const Offsets& offsets)
{
    DWORD misses = 0;
    int held = r.top;
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) {
            const int sy = std::clamp(y + offsets[static_cast<std::size_t>((x - r.left) % 50)], r.top, r.bottom);
            if (sy != held) ++misses;
            held = sy;
        }
    return misses;
}

TEST(WaveCacheCountsTest, OneCallAResultPixelAndAMissWhereverAReadChangesRow)
{
    struct Case {
        const char* what;
        INT direction, shape, amplitude;
        const Offsets& columnOffsets;  // the rows each column phase reads away (flat when rows move sideways)
    };
    const Case cases[] = {
        // Rows moved sideways: every read of a row lies on that row.
        {"vertical smooth 50", ID_VERTICAL, ID_SMOOTH, 50, kFlat},
        {"vertical square 100", ID_VERTICAL, ID_SQUARE, 100, kFlat},
        // Columns moved up and down: reads hop between rows along a row.
        {"horizontal smooth 50", ID_HORIZONTAL, ID_SMOOTH, 50, wave_test::kSmooth50},
        {"horizontal square 7", ID_HORIZONTAL, ID_SQUARE, 7, wave_test::kSquare7},
        {"horizontal triangular 50", ID_HORIZONTAL, ID_TRIANGULAR, 50, wave_test::kTriangular50},
        // Half of 1 is 0: the columns stay put.
        {"horizontal square 1", ID_HORIZONTAL, ID_SQUARE, 1, kFlat},
    };
    const Region regions[] = {{3, 4, 62, 33}, {0, 0, 69, 39}, {5, 7, 5, 20}, {2, 9, 40, 9}};
    for (PixelFormat format : {PixelFormat::Grey, PixelFormat::Rgb555, PixelFormat::Rgb})
        for (const Case& c : cases)
            for (const Region& r : regions) {
                SCOPED_TRACE(::testing::Message() << c.what << ", format " << static_cast<int>(format) << ", region "
                                                  << r.left << "," << r.top << "," << r.right << "," << r.bottom);
                // The counts do not depend on the pixels.
                RecordingHost host(Image(70, 40, format));
                FxContext record = host.startRecord(0, r);
                lpActiveContext = &record;
                idWaveDirection = c.direction;
                idWaveShape = c.shape;
                nWaveAmplitude = c.amplitude;
                nWavePeriod = WAVE_PERIOD;
                const INT result = _FXPROCESS(&record);
                lpActiveContext = nullptr;
                ASSERT_EQ(result, 1);
                EXPECT_EQ(dwCacheCalls, static_cast<DWORD>(r.width() * r.height()));
                const DWORD misses = missesOf(r, c.columnOffsets);
                EXPECT_EQ(dwCacheMisses, misses);
                // Each miss asked the host once, after the top row's fetch.
                const auto fetches =
                    std::count_if(host.calls().begin(), host.calls().end(),
                                  [](const ServiceCall& call) { return call.kind == ServiceCall::Kind::GetPixels; });
                EXPECT_EQ(fetches, static_cast<long>(misses) + 1);
            }
}

}  // namespace
}  // namespace fx::testing
