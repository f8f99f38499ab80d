// A host for tests: the real image services, with every call logged and
// failures injected on request. Its services are bound to slot 0 for the
// record given to _FXSTART; `processRecord` gives records bound to slot 1,
// whose calls are logged as made through the wrong record.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "host/core/image_host.h"

namespace fx::testing {

struct ServiceCall {
    enum class Kind { Progress, SelectImage, GetPixels, PutRow };
    Kind kind;
    bool viaProcessRecord;
    int a = 0, b = 0, c = 0, d = 0;  // the arguments, in order (PutRow: x, y, n, nAgain)
    bool operator==(const ServiceCall&) const = default;
};

class RecordingHost : public Services {
public:
    explicit RecordingHost(Image source);

    std::optional<int> cancelAtProgress;       // 1-based call that answers "stop"
    std::optional<int> refusePutRow;           // 1-based call that answers 0
    std::set<int> nullRows;                    // rows whose GetPixels answers NULL
    std::function<void(int call)> onProgress;  // runs inside every Progress call (1-based)

    // A record with this host's images and slot-0 services (for _FXSTART).
    FxContext startRecord(HWND parent, const Region& region, std::array<BYTE, 3> background = {255, 255, 255});
    // The same record with slot-1 services (for _FXPROCESS).
    FxContext processRecord(HWND parent, const Region& region, std::array<BYTE, 3> background = {255, 255, 255});

    const std::vector<ServiceCall>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }
    const ImageHost& images() const { return host_; }
    ImageHost& images() { return host_; }

    INT progress(INT done, INT total, INT constant1) override { return doProgress(false, done, total, constant1); }
    DWORD selectImage(DWORD image) override { return doSelect(false, image); }
    BYTE* getPixels(INT z1, INT x, INT y, INT z2) override { return doGetPixels(false, z1, x, y, z2); }
    INT putRow(INT x, INT y, INT n, const BYTE* p, INT n2) override { return doPutRow(false, x, y, n, p, n2); }

private:
    class ProcessSlot : public Services {
    public:
        explicit ProcessSlot(RecordingHost& owner) : owner_(owner) {}
        INT progress(INT done, INT total, INT c) override { return owner_.doProgress(true, done, total, c); }
        DWORD selectImage(DWORD image) override { return owner_.doSelect(true, image); }
        BYTE* getPixels(INT z1, INT x, INT y, INT z2) override { return owner_.doGetPixels(true, z1, x, y, z2); }
        INT putRow(INT x, INT y, INT n, const BYTE* p, INT n2) override
        {
            return owner_.doPutRow(true, x, y, n, p, n2);
        }

    private:
        RecordingHost& owner_;
    };

    INT doProgress(bool via, INT done, INT total, INT constant1);
    DWORD doSelect(bool via, DWORD image);
    BYTE* doGetPixels(bool via, INT z1, INT x, INT y, INT z2);
    INT doPutRow(bool via, INT x, INT y, INT n, const BYTE* p, INT n2);

    ImageHost host_;
    ProcessSlot processSlot_{*this};
    ServiceBinding startBinding_{*this, 0};
    ServiceBinding processBinding_{processSlot_, 1};
    std::vector<ServiceCall> calls_;
    int progressCalls_ = 0;
    int putRowCalls_ = 0;
};

}  // namespace fx::testing
