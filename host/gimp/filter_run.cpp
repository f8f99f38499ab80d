/*
 * Turns a filter's values, region and pixels into a run request and carries it out on a worker
 * thread, while the calling thread wakes about every 100 ms to report progress. The worker leaves
 * its pixels, stop flag or exception in the caller's locals, which are read after the join.
 * failureMessage puts whatever runFilter throws into words.
 */
#include "host/gimp/filter_run.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "host/core/plugin.h"
#include "host/gimp/plugin_folder.h"
#include "host/run/pixel_layouts.h"

namespace fx::gimp {

std::optional<run::Pixels> runFilter(const FilterRun& filter, const run::Pixels& source,
                                     const std::function<void(double)>& progress,
                                     const std::function<bool()>& cancelled)
{
    run::RunRequest request;
    request.plugin = effectPlugin(filter.effect);
    request.effect = std::string(filter.effect);
    request.settings = settingsOf(filter.effect, filter.values);
    request.region = run::RegionSpec{filter.region.width, filter.region.height, filter.region.x, filter.region.y};
    request.regionText =
        fmt::format("{}x{}+{}+{}", filter.region.width, filter.region.height, filter.region.x, filter.region.y);
    request.seed = filter.values.seed;
    request.sourceName = filter.sourceName;

    // Applying is the run's length: the pixels are read from and written to
    // memory.
    std::atomic<double> fraction{0.0};
    run::RunHooks hooks;
    hooks.progress = [&](run::Phase phase, int done, int total) {
        // With 50 of 200 done this stores 0.25; a total of 0 is skipped, as it cannot be divided
        // by. The worker writes the fraction while the caller reads it, hence the atomic.
        if (phase == run::Phase::Applying && total > 0) fraction = static_cast<double>(done) / total;
    };
    hooks.cancelled = cancelled;

    run::Pixels result;
    bool stopped = false;
    std::exception_ptr failure;
    std::mutex lock;
    std::condition_variable finished;
    bool done = false;
    // libgimp is called from this thread only, the run goes on in another.
    std::thread worker([&] {
        try {
            // An exception that left the thread's function would end the process, so it is caught
            // here and rethrown by the caller.
            stopped = run::runEffect(request, run::viewOf(source), run::PixelSink{&result}, hooks).cancelled;
        } catch (...) {
            failure = std::current_exception();
        }
        // Set under the lock, so the change cannot fall between the waiter's check and its sleep.
        const std::scoped_lock guard(lock);
        done = true;
        finished.notify_one();
    });
    {
        std::unique_lock guard(lock);
        while (!finished.wait_for(guard, std::chrono::milliseconds(100), [&] { return done; }))
            if (progress) progress(fraction);
    }
    worker.join();
    if (failure) std::rethrow_exception(failure);
    if (stopped) return std::nullopt;
    if (progress) progress(1.0);
    return result;
}

std::string failureMessage(std::exception_ptr failure)
{
    // Handlers are tried in order: the types with their own wording have to stand before
    // std::exception.
    try {
        std::rethrow_exception(failure);
    } catch (const run::PanelNotOpened& e) {
        return fmt::format("'{}': the effect could not open its settings panel", e.file);
    } catch (const PluginError& e) {
        return fmt::format("the effect's plug-in cannot be loaded ({})", e.what());
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "the effect failed";
    }
}

}  // namespace fx::gimp
