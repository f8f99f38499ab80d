// fx serve's HTTP server: the page, its files and the API behind it, on
// 127.0.0.1 only. Every request passes the RequestGuard first.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/web/serve_limits.h"

namespace fx::web {

// What the page calls a control of a panel that has no caption of its own
// (a picture button, a slider): the words of fx apply's option for it.
struct ControlName {
    int id = 0;
    std::string name;  // "Shape: square", "Brightness"
    std::string help;  // the option's help
};

struct EffectEntry {
    std::string name;   // "wave"
    std::string title;  // "Wave"
    std::filesystem::path plugin;
    bool usesSeed = false;
    std::vector<ControlName> controls{};
};

struct ServerOptions {
    std::vector<EffectEntry> effects;
    // The program a session's worker runs: fx itself (fx serve --worker-fd).
    std::filesystem::path workerProgram;
    // The image named on the command line; sessions start with it.
    std::optional<std::filesystem::path> image;
    std::size_t maxUploadBytes = std::size_t{32} << 20;
    // What a session's worker reads of an image.
    io::ReadLimits readLimits = kServeReadLimits;
    std::chrono::seconds idleTimeout{600};
    std::size_t maxSessions = 8;
    // A session whose page has not been heard from for this long (the page
    // says it is there every 15 s) has gone, and ends.
    std::chrono::milliseconds goneAfter{90000};
    // At the limit, a new session ends the one unused longest, if that has
    // been unused for this long.
    std::chrono::milliseconds evictAfter{60000};
    // How long a request's head (and a small body) may take to arrive, and
    // an upload's body; how many uploads may arrive at once.
    std::chrono::milliseconds arrivalTimeout{10000};
    std::chrono::milliseconds bodyTimeout{60000};
    std::size_t maxUploadsAtOnce = 8;
};

class WebServer {
public:
    explicit WebServer(ServerOptions options);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    // Binds 127.0.0.1:port (0: any free port) and answers the port. Throws
    // PortInUse (loopback_server.h) when another socket holds the port,
    // std::runtime_error when it cannot be had otherwise.
    int bind(int port);
    // Serves until stop(); call after bind.
    void run();
    // From any thread; run() then returns.
    void stop();

    std::string address() const;  // "http://127.0.0.1:8765/"
    const std::string& token() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace fx::web
