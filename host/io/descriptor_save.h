// Saving an image through an open file descriptor. Every byte goes through
// our own write loop, so a failed or short write (a full disk) is seen for
// every format, whatever the saver makes of it, and a cancel request stops
// the save at its next write.
#pragma once

#include <functional>
#include <string>

#include <vips/vips8>

#include "host/io/format_allow_list.h"
#include "host/io/save_settings.h"

namespace fx::io {

struct SaveOutcome {
    bool cancelled = false;   // `cancelled` answered true; nothing more was written
    int error = 0;            // errno of the first failed write, read or seek
    std::string saverError;   // libvips's text when the saver failed by itself
    bool unfinished = false;  // the saver returned without ending its output

    bool ok() const { return !cancelled && error == 0 && saverError.empty() && !unfinished; }
};

// Encodes `image` with `saver` (and `settings`, checked before) and writes
// it to `fd` from its offset. `cancelled` is asked before each write and may
// be called from libvips's worker threads. Never throws for a failed save:
// the outcome says what happened.
SaveOutcome saveToDescriptor(const vips::VImage& image, Saver saver, int fd, bool strip,
                             const std::function<bool()>& cancelled, const SaveSettings& settings = {});

}  // namespace fx::io
