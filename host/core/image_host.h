// The host's side of one processing run: the source image, the result image
// (a copy of the source until rows are stored), the selection, the row
// buffer, and the four services over them.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "host/core/image.h"
#include "host/core/services.h"

namespace fx {

struct Region {
    int left = 0;
    int top = 0;
    int right = -1;   // inclusive
    int bottom = -1;  // inclusive
    int width() const { return right - left + 1; }
    int height() const { return bottom - top + 1; }
};

class ImageHost : public Services {
public:
    static constexpr DWORD kSourceImage = 1;
    static constexpr DWORD kResultImage = 2;

    // Answers true to ask the plug-in to stop.
    using ProgressCallback = std::function<bool(int done, int total)>;

    explicit ImageHost(Image source);

    // A record for the given window, region and background, with this host's
    // images, format and row buffer and the services of `table`.
    FxContext makeRecord(const ServiceTable& table, HWND parent, const Region& region,
                         const std::array<BYTE, 3>& background);

    void setProgressCallback(ProgressCallback callback) { onProgress_ = std::move(callback); }

    const Image& source() const { return source_; }
    const Image& result() const { return result_; }
    Image& result() { return result_; }
    Image takeResult() { return std::move(result_); }
    DWORD selected() const { return selected_; }

    INT progress(INT done, INT total, INT constant1) override;
    DWORD selectImage(DWORD image) override;
    BYTE* getPixels(INT zero1, INT x, INT y, INT zero2) override;
    INT putRow(INT x, INT y, INT n, const BYTE* pixels, INT nAgain) override;

private:
    Image* selectedImage();

    Image source_;
    Image result_;
    DWORD selected_ = 0;
    std::vector<BYTE> rowBuffer_;
    ProgressCallback onProgress_;
};

}  // namespace fx
