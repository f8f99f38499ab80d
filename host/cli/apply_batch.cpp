#include "host/cli/apply_batch.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "host/cli/apply_progress.h"
#include "host/cli/apply_run.h"
#include "host/cli/apply_seed.h"
#include "host/cli/batch_pool.h"
#include "host/cli/batch_report.h"
#include "host/cli/command.h"
#include "host/cli/messages.h"
#include "host/cli/process_title.h"
#include "host/io/atomic_output.h"

namespace fx::cli {
namespace {

// The image library's threads for each of `workers` processes: the cores
// shared among them (a worker's pipeline already runs beside its plug-in),
// at most the 4 a single run takes. VIPS_CONCURRENCY, when set, wins.
std::vector<std::string> libraryThreadsSetting(std::size_t workers)
{
    if (std::getenv("VIPS_CONCURRENCY") != nullptr) return {};
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return {
        fmt::format("VIPS_CONCURRENCY={}", std::clamp<std::size_t>(cores / std::max<std::size_t>(workers, 1), 1, 4))};
}

// A worker's job: `fx apply options... --output=OUTPUT -- EFFECT INPUT`,
// options first and the positionals after "--", so that no file name is
// taken for an option.
std::vector<std::string> jobArgs(const ApplySettings& settings, const std::filesystem::path& input,
                                 const std::filesystem::path& output, std::int32_t seed)
{
    std::vector<std::string> args{"apply"};
    const auto options = workerOptions(settings, seed);
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"--output=" + output.string(), "--", settings.effect, input.string()});
    return args;
}

// The room the longest job takes in a worker's command line.
std::size_t longestJob(const ApplySettings& settings, const std::vector<std::filesystem::path>& inputs,
                       const std::vector<std::filesystem::path>& outputs)
{
    std::size_t input = 0;
    std::size_t output = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        input = std::max(input, inputs[i].native().size());
        output = std::max(output, outputs[i].native().size());
    }
    return titleBytes(jobArgs(settings, {}, {}, kMostSeed)) + input + output;
}

// The lines of a worker's stderr that start with `prefix`, without it.
std::vector<std::string> linesStartingWith(const std::string& text, std::string_view prefix)
{
    std::vector<std::string> found;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        if (line.starts_with(prefix)) found.emplace_back(line.substr(prefix.size()));
        start = end + 1;
    }
    return found;
}

// What a failed job's run said: its last "fx: error:" or "fx: usage:" line
// without the prefix, else its exit status; "" when it was cancelled.
std::string failureText(const std::string& errText, int status)
{
    if (WIFEXITED(status) && (WEXITSTATUS(status) == 128 + SIGINT || WEXITSTATUS(status) == 128 + SIGTERM ||
                              WEXITSTATUS(status) == 128 + SIGHUP))
        return {};
    std::string message;
    for (std::string_view prefix : {"fx: error: ", "fx: usage: "}) {
        const auto lines = linesStartingWith(errText, prefix);
        if (!lines.empty()) message = lines.back();
    }
    if (!message.empty()) return message;
    if (WIFSIGNALED(status)) return fmt::format("the worker was killed by signal {}", WTERMSIG(status));
    return fmt::format("the worker exited with status {}", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
}

// A failure as a line of the one style, the input named first.
std::string failureLine(const std::filesystem::path& input, const std::string& message)
{
    const std::string named = fmt::format("'{}': ", shown(input));
    return message.starts_with(named) ? fmt::format("fx: error: {}", message)
                                      : fmt::format("fx: error: {}{}", named, message);
}

// The output folder, made when missing, checked before any worker starts.
void prepareOutDir(const std::filesystem::path& outDir)
{
    std::error_code ec;
    auto status = std::filesystem::status(outDir, ec);
    if (!std::filesystem::exists(status)) {
        std::filesystem::create_directories(outDir, ec);
        if (ec)
            throw CommandError(fmt::format("'{}': cannot create the output folder ({})", shown(outDir), ec.message()));
        status = std::filesystem::status(outDir, ec);
    }
    if (!std::filesystem::is_directory(status))
        throw CommandError(fmt::format("'{}': the output folder is not a folder", shown(outDir)));
    if (::access(outDir.c_str(), W_OK | X_OK) != 0)
        throw CommandError(
            fmt::format("'{}': the output folder is not writable ({})", shown(outDir), std::strerror(errno)));
}

// Two inputs that would write the same output are refused before any runs.
void checkOutputsDiffer(const std::vector<std::filesystem::path>& inputs,
                        const std::vector<std::filesystem::path>& outputs)
{
    std::map<std::filesystem::path, std::size_t> byOutput;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (inputs[i].filename().empty()) throw UsageError(fmt::format("'{}' names no file", shown(inputs[i])));
        auto [at, fresh] = byOutput.emplace(outputs[i], i);
        if (!fresh)
            throw UsageError(fmt::format("'{}' and '{}' would both be written to '{}'", shown(inputs[at->second]),
                                         shown(inputs[i]), shown(outputs[i])));
    }
}

}  // namespace

