/*
 * Runs the web server for tests in two ways, on a thread of the test process or as a separate
 * serve process, and talks to it through HTTP clients or a raw socket. Both constructors return
 * only after polling the page, so a test can send requests at once. The port is chosen by binding
 * to 0, and the page's token goes with the Host header into the headers that API requests carry.
 */
#include "tests/host/web/server_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace fx::web::test {

ServerOptions testOptions()
{
    ServerOptions options;
    for (const char* name : {"wave", "stucco", "threshold", "wind"}) {
        std::string title = name;
        title[0] = static_cast<char>(title[0] - 'a' + 'A');
        options.effects.push_back({.name = name,
                                   .title = title,
                                   .plugin = std::string(FX_PLUGIN_DIR) + "/" + name + ".so",
                                   .usesSeed = std::string_view(name) == "stucco" || std::string_view(name) == "wind"});
    }
    options.workerProgram = FX_BINARY;
    options.image = SAMPLE_IMAGE;
    return options;
}

// Binding happens before the thread starts, so port_ is already known when the first poll
// connects.
RunningServer::RunningServer(ServerOptions options) : server_(std::move(options)), port_(server_.bind(0))
{
    thread_ = std::thread([this] { server_.run(); });
    // Served once the first request is answered.
    for (int i = 0; i < 500 && !answers(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!answers()) throw std::runtime_error("the test server does not answer");
}

// stop() has to come first: join() waits for run() to return.
RunningServer::~RunningServer()
{
    server_.stop();
    thread_.join();
}

httplib::Client RunningServer::client() const
{
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(60, 0);
    return c;
}

httplib::Headers RunningServer::pageHeaders() const
{
    return {{"Host", host()}, {"X-FX-Token", token()}};
}

bool RunningServer::answers() const
{
    auto result = client().Get("/");
    return result && result->status == 200;
}

// Starts the program on a port found beforehand. The probe server's scope ends before the launch,
// releasing the port for the child to bind. If the child reports an "fx: " message instead of
// serving, the loop ends and token_ stays empty.
ServeProcess::ServeProcess(const std::vector<std::string>& args)
{
    {
        WebServer probe(testOptions());
        port_ = probe.bind(0);
    }
    std::vector<std::string> all{"serve", "--port", std::to_string(port_)};
    all.insert(all.end(), args.begin(), args.end());
    process_ = std::make_unique<fxtest::FxProcess>(all);
    // Until it answers its page, or says why it cannot.
    for (int i = 0; i < 500 && token_.empty() && !process_->waitForErr("fx: ", 1); ++i) {
        auto res = client().Get("/", {{"Host", "127.0.0.1:" + std::to_string(port_)}});
        // The searched text is 25 characters long, hence the offset at which the 32-character
        // token starts.
        const auto at = res && res->status == 200 ? res->body.find("name=\"fx-token\" content=\"") : std::string::npos;
        if (at != std::string::npos)
            token_ = res->body.substr(at + 25, 32);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// process_ is null once a test has called stop() itself to see the result.
ServeProcess::~ServeProcess()
{
    if (process_) stop();
}

httplib::Client ServeProcess::client() const
{
    httplib::Client c("127.0.0.1", port_);
    c.set_read_timeout(120, 0);
    return c;
}

httplib::Headers ServeProcess::pageHeaders() const
{
    return {{"Host", "127.0.0.1:" + std::to_string(port_)}, {"X-FX-Token", token_}};
}

fxtest::RunResult ServeProcess::stop()
{
    process_->signal(SIGTERM);
    auto result = process_->wait();
    process_.reset();
    return result;
}

namespace {

// Without a Content-Length the answer counts as whole at the end of its head. For "HTTP/1.1 200
// OK", "Content-Length: 5", headEnd is 34, so 34 + 4 + 5 = 43 bytes are needed.
bool wholeAnswer(const std::string& answer)
{
    const auto headEnd = answer.find("\r\n\r\n");
    if (headEnd == std::string::npos) return false;
    std::size_t length = 0;
    const auto at = answer.find("Content-Length: ");
    if (at != std::string::npos && at < headEnd) length = std::stoul(answer.substr(at + 16));
    return answer.size() >= headEnd + 4 + length;
}

}  // namespace

// Sends the bytes exactly as given, so malformed requests are possible. A failed connect yields an
// empty string, and 5 s of silence or a close yields what came so far.
std::string exchange(const std::string& address, int port, const std::string& bytes)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("no socket");
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    std::string answer;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0) {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            // A server may refuse and close before taking everything; its answer is still read
            // below.
            if (n <= 0) break;
            sent += static_cast<std::size_t>(n);
        }
        // One whole answer: the head, then as many bytes as it announces.
        char buffer[4096];
        pollfd p{fd, POLLIN, 0};
        while (!wholeAnswer(answer) && ::poll(&p, 1, 5000) > 0) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            answer.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(fd);
    return answer;
}

// Gives 0 for an empty or non-HTTP answer; "HTTP/1.1 413 ..." gives 413, as atoi stops at the next
// space.
int statusOf(const std::string& answer)
{
    if (!answer.starts_with("HTTP/1.")) return 0;
    const auto space = answer.find(' ');
    return space == std::string::npos ? 0 : std::atoi(answer.c_str() + space + 1);
}

}  // namespace fx::web::test
