// Starts libvips once per process, set up for a command-line host.
#pragma once

#include <vips/vips.h>

#include <string>
#include <string_view>

namespace fx::io {

// Safe to call any number of times from any thread; throws fx::io::Error
// when libvips cannot start. The first call sets an environment variable
// for the moment libvips starts (see vips_modules.h), so it comes before
// the process starts threads of its own: fx reads its input first.
void ensureVipsStarted();

// libvips reports some failures only as a warning, with an empty error
// text. Warnings are kept off stderr; this returns the latest one and
// forgets it.
std::string takeLastVipsWarning();

// How strict `loader` is with a file's faults. A JPEG decoder only warns
// when the scan data ends early or is corrupt, and makes the rest up: those
// warnings are errors too, so the read stops at the first missing row.
VipsFailOn failOnFor(std::string_view loader);

// Whether a region failed to compute since the last call.
bool takeTileFailure();

}  // namespace fx::io
