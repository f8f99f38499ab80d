/*
 * Runs one preview request in the worker process. A second thread watches the cancel pipe and sets
 * `stop`, which the run asks through its hook; the main thread replies with the result's pixels or
 * the failure's message.
 */
#include "host/gimp/preview_worker.h"

#include <poll.h>

#include <atomic>
#include <thread>

#include "host/gimp/preview_channel.h"

namespace fx::gimp {

int servePreview(int channel, int cancel)
{
    auto request = receiveRequest(channel);
    if (!request) return 1;
    std::atomic<bool> stop{false};
    std::atomic<bool> finished{false};
    // Nothing is ever written to `cancel`: readable means closed.
    std::thread watch([&] {
        pollfd ends{cancel, POLLIN, 0};
        while (!finished)
            if (::poll(&ends, 1, 50) > 0) {
                stop = true;
                return;
            }
    });
    int status = 0;
    try {
        if (auto result = runFilter(request->filter, request->source, {}, [&] { return stop.load(); }))
            status = sendReply(channel, std::move(*result)) ? 0 : 1;
    } catch (...) {
        status = sendReply(channel, failureMessage(std::current_exception())) ? 0 : 1;
    }
    // The watcher polls for at most 50 ms at a time, so it soon sees this and the join returns.
    finished = true;
    watch.join();
    return status;
}

}  // namespace fx::gimp
