// Where the server's connections wait, without a thread of their own, until
// a request has arrived on them: its head, and its body when that is small.
// A connection whose request does not arrive in time is closed (408 when it
// had begun), so that slow or silent clients hold no thread and cannot keep
// the others waiting; when the room is full, the connection that has waited
// longest goes.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fx::web {

struct ArrivalLimits {
    // For a request to arrive, from when the connection is handed in (an
    // idle keep-alive connection waits as long).
    std::chrono::milliseconds timeout{10000};
    std::size_t maxHeld = 256;
    // A head longer than this is handed on as it is, to be refused there.
    std::size_t maxHead = std::size_t{16} << 10;
    // A body of a Content-Length up to this arrives here too; larger and
    // chunked bodies are read by whoever takes the request.
    std::size_t smallBody = std::size_t{64} << 10;
};

// Where a request's head ends in `bytes` (past its blank line); 0 when it
// has not yet, or, once maxHead bytes are there, bytes.size().
std::size_t headEnd(const std::string& bytes, std::size_t maxHead);
// The bytes a request needs before it is handed on: its head, and a small
// body of a given Content-Length. 0 when the head has not arrived.
std::size_t arrivalSize(const std::string& bytes, const ArrivalLimits& limits);

class ArrivalRoom {
public:
    // Called on the room's thread with a connection whose request has
    // arrived (blocking again) and the bytes read from it so far; the
    // callee owns the socket.
    using Arrived = std::function<void(int fd, std::string bytes)>;

    ArrivalRoom(ArrivalLimits limits, Arrived arrived);
    // Closes every connection still waiting.
    ~ArrivalRoom();
    ArrivalRoom(const ArrivalRoom&) = delete;
    ArrivalRoom& operator=(const ArrivalRoom&) = delete;

    // From any thread: the room takes the socket, with bytes already read
    // from it. After stop() the socket is closed at once.
    void admit(int fd, std::string bytes = {});
    void stop();

private:
    struct Held {
        std::string bytes;
        std::chrono::steady_clock::time_point deadline;
    };

    void run();
    void take(int fd, std::string bytes);
    void read(int fd);
    void release(int fd);
    void drop(int fd, bool late);
    int waitMilliseconds() const;

    ArrivalLimits limits_;
    Arrived arrived_;
    int epoll_ = -1;
    int wake_ = -1;
    std::mutex mutex_;
    std::vector<std::pair<int, std::string>> incoming_;
    bool stopped_ = false;
    std::map<int, Held> held_;  // the room's thread only
    std::thread thread_;
};

}  // namespace fx::web
