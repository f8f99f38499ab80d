/*
 * Runs one effect over a Python array and returns the result as a new array, turning Python
 * arguments into the text forms the command line uses so that the same parsers check both.
 * Arguments are converted with the GIL held; the run itself goes without it, under one
 * process-wide lock. While it runs, threads record progress in atomics, and the calling thread
 * alone takes the GIL back to look at signals and call the progress callback. Errors met meanwhile
 * are stored and become Python exceptions only once the GIL is held again.
 */
#include "host/python/array_run.h"

#include <sys/random.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

#include <fmt/format.h>

#include "host/core/plugin.h"
#include "host/python/module_paths.h"
#include "host/python/option_data.h"
#include "host/python/pixel_arrays.h"
#include "host/run/effect_lookup.h"
#include "host/run/named_settings.h"
#include "host/run/region_text.h"
#include "host/run/seed_range.h"
#include "host/run/text_case.h"
#include "host/run/whole_number.h"

namespace py = pybind11;
using namespace std::chrono_literals;

namespace fx::python {
namespace {

// The plug-ins keep their settings in module globals, and the process has
// one window world and one run-time library: one run at a time.
std::timed_mutex gRunLock;
// Whether this thread holds gRunLock: its progress callback may not start
// another run.
thread_local bool tRunning = false;

// Made only once gRunLock is held and gone before it is released, also when the run throws, so the
// flag cannot stay set on a thread that no longer runs anything.
struct RunningHere {
    RunningHere() { tRunning = true; }
    ~RunningHere() { tRunning = false; }
    RunningHere(const RunningHere&) = delete;
    RunningHere& operator=(const RunningHere&) = delete;
};

// How often the calling thread looks at Python's signals and tells progress.
constexpr auto kPollInterval = 20ms;

// A whole number (int, numpy's integers), never a bool.
bool isWhole(const py::handle& value)
{
    // Python's bool is a subclass of int and passes the index check, so it is ruled out by name:
    // True is not taken as 1.
    return PyIndex_Check(value.ptr()) != 0 && !py::isinstance<py::bool_>(value);
}

// Goes through a Python int, which has no width: 2**70 arrives as its full digits, and the range
// check sees the real number rather than a wrapped one.
std::string wholeText(const py::handle& value)
{
    return py::str(py::int_(py::reinterpret_borrow<py::object>(value))).cast<std::string>();
}

std::int32_t seedOf(const py::object& seed)
{
    if (seed.is_none()) {
        std::uint16_t drawn = 0;
        // A signal may interrupt the draw before it gives anything; only then is it repeated. The
        // 16 bits drawn give a seed from 0 to 65535.
        while (::getrandom(&drawn, sizeof drawn, 0) < 0 && errno == EINTR) {}
        return drawn;
    }
    if (!isWhole(seed)) throw py::type_error("seed takes a whole number (or None)");
    const auto text = wholeText(seed);
    if (const auto problem = wholeProblem(text, 0, run::kMostSeed); !problem.empty())
        throw py::value_error(fmt::format("--seed: {} (the effects take 16 bits of it)", problem));
    // The conversion relies on the check above having refused what is out of range.
    return std::stoi(text);
}

// An option's value as the command line would give it.
std::string valueText(const std::string& keyword, const py::handle& value)
{
    if (py::isinstance<py::str>(value)) return value.cast<std::string>();
    if (isWhole(value)) return wholeText(value);
    throw py::type_error(fmt::format("{} takes a whole number or a word, not {}", keyword,
                                     py::str(py::type::handle_of(value).attr("__name__")).cast<std::string>()));
}

// region=(x, y, width, height) as --region's WxH+X+Y.
std::string regionText(const py::object& region)
{
    if (py::isinstance<py::str>(region)) return region.cast<std::string>();
    const auto bad = [] { return py::type_error("region takes (x, y, width, height) or 'WxH+X+Y'"); };
    if (!py::isinstance<py::tuple>(region) && !py::isinstance<py::list>(region)) throw bad();
    const auto items = py::reinterpret_borrow<py::sequence>(region);
    if (items.size() != 4) throw bad();
    std::string v[4];
    for (std::size_t i = 0; i < 4; ++i) {
        if (!isWhole(items[i])) throw bad();
        v[i] = wholeText(items[i]);
    }
    // A negative offset brings its own sign, others need a plus: (10, -20, 300, 200) becomes
    // "300x200+10-20", the size first although the tuple starts with the position.
    const auto offset = [](const std::string& text) { return text.starts_with('-') ? text : "+" + text; };
    return fmt::format("{}x{}{}{}", v[2], v[3], offset(v[0]), offset(v[1]));
}

// Needs the GIL, as it sets Python's error indicator before throwing.
[[noreturn]] void raise(const py::object& type, const std::string& message)
{
    PyErr_SetString(type.ptr(), message.c_str());
    throw py::error_already_set();
}

// Settles all that can be refused from the arguments before the run lock is taken, so a bad option
// or region fails without waiting for another thread's run.
run::RunRequest requestFor(const ArrayCall& call, const py::object& error)
{
    run::RunRequest request;
    try {
        request.plugin = run::locateEffect(call.effect, ownPluginFolder());
    } catch (const run::EffectNotFound& e) {
        // A known effect that cannot be located raises the module's own error; an unknown name is
        // a bad argument, hence ValueError.
        if (e.known) raise(error, e.what());
        throw py::value_error(e.what());
    }
    request.effect = lowerCase(call.effect);
    run::NamedValues given;
    for (const auto& [key, value] : call.options) {
        const auto keyword = key.cast<std::string>();
        given[optionOf(keyword)] = valueText(keyword, value);
    }
    try {
        request.settings.named = run::namedSettings(request.effect, given);
        if (!call.region.is_none()) {
            request.regionText = regionText(call.region);
            request.region = run::parseRegion(request.regionText);
        }
    } catch (const run::SettingRefused& e) {
        throw py::value_error(e.what());
    }
    request.seed = seedOf(call.seed);
    request.sourceName = "the array";
    return request;
}

// The run's progress as one count over its phases (each counted as the
// image's rows) and its cancel, both seen by Python on the calling thread:
// the run's other threads only record.
class PythonHooks {
public:
    // At least one row, so the total told to Python is never 0.
    PythonHooks(const py::object& progress, int height)
        : progress_(progress), rows_(std::max(height, 1)), caller_(std::this_thread::get_id())
    {
    }
    ~PythonHooks()
    {
        // Still set only when the stored error was never raised, as when another exception leaves
        // applyToArray first; the references are then dropped here, which needs the GIL.
        if (pending_.type != nullptr) {
            py::gil_scoped_acquire gil;
            Py_XDECREF(pending_.type);
            Py_XDECREF(pending_.value);
            Py_XDECREF(pending_.trace);
        }
    }
    PythonHooks(const PythonHooks&) = delete;
    PythonHooks& operator=(const PythonHooks&) = delete;

