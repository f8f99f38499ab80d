// A source image that may still be arriving: a decoder on another thread
// fills it from the top, and a reader of a row not yet there waits for it.
#pragma once

#include <utility>

#include "host/core/image.h"
#include "host/core/row_progress.h"

namespace fx {

class ArrivingSource {
public:
    // A whole image, kept here.
    explicit ArrivingSource(Image image) : owned_(std::move(image)), image_(&owned_) {}
    // `image` as a decoder fills it: `decoded` counts its rows. Both outlive
    // this, and nothing but the decoder writes the image.
    ArrivingSource(Image& image, const RowProgress& decoded) : image_(&image), decoded_(&decoded) {}
    ArrivingSource(const ArrivingSource&) = delete;
    ArrivingSource& operator=(const ArrivingSource&) = delete;

    // The rows not yet arrived are the decoder's: read one only once
    // rowReady() said yes.
    Image& image() { return *image_; }
    const Image& image() const { return *image_; }

    // Waits until row y has arrived: true; false when it never will.
    bool rowReady(int y) const { return decoded_ == nullptr || decoded_->waitFor(y + 1); }
    // The same for rows top..top+count-1.
    bool rowsReady(int top, int count) const { return rowReady(top + count - 1); }

private:
    Image owned_;
    Image* image_;
    const RowProgress* decoded_ = nullptr;
};

}  // namespace fx
