// Views of an image for the page: an area of it at 1/step of its size,
// each pixel the mean of the step x step pixels it covers (fewer at the
// right and bottom edges), in the image's own pixel format; at step 1 the
// area's own pixels. The same for its alpha plane.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "host/core/image.h"

namespace fx::web {

struct ViewArea {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    int step = 1;

    int viewWidth() const { return (width + step - 1) / step; }
    int viewHeight() const { return (height + step - 1) / step; }
};

// `area` lies within the image and step >= 1 (the caller checks).
Image viewOf(const Image& source, const ViewArea& area);
// `alpha` holds imageWidth bytes a row; empty stays empty.
std::vector<std::uint8_t> alphaViewOf(std::span<const std::uint8_t> alpha, int imageWidth, const ViewArea& area);

// A copy no side of which exceeds `maxSide`; one that fits is copied.
Image fitWithin(const Image& source, int maxSide);

}  // namespace fx::web
