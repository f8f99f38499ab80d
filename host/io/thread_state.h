// For a thread of ours that used the image files: what libvips keeps for it.
#pragma once

namespace fx::io {

// Frees what libvips keeps for the calling thread; called before it ends.
void releaseThreadState();

}  // namespace fx::io
