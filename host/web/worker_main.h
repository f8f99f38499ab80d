// The worker process of one page session: it answers the server's frames on
// its channel with a WorkerSession, one request at a time, until the
// server closes the channel.
#pragma once

#include <filesystem>

#include "host/io/image_file.h"

namespace fx::web {

// Returns the process's exit status.
int runWorker(int channelFd, const std::filesystem::path& folder, const io::ReadLimits& limits);

}  // namespace fx::web
