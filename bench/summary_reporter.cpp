/*
 * Collects the time of each finished benchmark while the console report prints as usual, then
 * prints a table and target verdicts at the end. ReportRuns fills the timings by name and the
 * order of first appearance; Finalize reads both, so it must come after the last report. Names are
 * split at their slashes to find the probe, memcpy and 24-bit runs that a row is divided by.
 */
#include "bench/summary_reporter.h"

#include <algorithm>
#include <ostream>
#include <vector>

#include <fmt/format.h>

namespace fx::bench {
namespace {

// Factor that turns a time in the run's own unit into seconds, so runs registered in different
// units compare: 250 ms becomes 0.25.
double secondsPer(benchmark::TimeUnit unit)
{
    switch (unit) {
    case benchmark::kNanosecond: return 1e-9;
    case benchmark::kMicrosecond: return 1e-6;
    case benchmark::kMillisecond: return 1e-3;
    default: return 1.0;
    }
}

struct Name {
    std::string effect, setting, format;
};

// Cuts at the first two slashes: "wave/square100/rgb555" gives wave, square100 and rgb555. With
// fewer than two, the format stays empty, which Finalize takes as a sign to skip the row.
Name split(const std::string& name)
{
    const auto a = name.find('/');
    const auto b = name.find('/', a == std::string::npos ? a : a + 1);
    if (a == std::string::npos || b == std::string::npos) return {name, "", ""};
    return {name.substr(0, a), name.substr(a + 1, b - a - 1), name.substr(b + 1)};
}

// The most a 24-bit run may take, in copies of the probe's run.
double targetOf(const std::string& effect)
{
    if (effect == "threshold" || effect == "wind") return 3.0;
    if (effect == "wave") return 6.0;
    if (effect == "stucco") return 15.0;
    // Zero stands for no target; the copy rows end here and get no verdict.
    return 0.0;
}

}  // namespace

void SummaryReporter::ReportRuns(const std::vector<Run>& runs)
{
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        // A failed run leaves no timing, so ratios based on it print as "-".
        if (run.error_occurred) {
            failed_ = true;
            continue;
        }
        // With repetitions only the median counts; without, the one run.
        const bool aggregate = run.run_type == Run::RT_Aggregate;
        if (aggregate && run.aggregate_name != "median") continue;
        if (!aggregate && run.repetitions > 1) continue;
        medians_ = medians_ || aggregate;
        const std::string name = run.run_name.function_name;
        const double unit = secondsPer(run.time_unit);
        // The map sorts by name, so first appearance is kept separately. The test must precede the
        // assignment below, which creates the entry.
        if (timings_.find(name) == timings_.end()) order_.push_back(name);
        timings_[name] = {run.GetAdjustedCPUTime() * unit, run.GetAdjustedRealTime() * unit};
    }
}

void SummaryReporter::Finalize()
{
    ConsoleReporter::Finalize();
    std::ostream& out = GetOutputStream();
    const double megapixels = static_cast<double>(side_) * side_ / 1e6;
    auto find = [&](const std::string& name) -> const Timing* {
        auto it = timings_.find(name);
        return it == timings_.end() ? nullptr : &it->second;
    };

    out << fmt::format("\nSummary, {} x {} ({:.1f} Mpixel), CPU time of one _FXPROCESS{}:\n", side_, side_, megapixels,
                       medians_ ? " (median of the repetitions)" : "");
    out << fmt::format("{:<34}{:>10}{:>10}{:>11}{:>10}{:>11}{:>10}\n", "run", "ms", "wall ms", "Mpixel/s", "x probe",
                       "x memcpy", "x 24-bit");
    struct Verdict {
        std::string what;
        double value, limit;
    };
    std::vector<Verdict> verdicts;
    for (const std::string& name : order_) {
        const Name parts = split(name);
        // Kernels alone and whole runs are not _FXPROCESS times.
        if (parts.format.empty() || parts.effect == "kernel" || parts.effect == "run") continue;
        const Timing& t = timings_.at(name);
        const Timing* probe = find("copy/probe/" + parts.format);
        const Timing* copy = find("copy/memcpy/" + parts.format);
        const Timing* rgb = find(parts.effect + "/" + parts.setting + "/rgb");
        // A base can be absent, for instance when a filter flag left it out. Otherwise 120 ms over
        // a 40 ms base prints 3.00.
        auto times = [&](const Timing* base) {
            return base != nullptr && base->cpuSeconds > 0 ? fmt::format("{:.2f}", t.cpuSeconds / base->cpuSeconds)
                                                           : std::string("-");
        };
        out << fmt::format("{:<34}{:>10.1f}{:>10.1f}{:>11.1f}{:>10}{:>11}{:>10}\n", name, t.cpuSeconds * 1e3,
                           t.realSeconds * 1e3, megapixels / t.cpuSeconds, times(probe), times(copy),
                           parts.format == "rgb" ? std::string("-") : times(rgb));
        const double limit = targetOf(parts.effect);
        if (limit == 0.0) continue;
        // A 24-bit run is held against the probe, the other formats against the same setting's
        // 24-bit run; without that base no verdict is made.
        if (parts.format == "rgb" && probe != nullptr)
            verdicts.push_back({name + " x probe", t.cpuSeconds / probe->cpuSeconds, limit});
        else if (parts.format != "rgb" && rgb != nullptr)
            verdicts.push_back({name + " x 24-bit", t.cpuSeconds / rgb->cpuSeconds, 1.5});
    }
    if (verdicts.empty()) return;
    out << "\nTargets: 24-bit at most 3 x the probe (threshold, wind), 6 x (wave), 15 x (stucco); 15-bit and grey at "
           "most 1.5 x their 24-bit run\n";
    int met = 0;
    for (const Verdict& v : verdicts) {
        // Compared unrounded: 3.004 against 3.0 prints as 3.00 yet is not met. A missed target
        // does not set failed_.
        const bool ok = v.value <= v.limit;
        met += ok ? 1 : 0;
        out << fmt::format("{:<46}{:>8.2f}  (at most {:.1f})  {}\n", v.what, v.value, v.limit, ok ? "met" : "NOT MET");
    }
    out << fmt::format("{} of {} met\n", met, verdicts.size());
}

}  // namespace fx::bench