    run::RunHooks hooks()
    {
        run::RunHooks hooks;
        hooks.progress = [this](run::Phase phase, int done, int total) {
            // Scales each phase to the image's rows: 50 of 80 steps with 200 rows counts as 125.
            // The product is taken in 64 bits, since two large ints could overflow.
            done_[static_cast<int>(phase)] = static_cast<int>(static_cast<std::int64_t>(done) * rows_ / total);
        };
        hooks.cancelled = [this] {
            // Any thread of the run may ask, but only the caller polls; the others just read the
            // flag, so lastPoll_ and told_ need no lock.
            if (std::this_thread::get_id() == caller_) poll();
            return stopped_.load();
        };
        return hooks;
    }

    // Python's signals and progress, at most every kPollInterval; only on
    // the calling thread, with the GIL released.
    void poll()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastPoll_ < kPollInterval || stopped_) return;
        lastPoll_ = now;
        py::gil_scoped_acquire gil;
        // A signal handler that raises, as Ctrl-C's does, ends the poll here: the callback must
        // not be called with an error already set.
        if (PyErr_CheckSignals() != 0) return keepError();
        tell(false);
    }

    bool stopped() const { return stopped_; }

    // The last count, once the run has ended; with the GIL held.
    void finish()
    {
        if (!stopped_) tell(true);
    }

