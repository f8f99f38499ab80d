// What the dialog and its preview's process say over their socket: one
// request (the run and the drawable's pixels), then one reply (the result's
// pixels or the failure's message). A process that ends without a reply
// was cancelled or died.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "host/gimp/filter_run.h"
#include "host/run/effect_run.h"

namespace fx::gimp {

struct PreviewRequest {
    FilterRun filter;  // its effect one fx knows
    run::Pixels source;
};

using PreviewReply = std::variant<run::Pixels, std::string>;

// False when the socket closed or failed first.
bool sendRequest(int fd, const FilterRun& filter, const run::Pixels& source);
bool sendReply(int fd, const PreviewReply& reply);

// Nothing for a socket that ended early or bytes that do not make one.
std::optional<PreviewRequest> receiveRequest(int fd);
std::optional<PreviewReply> receiveReply(int fd);

}  // namespace fx::gimp
