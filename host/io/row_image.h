// A libvips image whose pixels are a RowSource's rows, converted as libvips
// asks for them: what the writer encodes, with no copy of the whole image.
#pragma once

#include <vips/vips8>

#include "host/io/row_source.h"

namespace fx::io {

// How the rows are laid out for the saver.
struct RowLayout {
    RowSource* rows;
    bool grey;       // one colour band: grey images as they are, colour by the host's rule
    bool withAlpha;  // the alpha band after the colour
};

// An 8-bit image of 1 or 3 colour bands (then alpha when asked). `layout`
// must outlive every use of the image.
vips::VImage rowImage(const RowLayout& layout);

}  // namespace fx::io
