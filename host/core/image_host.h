// The host's side of one processing run: the source image, the result image
// (the source, row by row, until rows are stored), the selection, the row
// buffer, and the four services over them.
//
// The source may still be arriving: a decoder fills it from the top on
// another thread while the plug-in runs, and a request for a row not yet
// there waits for it. Finished rows of the result can be read on other
// threads (an encoder) once no later call can change them: at the end of
// the run, or earlier when the plug-in stores its rows in order.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "host/core/image.h"
#include "host/core/row_progress.h"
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

    const Image& source() const { return *source_; }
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

    // ---- finished rows, for a reader on another thread ----

    // For a plug-in that stores each row of the last record's region once,
    // top to bottom, and reads nothing back from the result image: rows
    // above a stored row are then final (and those above the region from
    // the start). Should it store a finished row again or read the result,
    // the rows are final only at the end of the run (handOffBroken()).
    void handOffRowsInOrder();
    // The same from the plug-in's first read of the source on, before which
    // it may store and read the result as it likes; then it may read back
    // from the result rows not stored since, if it copies them at once.
    void handOffRowsInOrderOnceSourceRead();
    bool handOffBroken() const;
    // The run is over: every row is final (`complete`), or none ever will be.
    // Later stores are refused.
    void endRun(bool complete);
    // Waits until rows top..top+count-1 are final and decoded, then keeps
    // them so until endFinalRead(); false when they never will be.
    bool beginFinalRead(int top, int count);
    void endFinalRead();
    // A final row: as stored, or the source's where none was.
    std::span<const std::uint8_t> finalRow(int y) const;
    // Whether every stored row holds its source's pixels (the source whole).
    bool resultEqualsSource() const;

private:
    enum class Run { Going, Ended, Failed };

    Image* selectedImage();
    bool sourceRowReady(int y) const { return decoded_ == nullptr || decoded_->waitFor(y + 1); }
    // Gives a result row its source's pixels before it is first used.
    bool fillFromSource(int y) const;
    void fillAllFromSource() const;
    // Whether a store to row y may go ahead.
    bool mayStore(int y);
    void breakHandOff(std::unique_lock<std::mutex>& lock);

    Image ownedSource_;
    Image* source_;
    const RowProgress* decoded_ = nullptr;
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

    // The hand-off to readers on other threads.
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Run run_ = Run::Going;
    bool inOrder_ = false;
    bool broken_ = false;
    // Touched only on the plug-in's thread.
    bool handOffAtSourceRead_ = false;
    bool readsRowsAhead_ = false;
    int released_ = 0;  // in order: rows 0..released_-1 are final
    int readers_ = 0;
    // The fewest final rows a waiting reader needs: a store wakes readers
    // only once their rows are there, and kWakeRowsLater more.
    int wanted_ = -1;
    static constexpr int kWakeRowsLater = 64;
};

}  // namespace fx
