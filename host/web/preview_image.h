// The preview's copy of an image: scaled down to fit a square, each pixel
// the mean of the pixels it covers, in the image's own pixel format.
#pragma once

#include "host/core/image.h"

namespace fx::web {

// An image no side of which exceeds `maxSide`; one that fits is copied.
Image fitWithin(const Image& source, int maxSide);

}  // namespace fx::web
