// The fields in which libvips keeps a file's frames: how many there are,
// their delays and loop count, and how a file of several is written.
#pragma once

#include <vips/vips.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "host/io/frames.h"

namespace fx::io {

// The frames of the file that `loader` opened as `in`. libvips's own count
// stops at 9999 pages, and a GIF's loader counts at most 4097 frames: fx
// reads the field itself, and walks a GIF's blocks once, to refuse one that
// holds more than its loader reads and one whose frame `chosen` the file
// ends inside (the loader would fill it from the frame before, whether or
// not it counts that frame), with an Error naming `shown`. An animated
// PNG's frames are counted from its chunks.
int frameCount(VipsImage* in, std::string_view loader, const std::filesystem::path& file, int chosen,
               const std::string& shown);

FrameTiming frameTimingOf(VipsImage* in);

// Sets the fields that make a saver write `image` as `layout`'s frames.
void setFrameLayout(VipsImage* image, const FrameLayout& layout);

}  // namespace fx::io
