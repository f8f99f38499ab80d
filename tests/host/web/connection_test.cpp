// The server against the traffic of other programs on the machine: a port
// it must hold alone, a backlog for many connections at once, clients that
// send slowly or not at all, a chunked body larger than the cap, and many
// sessions asked for at once. All of it on 127.0.0.1, bounded in count and
// time.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "host/web/loopback_server.h"
#include "tests/host/cli/fx_runner.h"
#include "tests/host/web/server_fixture.h"

namespace fx::web::test {
namespace {

// A socket of this test, closed with the object.
class Socket {
public:
    Socket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Socket(Socket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    int fd() const { return fd_; }

    bool connect(int port) const
    {
        const sockaddr_in to = loopback(port);
        return ::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    }
    bool send(std::string_view bytes) const
    {
        while (!bytes.empty()) {
            const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (n <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }
    // Whether the server has answered or closed: something, or the end, to read.
    bool heardBack() const
    {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) > 0;
    }
    // What the server sends until it closes or stays silent for `waitMs`.
    std::string answer(int waitMs = 5000) const
    {
        std::string text;
        char buffer[4096];
        pollfd p{fd_, POLLIN, 0};
        while (::poll(&p, 1, waitMs) > 0) {
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        return text;
    }

    static sockaddr_in loopback(int port)
    {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<std::uint16_t>(port));
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return at;
    }

private:
    int fd_;
};

// A socket listening on 127.0.0.1:port as another program might, letting
// others share the port.
Socket sharingListener(int port)
{
    Socket socket;
    const int yes = 1;
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    ::setsockopt(socket.fd(), SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
    const sockaddr_in at = Socket::loopback(port);
    if (::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 || ::listen(socket.fd(), 5) != 0)
        throw std::runtime_error("cannot listen for the test");
    return socket;
}

int freePort()
{
    Socket probe;
    sockaddr_in at = Socket::loopback(0);
    socklen_t length = sizeof at;
    ::bind(probe.fd(), reinterpret_cast<const sockaddr*>(&at), sizeof at);
    ::getsockname(probe.fd(), reinterpret_cast<sockaddr*>(&at), &length);
    return ntohs(at.sin_port);
}

TEST(ConnectionTest, APortThatAnotherSocketHoldsIsRefused)
{
    RunningServer first;
    const int sharedPort = freePort();
    const Socket other = sharingListener(sharedPort);
    for (const int port : {first.port(), sharedPort}) {
        WebServer second(testOptions());
        try {
            second.bind(port);
            ADD_FAILURE() << "port " << port << " was shared";
        } catch (const PortInUse& e) {
            EXPECT_EQ(std::string(e.what()), "port " + std::to_string(port) + " is in use");
        }
    }
    // All of the first server's requests still reach it.
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(first.answers());
}

TEST(ConnectionTest, FxServeOnAPortInUseSaysSoAndExits)
{
    RunningServer first;
    const std::string port = std::to_string(first.port());
    fxtest::FxProcess serve({"serve", "--port", port});
    // A server that starts anyway is stopped, and fails the test below.
    if (!serve.waitForErr("fx: error:", 10000)) serve.signal(SIGTERM);
    const auto run = serve.wait();
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "fx: error: port " + port + " is in use\n");
}

// The backlog of the socket listening on `port`, as the kernel reports it.
int listenBacklog(int port)
{
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } ask{};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    ask.request.sdiag_family = AF_INET;
    ask.request.sdiag_protocol = IPPROTO_TCP;
    ask.request.idiag_states = 1u << TCP_LISTEN;
    int backlog = -1;
    if (::send(fd, &ask, sizeof ask, 0) == static_cast<ssize_t>(sizeof ask)) {
        std::vector<char> buffer(1 << 16);
        bool done = false;
        while (!done) {
            const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
            if (n <= 0) break;
            auto* header = reinterpret_cast<nlmsghdr*>(buffer.data());
            for (auto left = static_cast<unsigned>(n); NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
                if (header->nlmsg_type == NLMSG_DONE || header->nlmsg_type == NLMSG_ERROR) {
                    done = true;
                    break;
                }
                const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
                if (ntohs(socket->id.idiag_sport) == port) backlog = static_cast<int>(socket->idiag_wqueue);
            }
        }
    }
    ::close(fd);
    return backlog;
}

TEST(ConnectionTest, TheListenBacklogIsTheOneTheKernelAllows)
{
    RunningServer server;
    int allowed = 0;
    std::ifstream("/proc/sys/net/core/somaxconn") >> allowed;
    ASSERT_GT(allowed, 0);
    EXPECT_EQ(listenBacklog(server.port()), std::min(allowed, SOMAXCONN));
}

struct SlowKind {
    const char* what;
    std::string head;  // sent at once
    std::string rest;  // then a byte at a time
};

// More slow connections than the server has threads, each sending a byte
// every 100 ms for 4 to 8 s (or nothing for 4 s): the page's own requests are
// answered while they are all still sending, and each is cut off (or
// refused at once) well before it is done.
TEST(ConnectionTest, SlowClientsAreCutOffAndKeepNoOneWaiting)
{
    auto options = testOptions();
    options.arrivalTimeout = std::chrono::milliseconds(1000);
    options.bodyTimeout = std::chrono::milliseconds(1000);
    RunningServer server(std::move(options));
    auto api = server.client();
    auto opened = api.Post("/api/sessions", server.pageHeaders(), "effect=wave", "application/x-www-form-urlencoded");
    ASSERT_TRUE(opened && opened->status == 201);
    const std::string session = opened->body.substr(12, 32);
    const std::string host = "Host: " + server.host() + "\r\n";
    const std::string head = "GET / HTTP/1.1\r\n" + host + "X-Padding: " + std::string(100, 'p') + "\r\n\r\n";
    const SlowKind kinds[] = {
        {"a slow head", "", head},
        {"a slow upload",
         "POST /api/s/" + session + "/image HTTP/1.1\r\n" + host + "X-FX-Token: " + server.token() +
             "\r\nContent-Length: 80\r\n\r\n",
         std::string(80, 'x')},
        {"a slow chunked upload",
         "POST /api/s/" + session + "/image HTTP/1.1\r\n" + host + "X-FX-Token: " + server.token() +
             "\r\nTransfer-Encoding: chunked\r\n\r\n",
         std::string(40, '1') + "\r\n"},
        {"silence", "", std::string(40, '\0')},
    };
    constexpr int kConnections = 40;  // the server has 24 threads
    for (const auto& kind : kinds) {
        std::vector<Socket> slow(kConnections);
        for (auto& socket : slow) {
            ASSERT_TRUE(socket.connect(server.port()));
            socket.send(kind.head);
        }
        std::atomic<std::size_t> rounds = 0;
        std::atomic<int> cut = 0;  // connections the server answered or closed
        std::atomic<bool> anyDone = false;
        std::thread sender([&] {
            std::vector<bool> over(slow.size(), false);
            for (std::size_t at = 0; at < kind.rest.size() && cut < kConnections; ++at, ++rounds) {
                for (std::size_t i = 0; i < slow.size(); ++i) {
                    if (over[i]) continue;
                    if (slow[i].heardBack()) {
                        over[i] = true;
                        ++cut;
                    } else if (kind.rest[at] != '\0') {
                        slow[i].send(kind.rest.substr(at, 1));
                    }
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            anyDone = cut < kConnections;
        });
        while (rounds < 3) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (const char* path : {"/", "/fx.js"}) {
            auto res = server.client().Get(path);
            ASSERT_TRUE(res) << kind.what;
            EXPECT_EQ(res->status, 200) << kind.what;
        }
        auto state = api.Get("/api/s/" + session + "/state", server.pageHeaders());
        ASSERT_TRUE(state) << kind.what;
        EXPECT_EQ(state->status, 200) << kind.what;
        // None of the slow ones had to finish first.
        EXPECT_LT(rounds, kind.rest.size()) << kind.what;
        sender.join();
        EXPECT_FALSE(anyDone) << kind.what << ": " << cut << " of " << kConnections << " were cut off";
    }
    EXPECT_TRUE(server.answers());
}

TEST(ConnectionTest, AChunkedUploadIsStoppedAtTheCap)
{
    auto options = testOptions();
    options.maxUploadBytes = std::size_t{64} << 10;
    RunningServer server(std::move(options));
    auto opened =
        server.client().Post("/api/sessions", server.pageHeaders(), "effect=wave", "application/x-www-form-urlencoded");
    ASSERT_TRUE(opened && opened->status == 201);
    const std::string session = opened->body.substr(12, 32);
    Socket socket;
    ASSERT_TRUE(socket.connect(server.port()));
    ASSERT_TRUE(socket.send("POST /api/s/" + session + "/image HTTP/1.1\r\nHost: " + server.host() +
                            "\r\nX-FX-Token: " + server.token() + "\r\nTransfer-Encoding: chunked\r\n\r\n"));
    // 256 chunks of 64 KiB, 16 MiB in all: the server stops reading after
    // the first, and closes.
    const std::string chunk = "10000\r\n" + std::string(std::size_t{64} << 10, 'c') + "\r\n";
    int sent = 0;
    while (sent < 256 && socket.send(chunk)) ++sent;
    if (sent == 256) socket.send("0\r\n\r\n");
    EXPECT_LT(sent, 256);
    const std::string answer = socket.answer();
    EXPECT_EQ(statusOf(answer), 413) << answer.substr(0, 200);
    EXPECT_NE(answer.find("larger than this server takes"), std::string::npos);
    EXPECT_TRUE(server.answers());
}

// The worker processes this test has started.
int workersRunning()
{
    int count = 0;
    const std::string parent = std::to_string(::getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream stat(entry.path() / "stat");
        std::string pid, name, state, ppid;
        if (!(stat >> pid >> name >> state >> ppid) || ppid != parent || state == "Z") continue;
        std::ifstream cmdline(entry.path() / "cmdline");
        const std::string text((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
        if (text.find("--worker-fd") != std::string::npos) ++count;
    }
    return count;
}

TEST(ConnectionTest, SessionsAskedForAtOnceAreCountedFromTheirGrant)
{
    RunningServer server;  // at most 8 sessions
    constexpr int kAsked = 20;
    std::vector<std::future<int>> asked;
    for (int i = 0; i < kAsked; ++i)
        asked.push_back(std::async(std::launch::async, [&] {
            auto res = server.client().Post("/api/sessions", server.pageHeaders(), "effect=threshold",
                                            "application/x-www-form-urlencoded");
            return res ? res->status : 0;
        }));
    int granted = 0;
    int refused = 0;
    for (auto& status : asked) {
        const int got = status.get();
        granted += got == 201;
        refused += got == 409;
    }
    EXPECT_EQ(granted, 8);
    EXPECT_EQ(refused, kAsked - 8);
    EXPECT_EQ(workersRunning(), 8);
}

}  // namespace
}  // namespace fx::web::test
