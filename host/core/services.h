// The four host services as an interface, and their binding to the plain
// function pointers a context record carries. Two binding slots exist so a
// test can give _FXPROCESS a record whose pointers differ from the record
// given to _FXSTART.
#pragma once

#include "framework/plugin/fx_context.h"

namespace fx {

class Services {
public:
    virtual ~Services() = default;
    virtual INT progress(INT done, INT total, INT constant1) = 0;
    virtual DWORD selectImage(DWORD image) = 0;
    virtual BYTE* getPixels(INT zero1, INT x, INT y, INT zero2) = 0;
    virtual INT putRow(INT x, INT y, INT n, const BYTE* pixels, INT nAgain) = 0;
};

struct ServiceTable {
    FxProgressProc progress;
    FxSelectImageProc selectImage;
    FxGetPixelsProc getPixels;
    FxPutRowProc putRow;

    void storeIn(FxContext& record) const
    {
        record.lpfnProgress = progress;
        record.lpfnSelectImage = selectImage;
        record.lpfnGetPixels = getPixels;
        record.lpfnPutRow = putRow;
    }
};

// Routes one slot's function pointers to a Services object for its lifetime.
// A call through an unbound slot answers "stop" / NULL / refused.
class ServiceBinding {
public:
    static constexpr int kSlots = 2;
    ServiceBinding(Services& services, int slot);
    ~ServiceBinding();
    ServiceBinding(const ServiceBinding&) = delete;
    ServiceBinding& operator=(const ServiceBinding&) = delete;

    const ServiceTable& table() const { return table_; }

private:
    int slot_;
    ServiceTable table_;
};

}  // namespace fx
