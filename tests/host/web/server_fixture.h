// An fx serve server running in the test's process on a free port of
// 127.0.0.1, with the real plug-ins and the real fx as its worker program,
// and plain socket exchanges for the requests a client library will not send.
#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/web/web_server.h"
#include "tests/host/cli/fx_runner.h"

namespace fx::web::test {

// The options the tests start from: the four effects of the build, the
// sample image, fx as the worker.
ServerOptions testOptions();

class RunningServer {
public:
    explicit RunningServer(ServerOptions options = testOptions());
    ~RunningServer();
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;

    int port() const { return port_; }
    const std::string& token() const { return server_.token(); }
    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    // A client that sends the server's own Host header.
    httplib::Client client() const;
    // The headers of the page's own requests: Host and token.
    httplib::Headers pageHeaders() const;
    // Whether the server still answers its page.
    bool answers() const;

private:
    WebServer server_;
    int port_;
    std::thread thread_;
};

// fx serve itself on a free port of 127.0.0.1, with `args` after the port.
class ServeProcess {
public:
    explicit ServeProcess(const std::vector<std::string>& args);
    ~ServeProcess();
    ServeProcess(const ServeProcess&) = delete;
    ServeProcess& operator=(const ServeProcess&) = delete;

    int port() const { return port_; }
    pid_t pid() const { return process_->pid(); }
    // Empty when the server never answered its page.
    const std::string& token() const { return token_; }
    httplib::Client client() const;
    httplib::Headers pageHeaders() const;
    // Stops it and answers how it ended.
    fxtest::RunResult stop();

private:
    int port_;
    std::unique_ptr<fxtest::FxProcess> process_;
    std::string token_;
};

// Sends `bytes` on a fresh connection to address:port and reads the answer
// until the server closes or stays silent for a moment. Empty when the
// connection is refused.
std::string exchange(const std::string& address, int port, const std::string& bytes);
// The status code of an HTTP answer's first line; 0 when there is none.
int statusOf(const std::string& answer);

}  // namespace fx::web::test
