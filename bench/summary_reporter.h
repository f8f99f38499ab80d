// The console report of a benchmark run, followed by a summary of the
// effects against the copy bound: Mpixel/s, each run's time as a multiple
// of the probe's copy and of memcpy in the same format, 15-bit and grey
// against 24-bit, and the speed targets.
#pragma once

#include <map>
#include <string>

#include <benchmark/benchmark.h>

namespace fx::bench {

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    explicit SummaryReporter(int side) : side_(side) {}
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;
    // Whether a benchmark stopped with an error (the run is then a failure).
    bool failed() const { return failed_; }

private:
    struct Timing {
        double cpuSeconds;
        double realSeconds;
    };
    int side_;
    bool medians_ = false;
    bool failed_ = false;
    std::map<std::string, Timing> timings_;  // by name: EFFECT/SETTING/FORMAT
    std::vector<std::string> order_;
};

// The kernel benchmarks (one row through Threshold's row procedure, cached
// reads along a row), registered after the whole runs.
void registerKernelBenchmarks();

}  // namespace fx::bench
