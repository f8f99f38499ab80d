/*
 * Forwards the "eval" signal of a libvips image to a callback until destruction, keeping bare
 * pointers to both without a reference or a copy, so image and callback must outlive the object.
 */
#include "host/io/eval_progress.h"

namespace fx::io {
namespace {

void onEval(VipsImage*, VipsProgress* progress, void* user)
{
    (*static_cast<const std::function<void(int)>*>(user))(progress->percent);
}

}  // namespace

EvalProgress::EvalProgress(const vips::VImage& image, const std::function<void(int percent)>& onPercent)
    : image_(image.get_image()), onPercent_(&onPercent)
{
    if (!onPercent) return;
    // Images computed from this one report through it.
    vips_image_set_progress(image_, TRUE);
    handler_ = g_signal_connect(image_, "eval", G_CALLBACK(onEval), const_cast<std::function<void(int)>*>(onPercent_));
}

EvalProgress::~EvalProgress()
{
    // Zero means the callback was empty and nothing was connected.
    if (handler_ != 0) g_signal_handler_disconnect(image_, handler_);
}

}  // namespace fx::io
