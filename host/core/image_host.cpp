#include "host/core/image_host.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace fx {

// The row buffer holds a whole image row, so every record made for any
// region shares it and none is left pointing at freed memory. The result
// buffer is made untouched: a row costs memory only once it is written.
ImageHost::ImageHost(Image source)
    : ownedSource_(std::move(source)), source_(&ownedSource_),
      result_(ownedSource_.width(), ownedSource_.height(), ownedSource_.format()),
      stored_(static_cast<std::size_t>(ownedSource_.height()), 0),
      rowBuffer_(std::max<std::size_t>(ownedSource_.stride(), 1), 0)
{
}

ImageHost::ImageHost(Image& source, const RowProgress& decoded)
    : source_(&source), decoded_(&decoded), result_(source.width(), source.height(), source.format()),
      stored_(static_cast<std::size_t>(source.height()), 0), rowBuffer_(std::max<std::size_t>(source.stride(), 1), 0)
{
}

FxContext ImageHost::makeRecord(const ServiceTable& table, HWND parent, const Region& region,
                                const std::array<BYTE, 3>& background)
{
    if (region.left < 0 || region.top < 0 || region.right >= source_->width() || region.bottom >= source_->height() ||
        region.right > 32767 || region.bottom > 32767)
        throw std::invalid_argument("region outside the image");
    region_ = region;
    FxContext record{};
    record.hwndParent = parent;
    table.storeIn(record);
    std::copy(background.begin(), background.end(), record.rgbBackground);
    record.dwSourceImage = kSourceImage;
    record.dwResultImage = kResultImage;
    record.nBytesPerPixel = static_cast<INT>(source_->bytesPerPixel());
    record.lpRowBuffer = rowBuffer_.data();
    record.rcRegion = {static_cast<int16_t>(region.left), static_cast<int16_t>(region.top),
                       static_cast<int16_t>(region.right), static_cast<int16_t>(region.bottom)};
    return record;
}

INT ImageHost::progress(INT done, INT total, INT)
{
    return onProgress_ && onProgress_(done, total) ? 1 : 0;
}

DWORD ImageHost::selectImage(DWORD image)
{
    DWORD previous = selected_;
    selected_ = image;
    return previous;
}

bool ImageHost::fillFromSource(int y) const
{
    const auto row = static_cast<std::size_t>(y);
    if (stored_[row] != 0) return true;
    if (!sourceRowReady(y)) return false;
    std::memcpy(result_.row(y).data(), source_->row(y).data(), result_.stride());
    stored_[row] = 1;
    return true;
}

void ImageHost::fillAllFromSource() const
{
    for (int y = 0; y < result_.height(); ++y) fillFromSource(y);
}

const Image& ImageHost::result() const
{
    fillAllFromSource();
    return result_;
}

Image& ImageHost::result()
{
    fillAllFromSource();
    return result_;
}

Image ImageHost::takeResult()
{
    fillAllFromSource();
    return std::move(result_);
}

BYTE* ImageHost::getPixels(INT, INT x, INT y, INT)
{
    if (selected_ != kSourceImage && selected_ != kResultImage) return nullptr;
    if (x < 0 || y < 0 || x >= source_->width() || y >= source_->height()) return nullptr;
    if (selected_ == kSourceImage) {
        if (handOffAtSourceRead_) {
            handOffAtSourceRead_ = false;
            readsRowsAhead_ = true;
            handOffRowsInOrder();
        }
        return sourceRowReady(y) ? source_->pixel(x, y) : nullptr;
    }
    {
        std::unique_lock lock(mutex_);
        // Once the run is over, rows may be read elsewhere: none is filled in.
        if (run_ != Run::Going) {
            if (stored_[static_cast<std::size_t>(y)] != 0) return result_.pixel(x, y);
            return source_->pixel(x, y);
        }
        // Rows above released_ may be being read; those below are not yet.
        if (inOrder_ && !broken_ && !(readsRowsAhead_ && y >= released_)) breakHandOff(lock);
    }
    if (!fillFromSource(y)) return nullptr;
    // A plug-in that reads its work back from the result tends to go on to
    // the next row: it is fetched into the cache meanwhile.
    if (y + 1 < result_.height()) {
        const auto next = std::as_const(result_).row(y + 1);
        for (std::size_t i = 0; i < next.size(); i += 64) __builtin_prefetch(next.data() + i);
    }
    return result_.pixel(x, y);
}

