// A rectangle of an image in pixels, its right and bottom edges inclusive.
#pragma once

namespace fx {

struct Region {
    int left = 0;
    int top = 0;
    int right = -1;   // inclusive
    int bottom = -1;  // inclusive
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

}  // namespace fx
