/*
 * Passes the percentage of libvips's "eval" signal on to the caller's callback until the object is
 * destroyed. It keeps only pointers to the image and the callback, so both must outlive it.
 */
#include "host/io/eval_progress.h"

#include "host/io/library_threads.h"

namespace fx::io {
namespace {

void onEval(VipsImage*, VipsProgress* progress, void* user)
{
    takeOver(user);
    (*static_cast<const std::function<void(int)>*>(user))(progress->percent);
    handOver(user);
}

}  // namespace

EvalProgress::EvalProgress(const vips::VImage& image, const std::function<void(int percent)>& onPercent)
    : image_(image.get_image()), onPercent_(&onPercent)
{
    // `handler_` stays 0, so the destructor has nothing to disconnect.
    if (!onPercent) return;
    // Images computed from this one report through it.
    vips_image_set_progress(image_, TRUE);
    handOver(onPercent_);
    handler_ = g_signal_connect(image_, "eval", G_CALLBACK(onEval), const_cast<std::function<void(int)>*>(onPercent_));
}

EvalProgress::~EvalProgress()
{
    if (handler_ != 0) g_signal_handler_disconnect(image_, handler_);
}

}  // namespace fx::io