    // Raises what stopped the run (Ctrl-C, the progress callback's error);
    // with the GIL held.
    void raisePending()
    {
        if (pending_.type == nullptr) return;
        // Restoring hands the three references back to Python, so they are cleared without being
        // released; the destructor would otherwise drop them a second time.
        PyErr_Restore(pending_.type, pending_.value, pending_.trace);
        pending_ = {};
        throw py::error_already_set();
    }

private:
    int done() const { return done_[0] + done_[1] + done_[2]; }

    // With the GIL held.
    void tell(bool last)
    {
        if (progress_.is_none()) return;
        const int total = 3 * rows_;
        const int count = last ? total : done();
        // A count already told is not repeated; told_ starts at -1 so that 0 is told once.
        if (count == told_) return;
        told_ = count;
        PyObject* answer = PyObject_CallFunction(progress_.ptr(), "ii", count, total);
        if (answer == nullptr) return keepError();
        const int stop = PyObject_IsTrue(answer);
        Py_DECREF(answer);
        if (stop < 0) return keepError();
        // A true answer to the last count is ignored: the result is complete, and nothing is left
        // to cancel.
        if (stop != 0 && !last) stopped_ = true;
    }

    void keepError()
    {
        // Fetching takes ownership and clears Python's indicator, so the run can wind down without
        // the GIL and the error is raised afterwards.
        PyErr_Fetch(&pending_.type, &pending_.value, &pending_.trace);
        stopped_ = true;
    }

    py::object progress_;
    int rows_;
    std::thread::id caller_;
    std::atomic<int> done_[3]{0, 0, 0};
    std::atomic<bool> stopped_{false};
    std::chrono::steady_clock::time_point lastPoll_{};
    int told_ = -1;
    struct {
        PyObject* type = nullptr;
        PyObject* value = nullptr;
        PyObject* trace = nullptr;
    } pending_;
};

}  // namespace

py::array applyToArray(const ArrayCall& call, const ModuleErrors& errors)
{
    // Checked before the lock is tried: the mutex is not recursive, and a nested call would wait
    // for its own thread.
    if (tRunning) throw std::runtime_error("fx.apply cannot run from within a run's progress callback");
    if (!call.progress.is_none() && PyCallable_Check(call.progress.ptr()) == 0)
        throw py::type_error("progress takes a callable, progress(done, total), or None");
    const ArrayPixels pixels(call.image);
    const run::RunRequest request = requestFor(call, errors.error);
    PythonHooks hooks(call.progress, pixels.view().height);
    run::Pixels result;
    // Stays true when a signal stops the wait before the lock is obtained, as no run then sets it.
    bool cancelled = true;
    std::optional<run::SettingRefused> refused;
    std::optional<run::RunError> failed;
    {
        // Declared before the lock, so on leaving the lock is released first and the GIL taken
        // back after: no thread waits here for the GIL while still holding up other runs.
        py::gil_scoped_release released;
        // Waiting for another thread's run still answers Ctrl-C.
        std::unique_lock lock(gRunLock, std::defer_lock);
        while (!hooks.stopped() && !lock.try_lock_for(kPollInterval)) hooks.poll();
        try {
            if (lock.owns_lock()) {
                const RunningHere running;
                cancelled = run::runEffect(request, pixels.view(), run::PixelSink{&result}, hooks.hooks()).cancelled;
            }
        } catch (const run::SettingRefused& e) {
            refused = e;
        } catch (const run::RunError& e) {
            failed = e;
        } catch (const PluginError& e) {
            failed = run::RunError(e.what());
        }
    }
    // Comes before the cancelled check: a stored error also stops the run, and the caller should
    // get that KeyboardInterrupt or callback error, not the general cancellation.
    hooks.raisePending();
    if (refused) throw py::value_error(refused->what());
    if (failed) raise(errors.error, failed->what());
    if (cancelled) raise(errors.cancelled, "the run was cancelled (its progress callback answered true)");
    hooks.finish();
    // The last progress call may itself have failed; its error is raised in place of the result.
    hooks.raisePending();
    return resultArray(std::move(result), pixels.shape());
}

}  // namespace fx::python
