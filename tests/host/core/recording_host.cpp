/*
 * Calls through either slot meet in the four shared functions here, which log the arguments first
 * and then answer with an injected failure or pass the call on to the image host. Both kinds of
 * record work on the same images and differ in the service table alone. The call counters run
 * across both slots and are not reset when the log is cleared.
 */
#include "tests/host/core/recording_host.h"

namespace fx::testing {

using Kind = ServiceCall::Kind;

RecordingHost::RecordingHost(Image source) : host_(std::move(source)) {}

FxContext RecordingHost::startRecord(HWND parent, const Region& region, std::array<BYTE, 3> background)
{
    return host_.makeRecord(startBinding_.table(), parent, region, background);
}

FxContext RecordingHost::processRecord(HWND parent, const Region& region, std::array<BYTE, 3> background)
{
    return host_.makeRecord(processBinding_.table(), parent, region, background);
}

INT RecordingHost::doProgress(bool via, INT done, INT total, INT constant1)
{
    calls_.push_back({Kind::Progress, via, done, total, constant1});
    ++progressCalls_;
    // Runs before the stop is checked, so the callback can still set cancelAtProgress for this
    // very call.
    if (onProgress) onProgress(progressCalls_);
    return cancelAtProgress && *cancelAtProgress == progressCalls_ ? 1 : host_.progress(done, total, constant1);
}

DWORD RecordingHost::doSelect(bool via, DWORD image)
{
    calls_.push_back({Kind::SelectImage, via, static_cast<int>(image)});
    return host_.selectImage(image);
}

BYTE* RecordingHost::doGetPixels(bool via, INT z1, INT x, INT y, INT z2)
{
    calls_.push_back({Kind::GetPixels, via, z1, x, y, z2});
    return nullRows.contains(y) ? nullptr : host_.getPixels(z1, x, y, z2);
}

INT RecordingHost::doPutRow(bool via, INT x, INT y, INT n, const BYTE* p, INT n2)
{
    calls_.push_back({Kind::PutRow, via, x, y, n, n2});
    ++putRowCalls_;
    // A refused row is logged and counted but never reaches the images.
    return refusePutRow && *refusePutRow == putRowCalls_ ? 0 : host_.putRow(x, y, n, p, n2);
}

}  // namespace fx::testing
