// The host's side of one processing run: the source image, the result image
// (the source, row by row, until rows are stored), the selection, the row
// buffer, and the four services over them.
//
// The source may still be arriving (ArrivingSource): a request for a row
// not yet there waits for it. Finished rows of the result can be read on
// other threads (an encoder) once no later call can change them (RowHandOff).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "host/core/arriving_source.h"
#include "host/core/image.h"
#include "host/core/region.h"
#include "host/core/row_hand_off.h"
#include "host/core/row_progress.h"
#include "host/core/services.h"

namespace fx {

class ImageHost : public Services {
public:
    static constexpr DWORD kSourceImage = 1;
    static constexpr DWORD kResultImage = 2;

    // Answers true to ask the plug-in to stop.
    using ProgressCallback = std::function<bool(int done, int total)>;

    // Over a whole source image, which the host keeps.
    explicit ImageHost(Image source);
    // Over `source` as a decoder fills it: `decoded` counts its rows. Both
    // outlive the host, and nothing but the decoder writes the source.
    ImageHost(Image& source, const RowProgress& decoded);

    // A record for the given window, region and background, with this host's
    // images, format and row buffer and the services of `table`.
    FxContext makeRecord(const ServiceTable& table, HWND parent, const Region& region,
                         const std::array<BYTE, 3>& background);

    void setProgressCallback(ProgressCallback callback) { onProgress_ = std::move(callback); }

    const Image& source() const { return source_.image(); }
    // The whole result: rows never stored are filled in from the source.
    const Image& result() const;
    Image& result();
    Image takeResult();
    // Frees the result once nothing will read or store it again.
    void dropResult() { result_ = Image(); }
    DWORD selected() const { return selected_; }

    INT progress(INT done, INT total, INT constant1) override;
    DWORD selectImage(DWORD image) override;
    BYTE* getPixels(INT zero1, INT x, INT y, INT zero2) override;
    INT putRow(INT x, INT y, INT n, const BYTE* pixels, INT nAgain) override;

    // ---- finished rows, for a reader on another thread (RowHandOff) ----

    // Over the last record's region.
    void handOffRowsInOrder() { handOff_.handOffRowsInOrder(); }
    void handOffRowsInOrderOnceSourceRead() { handOff_.handOffRowsInOrderOnceSourceRead(); }
    bool handOffBroken() const { return handOff_.broken(); }
    void endRun(bool complete) { handOff_.endRun(complete); }
    // Waits until rows top..top+count-1 are final and decoded, then keeps
    // them so until endFinalRead(); false when they never will be.
    bool beginFinalRead(int top, int count);
    void endFinalRead() { handOff_.endRead(); }
    // A final row: as stored, or the source's where none was.
    std::span<const std::uint8_t> finalRow(int y) const;
    // Whether every stored row holds its source's pixels (the source whole).
    bool resultEqualsSource() const;

private:
    // Gives a result row its source's pixels before it is first used.
    bool fillFromSource(int y) const;
    void fillAllFromSource() const;

    ArrivingSource source_;
    // The result's rows are written only where stored or first read.
    mutable Image result_;
    mutable std::vector<std::uint8_t> stored_;
    Region region_;
    DWORD selected_ = 0;
    std::vector<BYTE> rowBuffer_;
    ProgressCallback onProgress_;
    // Result rows above this one are prepared for the stores, a band at a time.
    int preparedUntil_ = 0;
    static constexpr int kPrepareRows = 64;

    RowHandOff handOff_;
};

}  // namespace fx
