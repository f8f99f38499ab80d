// fx serve [IMAGE] [--port N]: the plug-ins' panels as a live page, served
// on 127.0.0.1 until Ctrl-C.
#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include <malloc.h>
#include <pthread.h>
#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
#include <thread>

#include "host/cli/command.h"
#include "host/cli/file_options.h"
#include "host/cli/messages.h"
#include "host/run/effect_list.h"
#include "host/web/web_server.h"
#include "host/web/worker_main.h"

namespace fx::cli {
namespace {

namespace fs = std::filesystem;

struct ServeSettings {
    std::string image;
    int port = 8765;
    int idleSeconds = 600;
    std::string limitPixels;
    std::string limitMemory;
    // A session's worker: fx serve started by the server itself.
    int workerFd = -1;
    std::string workerDir;
};

// The page's names for the buttons and sliders that fx apply's options work.
std::vector<web::ControlName> controlNames(const EffectRows& options)
{
    std::vector<web::ControlName> names;
    const auto add = [&](int id, std::string name, std::string_view help) {
        std::erase_if(names, [&](const auto& n) { return n.id == id; });
        names.push_back({id, std::move(name), std::string(help)});
    };
    for (const OptionRow& row : options.rows) {
        if (row.modeButtonId != 0) add(row.modeButtonId, std::string(row.modeButtonName), row.help);
        if (row.isSlider()) add(row.sliderId, run::effectTitle(row.name), row.help);
        for (const OptionChoice& choice : row.choices)
            add(choice.buttonId, fmt::format("{}: {}", run::effectTitle(row.name), choice.value), row.help);
    }
    return names;
}

web::ServerOptions serverOptions(const ServeSettings& settings)
{
    web::ServerOptions options;
    for (const run::KnownEffect& known : run::knownEffects())
        options.effects.push_back({.name = std::string(known.name),
                                   .title = run::effectTitle(known.name),
                                   .plugin = locatePlugin(std::string(known.name)),
                                   .usesSeed = known.options.usesSeed,
                                   .controls = controlNames(known.options)});
    std::error_code ec;
    options.workerProgram = fs::read_symlink("/proc/self/exe", ec);
    if (ec) throw CommandError("cannot find the fx program itself for the session workers");
    if (!settings.image.empty()) {
        const fs::path image = fs::absolute(settings.image, ec);
        if (ec || !fs::is_regular_file(image, ec)) throw CommandError(shown(settings.image) + ": no such file");
        options.image = image;
    }
    if (settings.idleSeconds < 1) throw UsageError("--idle-timeout: give at least 1 second");
    options.idleTimeout = std::chrono::seconds(settings.idleSeconds);
    options.readLimits = readLimits(settings.limitPixels, settings.limitMemory, web::kServeReadLimits);
    return options;
}

// Ctrl-C and SIGTERM stop the server from a thread of their own, so that
// sessions end and their workers go before fx exits.
int serve(const ServeSettings& settings)
{
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Images pass through the server's many threads: with an arena for
    // each, what they free would stay with the process.
    ::mallopt(M_ARENA_MAX, 2);

    web::WebServer server(serverOptions(settings));
    try {
        server.bind(settings.port);
    } catch (const std::runtime_error& e) {
        throw CommandError(e.what());
    }
    out("fx serve: {} (Ctrl-C stops)\n", server.address());
    std::fflush(stdout);

    std::thread stopper([&server, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    server.run();
    // run() also ends without a signal (the socket failed): wake the stopper.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return kExitOk;
}

}  // namespace

void addServeCommand(CLI::App& app, int& exitCode)
{
    auto* cmd = app.add_subcommand("serve", "Every plug-in's panel as a live page in the browser, on 127.0.0.1");
    auto settings = std::make_shared<ServeSettings>();
    cmd->add_option("image", settings->image, "the image the sessions start with (the page can upload others)");
    cmd->add_option("--port", settings->port, "the port on 127.0.0.1 (0: any free one)")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    cmd->add_option("--idle-timeout", settings->idleSeconds, "seconds after which an unused session ends")
        ->capture_default_str();
    addLimitOptions(*cmd, settings->limitPixels, settings->limitMemory, web::kServeReadLimits);
    cmd->add_option("--worker-fd", settings->workerFd)->group("");
    cmd->add_option("--worker-dir", settings->workerDir)->group("");
    cmd->callback([settings, &exitCode] {
        if (settings->workerFd < 0) {
            exitCode = serve(*settings);
            return;
        }
        // A worker ends with its server, and only through it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        std::signal(SIGINT, SIG_IGN);
        exitCode = web::runWorker(settings->workerFd, settings->workerDir,
                                  readLimits(settings->limitPixels, settings->limitMemory, web::kServeReadLimits));
    });
}

}  // namespace fx::cli
