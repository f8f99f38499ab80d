// Pixels in memory with their alpha interleaved, to and from the host's
// image and alpha plane.
#pragma once

#include <functional>

#include "host/io/image_file.h"
#include "host/io/row_source.h"
#include "host/run/effect_run.h"

namespace fx::run {

// The host's format of a layout's colour: grey or RGB.
PixelFormat formatOf(PixelLayout layout);

// `view`'s pixels as a read gives them: the colour image, and the alpha
// plane for a layout with alpha. Throws RunError for a view its bytes do
// not hold.
io::LoadedImage loadedFrom(const PixelView& view);

// `image` with `alpha` (width x height bytes, or none) interleaved.
Pixels interleaved(const Image& image, std::span<const std::uint8_t> alpha);

// A view of all of `pixels`.
PixelView viewOf(const Pixels& pixels);

// The rows as they become final, in their layout (grey or RGB, with alpha
// when they have it). Throws io::Cancelled when a row never becomes final
// or `cancelled` answers true.
Pixels copiedRows(io::RowSource& rows, const std::function<bool()>& cancelled);

}  // namespace fx::run
