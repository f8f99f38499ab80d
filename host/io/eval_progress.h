// The percentage libvips reports while it computes an image (a save), passed
// to a callback for as long as the object lives.
#pragma once

#include <functional>

#include <vips/vips8>

namespace fx::io {

class EvalProgress {
public:
    // Nothing is reported when `onPercent` is empty.
    EvalProgress(const vips::VImage& image, const std::function<void(int percent)>& onPercent);
    ~EvalProgress();
    EvalProgress(const EvalProgress&) = delete;
    EvalProgress& operator=(const EvalProgress&) = delete;

private:
    VipsImage* image_;
    const std::function<void(int)>* onPercent_;
    gulong handler_ = 0;
};

}  // namespace fx::io
