// The HTTP server under fx serve: cpp-httplib's request handling on a
// socket of 127.0.0.1 that is this process's alone (no SO_REUSEPORT), with
// the kernel's listen backlog, connections waiting in an ArrivalRoom until
// their request has arrived, and a body taking at most a set time.
#pragma once

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>

#include "host/web/arrival_room.h"

namespace fx::web {

class PortInUse : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ConnectionLimits {
    ArrivalLimits arrival{};
    // For a large or chunked body, from when its request's head arrived.
    std::chrono::milliseconds bodyTimeout{60000};
    std::size_t threads = 24;
};

class LoopbackServer : public httplib::Server {
public:
    explicit LoopbackServer(ConnectionLimits limits);
    ~LoopbackServer() override;

    // Binds 127.0.0.1:port (0: any free one) and answers the port. Throws
    // PortInUse when another socket holds it, std::runtime_error otherwise.
    int bindLoopback(int port);
    // Serves until stop().
    void serve();

    // From a handler: its connection closes once the answer is sent (a body
    // left unread, or read only in part).
    static void closeAfterAnswer();

protected:
    bool process_and_close_socket(socket_t sock) override;

private:
    void answer(int fd, std::string bytes);

    ConnectionLimits limits_;
    std::unique_ptr<httplib::ThreadPool> pool_;
    std::unique_ptr<ArrivalRoom> room_;
};

}  // namespace fx::web
