// fx: applies the image-effect plug-ins to image files.
#include <CLI/CLI.hpp>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "host/cli/apply_frames.h"
#include "host/cli/batch_worker.h"
#include "host/cli/command.h"
#include "host/cli/fx_app.h"
#include "host/cli/messages.h"
#include "host/cli/process_title.h"
#include "host/cli/usage.h"
#include "platform/win16/host_api.h"

namespace {

using namespace fx::cli;

// One line, with where to read more.
int usageError(const CLI::App& app, std::string_view message)
{
    errLine("fx: usage: {} (see '{} --help')", message, commandName(app));
    return kExitUsage;
}

// fx ends with the process FX_BATCH_PARENT names (a batch, for its workers):
// when that goes, even killed, fx is asked to stop (SIGTERM cancels a run
// like Ctrl-C, nothing written). Answers false when it is already gone.
bool followBatchParent()
{
    const char* parent = std::getenv(kBatchParentVariable);
    if (parent == nullptr) return true;
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    return std::to_string(::getppid()) == parent;
}

// fx's command line ("fx", "apply", ...), parsed and run.
int run(const std::vector<std::string>& commandLine)
{
    CLI::App app;
    int exitCode = kExitOk;
    defineFx(app, exitCode);

    // A plug-in's message boxes (its help text) are printed; fx apply sends
    // them to stderr instead, its output being the image.
    win16::setMessageBoxHandler([](HWND, std::string_view text, std::string_view caption, UINT) -> INT {
        out("{}\n\n{}\n", caption, text);
        return IDOK;
    });

    // "-[N]", standard input's frame N, is an input and no option.
    std::vector<std::string> args = withStdinFramesAsInputs(commandLine);
    std::vector<char*> given;
    for (auto& arg : args) given.push_back(arg.data());
    given.push_back(nullptr);
    try {
        checkCommandWord(app, static_cast<int>(args.size()), given.data());
        app.parse(static_cast<int>(args.size()), given.data());
    } catch (const CLI::ParseError& e) {
        // --help and --version: CLI11 prints them.
        if (e.get_exit_code() == 0) return app.exit(e) == 0 ? kExitOk : kExitUsage;
        return usageError(app, parseErrorText(app, e));
    } catch (const UsageError& e) {
        return usageError(app, e.what());
    } catch (const std::exception& e) {
        errLine("fx: error: {}", e.what());
        return kExitError;
    }
    return exitCode;
}

// run, with what escapes it said in fx's one style.
int runCaught(const std::vector<std::string>& commandLine)
{
    try {
        return run(commandLine);
    } catch (...) {
        errLine("fx: error: an unexpected failure");
        return kExitError;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    // A closed pipe is a write error to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    if (!followBatchParent()) return kExitCancelled;
    int exitCode = kExitError;
    if (startedAsBatchWorker()) {
        // A batch's worker runs the command lines the batch sends it.
        try {
            ProcessTitle title(argc, argv);
            exitCode = serveBatchJobs(title, runCaught);
        } catch (const std::exception& e) {
            errLine("fx: error: {}", e.what());
        } catch (...) {
            errLine("fx: error: an unexpected failure");
        }
    } else {
        exitCode = runCaught({argv, argv + argc});
    }
    // What was printed must have reached stdout.
    const std::string failure = outputFailure();
    if (!failure.empty()) {
        errLine("fx: error: cannot write to standard output ({})", failure);
        if (exitCode == kExitOk) exitCode = kExitError;
    }
    return exitCode;
}
