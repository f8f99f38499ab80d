/*
 * Parks sockets on one thread with epoll until enough of a request has come, then passes socket
 * and bytes to a callback. admit() queues a socket in incoming_ under the mutex and signals wake_;
 * run() moves the queue into held_ through take(), lets read() gather bytes, and a wait ends in
 * release() or drop(). held_ has no lock: it belongs to the room's thread until stop() has joined
 * it.
 */
#include "host/web/arrival_room.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <stdexcept>
#include <string_view>

namespace fx::web {
namespace {

using Clock = std::chrono::steady_clock;

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The value of a header in a whole head, the first time it is given.
std::string_view headerValue(std::string_view head, std::string_view name)
{
    // Starts at the first line break, so the request line is not taken for a header. An absent
    // header and an empty value both give an empty view.
    std::size_t at = head.find("\r\n");
    while (at != std::string_view::npos && at + 2 < head.size()) {
        const std::size_t start = at + 2;
        const std::size_t end = head.find("\r\n", start);
        const std::string_view line = head.substr(start, end == std::string_view::npos ? end : end - start);
        if (line.size() > name.size() && line[name.size()] == ':' &&
            std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) { return lower(a) == lower(b); })) {
            std::string_view value = line.substr(name.size() + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
            return value;
        }
        at = end;
    }
    return {};
}

void setBlocking(int fd, bool blocking)
{
    const int flags = ::fcntl(fd, F_GETFL);
    ::fcntl(fd, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

void closeSocket(int fd)
{
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

}  // namespace

std::size_t headEnd(const std::string& bytes, std::size_t maxHead)
{
    const auto end = bytes.find("\r\n\r\n");
    // With maxHead 16384, a blank line found at 16380 gives 16384 and still counts; at 16381 the
    // head would be 16385, so the size of all the bytes is returned.
    if (end != std::string::npos && end + 4 <= maxHead) return end + 4;
    return bytes.size() >= maxHead ? bytes.size() : 0;
}

std::size_t arrivalSize(const std::string& bytes, const ArrivalLimits& limits)
{
    const std::size_t head = headEnd(bytes, limits.maxHead);
    if (head == 0) return 0;
    const std::string_view whole(bytes.data(), head);
    // A client that waits for "100 Continue" sends its body only then.
    if (!headerValue(whole, "Transfer-Encoding").empty() || !headerValue(whole, "Expect").empty()) return head;
    const auto length = headerValue(whole, "Content-Length");
    std::size_t body = 0;
    // from_chars stops at the first character that is no digit, so at must have reached the end:
    // "12x" stops at the x, "-5" fails, and a number too big for size_t sets ec. In these cases
    // the head alone is waited for.
    const auto [at, ec] = std::from_chars(length.data(), length.data() + length.size(), body);
    // A length that is malformed or large is the taker's to judge.
    if (length.empty() || ec != std::errc() || at != length.data() + length.size() || body > limits.smallBody)
        return head;
    // A head of 120 bytes with Content-Length 30 gives 150, and read() keeps the connection until
    // that many are there.
    return head + body;
}

ArrivalRoom::ArrivalRoom(ArrivalLimits limits, Arrived arrived) : limits_(limits), arrived_(std::move(arrived))
{
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epoll_ < 0 || wake_ < 0) throw std::runtime_error("cannot watch the server's connections");
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = wake_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &event);
    thread_ = std::thread([this] { run(); });
}

ArrivalRoom::~ArrivalRoom()
{
    stop();
    ::close(wake_);
    ::close(epoll_);
}

void ArrivalRoom::admit(int fd, std::string bytes)
{
    {
        const std::lock_guard lock(mutex_);
        if (!stopped_) {
            incoming_.emplace_back(fd, std::move(bytes));
            // Written under the lock while stopped_ is false, so wake_ is still open: the
            // destructor closes it after stop() has set the flag.
            const std::uint64_t one = 1;
            [[maybe_unused]] const auto n = ::write(wake_, &one, sizeof one);
            return;
        }
    }
    closeSocket(fd);
}

void ArrivalRoom::stop()
{
    {
        const std::lock_guard lock(mutex_);
        if (stopped_) return;
        stopped_ = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(wake_, &one, sizeof one);
    }
    // After the join no other thread touches held_, and admit() adds nothing more to incoming_, so
    // both are emptied without the lock. The arrived_ callback must not call stop(), as a thread
    // cannot join itself.
    thread_.join();
    for (auto& [fd, bytes] : incoming_) closeSocket(fd);
    incoming_.clear();
    for (const auto& [fd, held] : held_) closeSocket(fd);
    held_.clear();
}

int ArrivalRoom::waitMilliseconds() const
{
    if (held_.empty()) return -1;
    auto first = held_.begin()->second.deadline;
    for (const auto& [fd, held] : held_) first = std::min(first, held.deadline);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(first - Clock::now()).count();
    // The cast drops the fraction, so one is added to wake after the deadline rather than just
    // before it: 2.7 ms left becomes 3. An overdue deadline gives 0; a far one is cut to a minute,
    // after which run() asks again.
    return static_cast<int>(std::clamp<long long>(left + 1, 0, 60000));
}

void ArrivalRoom::run()
{
    std::vector<epoll_event> events(64);
    while (true) {
        const int n = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), waitMilliseconds());
        std::vector<std::pair<int, std::string>> incoming;
        {
            const std::lock_guard lock(mutex_);
            if (stopped_) return;
            incoming.swap(incoming_);
        }
        for (int i = 0; i < n; ++i) {
            const int fd = events[static_cast<std::size_t>(i)].data.fd;
            if (fd == wake_) {
                std::uint64_t count = 0;
                [[maybe_unused]] const auto r = ::read(wake_, &count, sizeof count);
            } else if (held_.contains(fd)) {
                read(fd);
            }
        }
        for (auto& [fd, bytes] : incoming) take(fd, std::move(bytes));
        const auto now = Clock::now();
        // Collected first, because drop() erases from held_ and would invalidate the iterator of a
        // loop over it.
        std::vector<int> late;
        for (const auto& [fd, held] : held_)
            if (held.deadline <= now) late.push_back(fd);
        for (const int fd : late) drop(fd, true);
    }
}

