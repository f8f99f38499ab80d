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
    : source_(std::move(source)), result_(source_.image().width(), source_.image().height(), source_.image().format()),
      stored_(static_cast<std::size_t>(source_.image().height()), 0),
      rowBuffer_(std::max<std::size_t>(source_.image().stride(), 1), 0)
{
}

ImageHost::ImageHost(Image& source, const RowProgress& decoded)
    : source_(source, decoded), result_(source.width(), source.height(), source.format()),
      stored_(static_cast<std::size_t>(source.height()), 0), rowBuffer_(std::max<std::size_t>(source.stride(), 1), 0)
{
}

FxContext ImageHost::makeRecord(const ServiceTable& table, HWND parent, const Region& region,
                                const std::array<BYTE, 3>& background)
{
    const Image& source = source_.image();
    if (region.left < 0 || region.top < 0 || region.right >= source.width() || region.bottom >= source.height() ||
        region.right > 32767 || region.bottom > 32767)
        throw std::invalid_argument("region outside the image");
    region_ = region;
    handOff_.setRegion(region.top, region.bottom);
    FxContext record{};
    record.hwndParent = parent;
    table.storeIn(record);
    std::copy(background.begin(), background.end(), record.rgbBackground);
    record.dwSourceImage = kSourceImage;
    record.dwResultImage = kResultImage;
    record.nBytesPerPixel = static_cast<INT>(source.bytesPerPixel());
    record.lpRowBuffer = rowBuffer_.data();
    record.rcRegion = {static_cast<int16_t>(region.left), static_cast<int16_t>(region.top),
                       static_cast<int16_t>(region.right), static_cast<int16_t>(region.bottom)};
    return record;
}

INT ImageHost::progress(INT done, INT total, INT)
{
    // 1 asks the plug-in to stop; without a callback the answer is 0.
    return onProgress_ && onProgress_(done, total) ? 1 : 0;
}

DWORD ImageHost::selectImage(DWORD image)
{
    // The old selection is returned so that a caller can restore it; the first call returns 0.
    DWORD previous = selected_;
    selected_ = image;
    return previous;
}

bool ImageHost::fillFromSource(int y) const
{
    const auto row = static_cast<std::size_t>(y);
    if (stored_[row] != 0) return true;
    if (!source_.rowReady(y)) return false;
    std::memcpy(result_.row(y).data(), source_.image().row(y).data(), result_.stride());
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
    Image& source = source_.image();
    if (x < 0 || y < 0 || x >= source.width() || y >= source.height()) return nullptr;
    if (selected_ == kSourceImage) {
        handOff_.sourceRead();
        return source_.rowReady(y) ? source.pixel(x, y) : nullptr;
    }
    // Once the run is over, rows may be read elsewhere: none is filled in.
    if (!handOff_.resultRead(y))
        return stored_[static_cast<std::size_t>(y)] != 0 ? result_.pixel(x, y) : source.pixel(x, y);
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
    if (!handOff_.mayStore(y)) return 0;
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
    handOff_.stored(y);
    return 1;
}

bool ImageHost::beginFinalRead(int top, int count)
{
    return source_.rowsReady(top, count) && handOff_.beginRead(top, count);
}

std::span<const std::uint8_t> ImageHost::finalRow(int y) const
{
    return stored_[static_cast<std::size_t>(y)] != 0 ? std::as_const(result_).row(y) : source_.image().row(y);
}

bool ImageHost::resultEqualsSource() const
{
    for (int y = 0; y < result_.height(); ++y) {
        if (stored_[static_cast<std::size_t>(y)] == 0) continue;
        if (std::memcmp(result_.row(y).data(), source_.image().row(y).data(), result_.stride()) != 0) return false;
    }
    return true;
}

}  // namespace fx