INT ImageHost::putRow(INT x, INT y, INT n, const BYTE* pixels, INT nAgain)
{
    // Only the result image takes rows; the source never changes.
    if (selected_ != kResultImage || pixels == nullptr || n != nAgain || n < 0) return 0;
    if (x < 0 || y < 0 || y >= result_.height() || x + n > result_.width()) return 0;
    if (!mayStore(y)) return 0;
    if (y >= preparedUntil_) {
        // The rows ahead within the region, which the plug-in will store.
        preparedUntil_ = std::max(std::min(y + kPrepareRows, region_.bottom + 1), y + 1);
        result_.prepareRowsForWriting(y, preparedUntil_ - y);
    }
    // A part of a row keeps the source's pixels beside it.
    if ((x > 0 || n < result_.width()) && !fillFromSource(y)) return 0;
    std::memcpy(result_.pixel(x, y), pixels,
                static_cast<std::size_t>(n) * static_cast<std::size_t>(result_.bytesPerPixel()));
    stored_[static_cast<std::size_t>(y)] = 1;
    if (inOrder_) {
        std::unique_lock lock(mutex_);
        if (!broken_ && y > released_) {
            released_ = y;
            if (wanted_ >= 0 && released_ >= wanted_) {
                wanted_ = -1;
                lock.unlock();
                changed_.notify_all();
            }
        }
    }
    return 1;
}

bool ImageHost::mayStore(int y)
{
    std::unique_lock lock(mutex_);
    if (run_ != Run::Going) return false;
    // Rows above the one just stored, and those outside the region, may be
    // being read: a store there ends the hand-off first.
    if (inOrder_ && !broken_ && (y < released_ || y < region_.top || y > region_.bottom)) breakHandOff(lock);
    return true;
}

void ImageHost::breakHandOff(std::unique_lock<std::mutex>& lock)
{
    broken_ = true;
    changed_.notify_all();
    changed_.wait(lock, [&] { return readers_ == 0; });
}

void ImageHost::handOffRowsInOrder()
{
    const std::lock_guard lock(mutex_);
    inOrder_ = true;
    released_ = std::max(released_, region_.top);
}

void ImageHost::handOffRowsInOrderOnceSourceRead()
{
    handOffAtSourceRead_ = true;
}

bool ImageHost::handOffBroken() const
{
    const std::lock_guard lock(mutex_);
    return broken_;
}

void ImageHost::endRun(bool complete)
{
    {
        const std::lock_guard lock(mutex_);
        run_ = complete ? Run::Ended : Run::Failed;
    }
    changed_.notify_all();
}

bool ImageHost::beginFinalRead(int top, int count)
{
    const int end = top + count;
    if (!sourceRowReady(end - 1)) return false;
    std::unique_lock lock(mutex_);
    const auto inOrderReady = [&] { return inOrder_ && !broken_ && released_ >= end; };
    // Woken some rows after the ones it needs, a reader sleeps through many
    // of the bands it asks for rather than waking at each: a wake costs the
    // plug-in's thread a system call. The region's last stored row is as far
    // as the stores go.
    const int wake = end <= region_.bottom ? std::min(end + kWakeRowsLater, region_.bottom) : end;
    while (run_ == Run::Going && !broken_ && !inOrderReady()) {
        wanted_ = wanted_ < 0 ? wake : std::min(wanted_, wake);
        changed_.wait(lock);
    }
    if (run_ == Run::Failed || (run_ == Run::Going && !inOrderReady())) return false;
    ++readers_;
    return true;
}

void ImageHost::endFinalRead()
{
    {
        const std::lock_guard lock(mutex_);
        --readers_;
    }
    changed_.notify_all();
}

std::span<const std::uint8_t> ImageHost::finalRow(int y) const
{
    return stored_[static_cast<std::size_t>(y)] != 0 ? std::as_const(result_).row(y) : std::as_const(*source_).row(y);
}

bool ImageHost::resultEqualsSource() const
{
    for (int y = 0; y < result_.height(); ++y) {
        if (stored_[static_cast<std::size_t>(y)] == 0) continue;
        if (std::memcmp(result_.row(y).data(), source_->row(y).data(), result_.stride()) != 0) return false;
    }
    return true;
}

}  // namespace fx
