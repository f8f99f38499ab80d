#include "host/web/loopback_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

namespace fx::web {
namespace {

using Clock = std::chrono::steady_clock;

// Set through closeAfterAnswer() and read by answer(), so the call must come from the thread that
// handles the request. answer() clears it first, because pool threads go on from one request to
// the next.
thread_local bool tCloseAfterAnswer = false;

// The library hands every accepted connection over at once: the room then
// holds it, not a thread.
class HandOver final : public httplib::TaskQueue {
public:
    void enqueue(std::function<void()> fn) override { fn(); }
    void shutdown() override {}
};

void closeSocket(int fd)
{
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

// A connection whose request has arrived: the bytes the room read first,
// then the socket, which a read waits on only until the deadline. What is
// read past this request stays for the next one.
class ArrivedStream final : public httplib::Stream {
public:
    ArrivedStream(int fd, std::string bytes, Clock::time_point deadline)
        : fd_(fd), bytes_(std::move(bytes)), deadline_(deadline)
    {
    }

    bool is_readable() const override { return at_ < bytes_.size() || ready(POLLIN, deadline_); }
    bool is_writable() const override { return ready(POLLOUT, Clock::now() + kWriteWait); }

    ssize_t read(char* ptr, std::size_t size) override
    {
        // The socket is read only when the buffer is used up. After a recv of 16384 bytes, a call
        // for 4096 moves at_ to 4096 and the other 12288 wait for later calls. A passed deadline
        // gives -1, a closed peer 0.
        if (at_ == bytes_.size()) {
            bytes_.clear();
            at_ = 0;
            if (!ready(POLLIN, deadline_)) return -1;
            char buffer[16384];
            const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) return n;
            bytes_.assign(buffer, static_cast<std::size_t>(n));
        }
        const std::size_t n = std::min(size, bytes_.size() - at_);
        std::memcpy(ptr, bytes_.data() + at_, n);
        at_ += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, std::size_t size) override
    {
        if (!is_writable()) return -1;
        return ::send(fd_, ptr, size, MSG_NOSIGNAL);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { address(::getpeername, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { address(::getsockname, ip, port); }
    socket_t socket() const override { return fd_; }

    // Goes back to the room with the socket; these bytes have left the kernel's buffer and could
    // not be received again.
    std::string rest() { return bytes_.substr(at_); }

private:
    static constexpr auto kWriteWait = std::chrono::seconds(5);
    static constexpr auto kReadWait = std::chrono::seconds(5);

    // Whether the socket can be read or written before `until` (a read also
    // waits no more than kReadWait for each part).
    bool ready(short what, Clock::time_point until) const
    {
        until = std::min(until, Clock::now() + kReadWait);
        while (true) {
            // Worked out anew after an EINTR, so signals do not stretch the wait. Less than a
            // whole millisecond is cut to 0 and counts as expired.
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
            if (left <= 0) return false;
            pollfd p{fd_, what, 0};
            const int n = ::poll(&p, 1, static_cast<int>(left));
            if (n < 0 && errno == EINTR) continue;
            return n > 0;
        }
    }

    template <typename Get>
    void address(Get get, std::string& ip, int& port) const
    {
        sockaddr_in at{};
        socklen_t length = sizeof at;
        char text[INET_ADDRSTRLEN] = "";
        // Without an IPv4 address, ip becomes empty and port keeps the caller's value.
        if (get(fd_, reinterpret_cast<sockaddr*>(&at), &length) == 0 && at.sin_family == AF_INET) {
            ::inet_ntop(AF_INET, &at.sin_addr, text, sizeof text);
            port = ntohs(at.sin_port);
        }
        ip = text;
    }

    int fd_;
    std::string bytes_;
    std::size_t at_ = 0;
    Clock::time_point deadline_;
};

}  // namespace

LoopbackServer::LoopbackServer(ConnectionLimits limits) : limits_(limits)
{
    new_task_queue = [] { return new HandOver; };
    // Whole seconds, and at least one: 10000 ms gives 10, while 400 ms is cut to 0 by the cast and
    // raised to 1.
    set_keep_alive_timeout(
        std::max<time_t>(1, std::chrono::duration_cast<std::chrono::seconds>(limits_.arrival.timeout).count()));
}

LoopbackServer::~LoopbackServer()
{
    // Bound and never served: the socket is still this object's.
    const socket_t sock = svr_sock_.exchange(INVALID_SOCKET);
    if (sock != INVALID_SOCKET) ::close(sock);
}

int LoopbackServer::bindLoopback(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error(fmt::format("cannot listen on 127.0.0.1: {}", std::strerror(errno)));
    // A port left in TIME_WAIT by an earlier run may be taken again; one
    // that another socket listens on may not.
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<std::uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    // getsockname writes the bound address back into at, so for port 0, where the system chooses,
    // the real port is returned.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
        // Saved at once, as close() may change errno.
        const int error = errno;
        ::close(fd);
        if (error == EADDRINUSE) throw PortInUse(fmt::format("port {} is in use", port));
        throw std::runtime_error(fmt::format("cannot listen on 127.0.0.1:{}: {}", port, std::strerror(error)));
    }
    svr_sock_ = fd;
    return ntohs(at.sin_port);
}

void LoopbackServer::serve()
{
    // The pool and the room must exist before listen_after_bind(), whose accept loop reaches room_
    // through process_and_close_socket().
    pool_ = std::make_unique<httplib::ThreadPool>(limits_.threads);
    room_ = std::make_unique<ArrivalRoom>(limits_.arrival, [this](int fd, std::string bytes) {
        pool_->enqueue([this, fd, bytes = std::move(bytes)] { answer(fd, bytes); });
    });
    listen_after_bind();
    // The room stops first, so that it queues nothing more on pool_. Requests still being answered
    // may call admit() afterwards, which then closes their socket.
    room_->stop();
    pool_->shutdown();
}

void LoopbackServer::closeAfterAnswer()
{
    tCloseAfterAnswer = true;
}

// Closes nothing here, in spite of the name: the socket now belongs to the room, and the accept
// loop is free for the next one.
bool LoopbackServer::process_and_close_socket(socket_t sock)
{
    room_->admit(sock);
    return true;
}

void LoopbackServer::answer(int fd, std::string bytes)
{
    tCloseAfterAnswer = false;
    ArrivedStream stream(fd, std::move(bytes), Clock::now() + limits_.bodyTimeout);
    bool closed = false;
    const bool sent = process_request(stream, false, closed, nullptr);
    if (sent && !closed && !tCloseAfterAnswer && is_running())
        room_->admit(fd, stream.rest());
    else
        closeSocket(fd);
}

}  // namespace fx::web
