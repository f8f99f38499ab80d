// Starts libvips once per process, set up for a command-line host.
#pragma once

#include <string>

namespace fx::io {

// Safe to call any number of times from any thread; throws fx::io::Error
// when libvips cannot start.
void ensureVipsStarted();

// libvips reports some failures only as a warning, with an empty error
// text. Warnings are kept off stderr; this returns the latest one and
// forgets it.
std::string takeLastVipsWarning();

// Whether a region failed to compute since the last call.
bool takeTileFailure();

}  // namespace fx::io