std::vector<std::string> workerOptions(const ApplySettings& settings, std::int32_t seed)
{
    // NAME=VALUE throughout, so that no value is taken for an option.
    std::vector<std::string> options{fmt::format("--format={}", io::formatWord(settings.format))};
    if (settings.region) options.push_back("--region=" + settings.regionText);
    // Only a plug-in given as a file takes a background.
    if (namesAFile(settings.effect))
        options.push_back(fmt::format("--background={},{},{}", settings.background[0], settings.background[1],
                                      settings.background[2]));
    options.push_back(fmt::format("--seed={}", seed));
    if (settings.strip) options.emplace_back("--strip");
    for (const auto& named : settings.named) options.push_back(fmt::format("--{}={}", named.option->name, named.value));
    for (const auto& action : settings.actions) {
        if (action.kind == PanelAction::Kind::Click)
            options.push_back(fmt::format("--click={}", action.id));
        else
            options.push_back(fmt::format("--slider={}={}", action.id, action.value));
    }
    const auto files = fileWorkerOptions(settings.files);
    options.insert(options.end(), files.begin(), files.end());
    // Its warnings are passed on; nothing else it may say reaches the user.
    if (settings.quiet) options.emplace_back("--quiet");
    return options;
}

int runBatch(const ApplySettings& settings, const std::vector<std::filesystem::path>& inputs,
             const std::filesystem::path& outDir, unsigned jobs, const BatchSettings& batch)
{
    // Installed before any worker exists, so none is left behind by Ctrl-C.
    InterruptGuard interrupt;
    std::vector<std::filesystem::path> outputs;
    for (const auto& input : inputs) outputs.push_back(batchOutput(input, outDir, batch));
    checkOutputsDiffer(inputs, outputs);

    // Bad settings are refused once, here, rather than by every worker.
    for (const auto& output : outputs) checkOutputSettings(settings.files, output);
    checkSettingsAhead(settings);
    prepareOutDir(outDir);

    const bool showProgress = !settings.quiet && (settings.progress || ::isatty(STDERR_FILENO) != 0);
    BatchReport report(inputs.size(), effectKey(settings.effect), showProgress);
    std::vector<std::string> seedLines(inputs.size());  // said with each image's lines; empty when not told
    std::size_t next = 0;
    bool forwarded = false;
    std::vector<std::size_t> cancelledRunning;  // by the signal, while running
    const std::size_t limit = std::min<std::size_t>(jobs == 0 ? 1 : jobs, inputs.size());
    BatchPool pool(limit, libraryThreadsSetting(limit), longestJob(settings, inputs, outputs));

    while (next < inputs.size() || !pool.empty()) {
        if (InterruptGuard::interrupted() && !forwarded) {
            // Workers share the terminal's Ctrl-C; a signal sent to fx alone
            // is passed on.
            pool.signalBusy(InterruptGuard::signal());
            forwarded = true;
        }
        while (!InterruptGuard::interrupted() && next < inputs.size() && pool.canStart()) {
            const std::size_t index = next++;
            std::error_code ec;
            // Outputs are only ever put in place whole: one that is there is complete.
            if (batch.noClobber && std::filesystem::exists(outputs[index], ec)) {
                report.done(index,
                            fmt::format("skipped {} -> {} (it exists)\n", shown(inputs[index]), shown(outputs[index])),
                            {}, false);
                continue;
            }
            // Each image draws its own seed unless --seed gives one to all.
            const std::int32_t seed = chooseSeed(settings);
            if (tellsSeed(settings)) seedLines[index] = batchSeedLine(seed, inputs[index]);
            pool.start(index, jobArgs(settings, inputs[index], outputs[index], seed));
        }
        // Nothing left to start, or Ctrl-C: the free workers may go.
        if (next == inputs.size() || InterruptGuard::interrupted()) pool.retireFree();
        if (pool.empty()) break;

        for (auto& end : pool.wait(200)) {
            const std::size_t index = end.job;
            const int status = end.status;
            std::vector<std::string> err;
            if (!seedLines[index].empty()) err.push_back(seedLines[index]);
            for (const auto& warning : linesStartingWith(end.errText, "fx: warning: "))
                err.push_back("fx: warning: " + warning);
            // A worker killed outright could not remove its temporary.
            if (WIFSIGNALED(status)) io::removeStaleTemporaries(outputs[index]);
            if (WIFEXITED(status) && WEXITSTATUS(status) == kExitOk) {
                report.done(index, fmt::format("ok {} -> {}\n", shown(inputs[index]), shown(outputs[index])),
                            std::move(err), false);
            } else {
                // Killed by the very signal passed on to it: cancelled too.
                const bool killedByCancel =
                    forwarded && WIFSIGNALED(status) && WTERMSIG(status) == InterruptGuard::signal();
                const std::string why = killedByCancel ? std::string() : failureText(end.errText, status);
                if (!why.empty()) err.push_back(failureLine(inputs[index], why));
                if (why.empty()) cancelledRunning.push_back(index);
                report.done(index, {}, std::move(err), !why.empty());
            }
        }
    }

    if (InterruptGuard::interrupted()) {
        report.abandon();
        if (!settings.quiet) {
            std::sort(cancelledRunning.begin(), cancelledRunning.end());
            for (const std::size_t index : cancelledRunning)
                errLine("fx: cancelled '{}' while it ran, nothing written", shown(inputs[index]));
            errLine("fx: cancelled; {} of {} images were not started", inputs.size() - next, inputs.size());
        }
        return InterruptGuard::exitCode();
    }
    report.finish();
    if (report.failures() > 0) {
        errLine("fx: error: {} of {} images failed", report.failures(), inputs.size());
        return kExitError;
    }
    return kExitOk;
}

}  // namespace fx::cli
