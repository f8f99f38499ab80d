/*
 * Ties a loaded plug-in to an image and runs it. The constructors do the work in their member
 * initialisers, each using the ones before it: the binding takes the host, the record takes the
 * binding's table and the window, and the activation takes the record. process() then reuses that
 * same record.
 */
#include "host/core/effect_session.h"

namespace fx {
namespace {

Region wholeOf(const Image& image)
{
    // Region bounds are inclusive: a 320 by 240 image gives {0, 0, 319, 239}.
    return {0, 0, image.width() - 1, image.height() - 1};
}

}  // namespace

EffectSession::EffectSession(std::unique_ptr<Plugin> plugin, Image image, const std::optional<Region>& region,
                             const std::array<BYTE, 3>& background)
    : plugin_(std::move(plugin)), host_(std::move(image)), binding_(host_, 0), window_(),
      record_(host_.makeRecord(binding_.table(), window_.hwnd(), region.value_or(wholeOf(host_.source())), background)),
      activation_(*plugin_, window_, record_)
{
    // A throw from here still destroys every member, since all are built by now.
    requirePanel();
}

EffectSession::EffectSession(std::unique_ptr<Plugin> plugin, Image& source, const RowProgress& decoded,
                             const std::optional<Region>& region, const std::array<BYTE, 3>& background)
    : plugin_(std::move(plugin)), host_(source, decoded), binding_(host_, 0), window_(),
      record_(host_.makeRecord(binding_.table(), window_.hwnd(), region.value_or(wholeOf(source)), background)),
      activation_(*plugin_, window_, record_)
{
    requirePanel();
}

void EffectSession::requirePanel()
{
    // Both are checked, as an answer of 1 does not by itself prove that a window exists.
    if (!activation_.started() || activation_.panel() == 0) throw NoPanelError();
}

EffectSession::EffectSession(const std::filesystem::path& file, Image image, const std::optional<Region>& region,
                             const std::array<BYTE, 3>& background)
    : EffectSession(std::make_unique<Plugin>(file), std::move(image), region, background)
{
}

INT EffectSession::process(const ImageHost::ProgressCallback& onProgress)
{
    host_.setProgressCallback(onProgress);
    const INT answer = activation_.process(record_);
    // The callback may refer to the caller's state, which does not outlive the call.
    host_.setProgressCallback({});
    return answer;
}

}  // namespace fx
