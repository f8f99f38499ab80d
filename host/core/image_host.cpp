/*
 * Serves a plug-in's reads and writes over a source image and its copy. makeRecord hands out the
 * image handles, region and row buffer; selectImage then decides which image later getPixels and
 * putRow calls act on. Service requests that cannot be met are answered with null or 0, not an
 * exception.
 */
#include "host/core/image_host.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace fx {

// The row buffer holds a whole image row, so every record made for any
// region shares it and none is left pointing at freed memory.
ImageHost::ImageHost(Image source)
    : source_(std::move(source)), result_(source_), rowBuffer_(std::max<std::size_t>(source_.stride(), 1), 0)
{
}

FxContext ImageHost::makeRecord(const ServiceTable& table, HWND parent, const Region& region,
                                const std::array<BYTE, 3>& background)
{
    // Edges are inclusive, so a 100-wide image allows right up to 99; 32767 is the most the
    // record's 16-bit fields hold.
    if (region.left < 0 || region.top < 0 || region.right >= source_.width() || region.bottom >= source_.height() ||
        region.right > 32767 || region.bottom > 32767)
        throw std::invalid_argument("region outside the image");
    FxContext record{};
    record.hwndParent = parent;
    table.storeIn(record);
    std::copy(background.begin(), background.end(), record.rgbBackground);
    record.dwSourceImage = kSourceImage;
    record.dwResultImage = kResultImage;
    record.nBytesPerPixel = static_cast<INT>(source_.bytesPerPixel());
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

Image* ImageHost::selectedImage()
{
    if (selected_ == kSourceImage) return &source_;
    if (selected_ == kResultImage) return &result_;
    return nullptr;
}

BYTE* ImageHost::getPixels(INT, INT x, INT y, INT)
{
    Image* image = selectedImage();
    if (image == nullptr || x < 0 || y < 0 || x >= image->width() || y >= image->height()) return nullptr;
    return image->pixel(x, y);
}

INT ImageHost::putRow(INT x, INT y, INT n, const BYTE* pixels, INT nAgain)
{
    // Only the result image takes rows; the source never changes.
    if (selected_ != kResultImage || pixels == nullptr || n != nAgain || n < 0) return 0;
    // A row is stored whole or not at all: in a 10-wide image, x = 8 with n = 3 ends at 11 and is
    // refused.
    if (x < 0 || y < 0 || y >= result_.height() || x + n > result_.width()) return 0;
    std::memcpy(result_.pixel(x, y), pixels,
                static_cast<std::size_t>(n) * static_cast<std::size_t>(result_.bytesPerPixel()));
    return 1;
}

}  // namespace fx
