// Every effect at its defaults and at a heavier setting, in each pixel
// format, on a photograph-like image (4096 x 4096 unless --side says
// otherwise), run through the real host core and the real loaded plug-in:
// one activation per benchmark, its panel initialised once and worked as a
// person would, then _FXPROCESS timed. Beside them, in the same run, the copy
// bound of the host protocol (the probe plug-in's identity row transform
// through the same host) and a plain memcpy of the image. A summary after the
// run gives Mpixel/s and each effect's time as a multiple of the copy bound.
//
//   effects_bench [--side=N] [--sample=FILE] [benchmark flags]
//   effects_bench --write-ppm=FILE [--side=N] [--sample=FILE]   the image only
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "bench/bench_image.h"
#include "bench/summary_reporter.h"
#include "effects/stucco/stucco_ids.h"
#include "effects/threshold/threshold_ids.h"
#include "effects/wave/wave_ids.h"
#include "effects/wind/wind_ids.h"
#include "host/core/effect_session.h"
#include "host/run/effect_run.h"
#include "host/tslrun/panel_api.h"
#include "platform/win16/host_api.h"

namespace fx::bench {
namespace {

struct Options {
    int side = 4096;
    std::filesystem::path sample = FX_BENCH_SAMPLE;
    std::filesystem::path writePpm;
};
Options options;

// One step of working the panel: a click on a button, a mode button (a
// disabled one that is checked already is left alone: Threshold's Lock on a
// grey image) or a drag of a slider.
struct PanelStep {
    enum class Kind { Click, Mode, Drag } kind;
    int id;
    int value = 0;
};
PanelStep click(int id)
{
    return {PanelStep::Kind::Click, id};
}
PanelStep mode(int id)
{
    return {PanelStep::Kind::Mode, id};
}
PanelStep drag(int id, int value)
{
    return {PanelStep::Kind::Drag, id, value};
}

struct Setting {
    const char* effect;
    const char* name;
    std::vector<PanelStep> steps;
    bool colourOnly = false;  // the panel refuses it for a grey image
};

const std::vector<Setting>& settings()
{
    static const std::vector<Setting> kSettings = {
        {"threshold", "default", {}},
        {"threshold", "level50", {mode(IDC_LOCK), drag(IDC_SLIDER_RED_CYAN, 50)}},
        {"threshold",
         "unlocked",
         {click(IDC_UNLOCK), drag(IDC_SLIDER_RED_CYAN, 30), drag(IDC_SLIDER_GREEN_MAGENTA, 50),
          drag(IDC_SLIDER_BLUE_YELLOW, 70)},
         true},
        {"wave", "default", {}},
        {"wave", "square100", {click(ID_SQUARE), drag(ID_AMPLITUDE, 100)}},
        {"wave", "horizontal", {click(ID_HORIZONTAL)}},
        {"stucco", "default", {}},
        {"stucco", "depth10spacing4", {drag(ID_CRACK_DEPTH, 10), drag(ID_CRACK_SPACING, 4)}},
        {"wind", "wind", {}},
        {"wind", "blast", {click(IDC_METHOD_BLAST)}},
        {"wind", "stagger", {click(IDC_METHOD_STAGGER)}},
    };
    return kSettings;
}

constexpr PixelFormat kFormats[] = {PixelFormat::Rgb, PixelFormat::Rgb555, PixelFormat::Grey};

// The photograph in each format, made once.
const Image& picture(PixelFormat format)
{
    static std::map<PixelFormat, Image> pictures;
    auto found = pictures.find(format);
    if (found != pictures.end()) return found->second;
    if (format == PixelFormat::Rgb) return pictures[format] = photograph(options.sample, options.side);
    return pictures[format] = inFormat(picture(PixelFormat::Rgb), format);
}

double pixels()
{
    return static_cast<double>(options.side) * options.side;
}

void countPixels(benchmark::State& state)
{
    state.counters["Mpixel/s"] = benchmark::Counter(pixels() / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

bool workPanel(HWND panel, const std::vector<PanelStep>& steps, std::string& failure)
{
    for (const PanelStep& step : steps) {
        HWND control = GetDlgItem(panel, step.id);
        if (control != 0 && step.kind == PanelStep::Kind::Mode && !IsWindowEnabled(control) &&
            tsl::buttonChecked(control).value_or(false))
            continue;
        const bool done = control != 0 && (step.kind == PanelStep::Kind::Drag
                                               ? tsl::dragSlider(control, static_cast<int16_t>(step.value))
                                               : tsl::clickButton(control));
        if (!done) {
            failure = fmt::format("the panel refuses control {}", step.id);
            return false;
        }
    }
    return true;
}

// One activation of `plugin` over the picture: the panel worked, then every
// iteration one _FXPROCESS over the whole image.
void runPlugin(benchmark::State& state, const std::filesystem::path& plugin, PixelFormat format,
               const std::vector<PanelStep>& steps)
{
    // The effects that draw random numbers seed from the clock when their
    // panel opens: fixed, so every run draws the same.
    win16::fixClock(1);
    std::optional<EffectSession> session;
    try {
        session.emplace(plugin, picture(format));
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return;
    }
    std::string failure;
    if (!workPanel(session->panel(), steps, failure)) {
        state.SkipWithError(failure.c_str());
        return;
    }
    for (auto _ : state) {
        if (session->process() != 1) {
            state.SkipWithError("_FXPROCESS did not finish the image");
            break;
        }
        benchmark::ClobberMemory();
    }
    countPixels(state);
}

void memcpyImage(benchmark::State& state, PixelFormat format)
{
    const Image& source = picture(format);
    Image target(source.width(), source.height(), format);
    std::memset(target.bytes().data(), 1, target.bytes().size());
    for (auto _ : state) {
        std::memcpy(target.bytes().data(), source.bytes().data(), source.bytes().size());
        benchmark::ClobberMemory();
    }
    countPixels(state);
}

// A whole run as the front ends make it, through the run component: the
// picture as RGB pixels in memory into pixels in memory, at the effect's
// defaults (wall time: the run has threads of its own).
void runWhole(benchmark::State& state, const std::string& effect, const std::filesystem::path& plugin)
{
    const Image& rgb = picture(PixelFormat::Rgb);
    const run::PixelView view{rgb.width(), rgb.height(), rgb.stride(), run::PixelLayout::Rgb, rgb.bytes()};
    run::RunRequest request;
    request.plugin = plugin;
    request.effect = effect;
    request.seed = 1;
    request.sourceName = "the picture";
    run::Pixels result;
    for (auto _ : state) {
        try {
            run::runEffect(request, view, run::PixelSink{&result});
        } catch (const std::exception& e) {
            state.SkipWithError(e.what());
            break;
        }
        benchmark::ClobberMemory();
    }
    countPixels(state);
}

const char* formatName(PixelFormat format)
{
    return format == PixelFormat::Rgb ? "rgb" : format == PixelFormat::Rgb555 ? "rgb555" : "grey";
}

void registerAll()
{
    const std::filesystem::path pluginFolder = FX_BENCH_PLUGIN_DIR;
    for (PixelFormat format : kFormats) {
        benchmark::RegisterBenchmark(
            fmt::format("copy/probe/{}", formatName(format)).c_str(),
            [format](benchmark::State& state) { runPlugin(state, FX_BENCH_PROBE_PLUGIN, format, {}); })
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(fmt::format("copy/memcpy/{}", formatName(format)).c_str(),
                                     [format](benchmark::State& state) { memcpyImage(state, format); })
            ->Unit(benchmark::kMillisecond);
    }
    for (const Setting& setting : settings())
        for (PixelFormat format : kFormats) {
            if (setting.colourOnly && format == PixelFormat::Grey) continue;
            const std::filesystem::path plugin = pluginFolder / (std::string(setting.effect) + ".so");
            benchmark::RegisterBenchmark(
                fmt::format("{}/{}/{}", setting.effect, setting.name, formatName(format)).c_str(),
                [plugin, format, &setting](benchmark::State& state) {
                    runPlugin(state, plugin, format, setting.steps);
                })
                ->Unit(benchmark::kMillisecond);
        }
    for (const char* effect : {"threshold", "wave", "stucco", "wind"}) {
        const std::filesystem::path plugin = pluginFolder / (std::string(effect) + ".so");
        benchmark::RegisterBenchmark(
            fmt::format("run/{}/pixels", effect).c_str(),
            [plugin, effect](benchmark::State& state) { runWhole(state, effect, plugin); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

// Takes this binary's own flags out of argv; false on a malformed one.
bool parseOwnFlags(int& argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* flag) -> std::optional<std::string> {
            const std::string prefix = std::string(flag) + "=";
            if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
            return std::nullopt;
        };
        if (auto side = value("--side")) {
            options.side = std::atoi(side->c_str());
            if (options.side < 3 || options.side > 32767) return false;
        } else if (auto sample = value("--sample")) {
            options.sample = *sample;
        } else if (auto ppm = value("--write-ppm")) {
            options.writePpm = *ppm;
        } else {
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    return true;
}

}  // namespace
}  // namespace fx::bench

int main(int argc, char** argv)
{
    using namespace fx::bench;
    if (!parseOwnFlags(argc, argv)) {
        std::cerr << "effects_bench: --side takes 3 to 32767\n";
        return 2;
    }
    try {
        if (!options.writePpm.empty()) {
            writePpm(picture(fx::PixelFormat::Rgb), options.writePpm);
            return 0;
        }
        picture(fx::PixelFormat::Rgb);
    } catch (const std::exception& e) {
        std::cerr << "effects_bench: " << e.what() << "\n";
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    registerAll();
    registerKernelBenchmarks();
    SummaryReporter reporter(options.side);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.failed() ? 1 : 0;
}