void ArrivalRoom::take(int fd, std::string bytes)
{
    // Each connection gets the same timeout, so the earliest deadline marks the longest wait.
    if (held_.size() >= limits_.maxHeld) {
        const auto oldest = std::min_element(held_.begin(), held_.end(), [](const auto& a, const auto& b) {
            return a.second.deadline < b.second.deadline;
        });
        drop(oldest->first, false);
    }
    setBlocking(fd, false);
    // The deadline is set once and read() does not move it, so bytes that trickle in win no more
    // time.
    held_[fd] = Held{std::move(bytes), Clock::now() + limits_.timeout};
    epoll_event event{};
    event.events = EPOLLIN | EPOLLRDHUP;
    event.data.fd = fd;
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0) {
        held_.erase(fd);
        closeSocket(fd);
        return;
    }
    // A request that came along with the one before it is there already.
    if (arrivalSize(held_[fd].bytes, limits_) != 0) release(fd);
}

void ArrivalRoom::read(int fd)
{
    Held& held = held_[fd];
    char buffer[16384];
    while (true) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n > 0) {
            held.bytes.append(buffer, static_cast<std::size_t>(n));
            const std::size_t wanted = arrivalSize(held.bytes, limits_);
            // release() erases the entry that held refers to, so nothing may use it afterwards.
            // Bytes beyond wanted are handed on too.
            if (wanted != 0 && held.bytes.size() >= wanted) return release(fd);
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n < 0 && errno == EINTR) continue;
        // Closed by the client, or failed: nothing more will arrive.
        return drop(fd, false);
    }
}

void ArrivalRoom::release(int fd)
{
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    std::string bytes = std::move(held_[fd].bytes);
    // Gone from epoll and held_ before the callback runs, since the new owner may close the
    // descriptor, freeing its number for reuse, or hand it back through admit().
    held_.erase(fd);
    setBlocking(fd, true);
    arrived_(fd, std::move(bytes));
}

void ArrivalRoom::drop(int fd, bool late)
{
    ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
    // A request begun and not finished in time is told so.
    if (late && !held_[fd].bytes.empty()) {
        static constexpr std::string_view kTimeout =
            "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Length: 0\r\n\r\n";
        // The room's one thread must not wait on a client that does not read, nor a vanished one
        // raise SIGPIPE.
        [[maybe_unused]] const auto n = ::send(fd, kTimeout.data(), kTimeout.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    held_.erase(fd);
    closeSocket(fd);
}

}  // namespace fx::web
