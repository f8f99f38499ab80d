// The host's context record and the service pointers it carries. The fields
// keep the record's order and widths; the bytes the plug-ins never read are
// named reserved gaps. Built for a 32-bit target the record is the 72-byte
// original, byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win16/win16.h"

extern "C" {

// Progress(done, total, 1): nonzero asks the plug-in to stop.
typedef INT (*FxProgressProc)(INT nDone, INT nTotal, INT nConstant1);
// SelectImage(v): selects v, answers the value selected before.
typedef DWORD (*FxSelectImageProc)(DWORD dwImage);
// GetPixels(0, x, y, 0): pixel (x, y) of the selected image, or NULL.
typedef BYTE* (*FxGetPixelsProc)(INT nZero1, INT x, INT y, INT nZero2);
// PutRow(x, y, n, buffer, n): nonzero when the row was stored.
typedef INT (*FxPutRowProc)(INT x, INT y, INT n, const BYTE* lpPixels, INT nAgain);

#if UINTPTR_MAX == 0xFFFFFFFFu
#pragma pack(push, 1)
#endif
typedef struct tagFxContext {
    WORD wReserved0;
    HWND hwndParent;
    FxProgressProc lpfnProgress;
    FxSelectImageProc lpfnSelectImage;
    FxGetPixelsProc lpfnGetPixels;
    FxPutRowProc lpfnPutRow;
    BYTE rgbBackground[3];
    BYTE abReserved23[3];
    DWORD dwSourceImage;
    DWORD dwResultImage;
    BYTE abReserved34[6];
    INT nBytesPerPixel;
    BYTE* lpRowBuffer;
    BYTE abReserved46[6];
    RECT rcRegion;
    BYTE abReserved60[4];
    FARPROC lpfnService16;
    FARPROC lpfnService17;
} FxContext;
#if UINTPTR_MAX == 0xFFFFFFFFu
#pragma pack(pop)
static_assert(offsetof(FxContext, hwndParent) == 2);
static_assert(offsetof(FxContext, lpfnProgress) == 4);
static_assert(offsetof(FxContext, lpfnSelectImage) == 8);
static_assert(offsetof(FxContext, lpfnGetPixels) == 12);
static_assert(offsetof(FxContext, lpfnPutRow) == 16);
static_assert(offsetof(FxContext, rgbBackground) == 20);
static_assert(offsetof(FxContext, dwSourceImage) == 26);
static_assert(offsetof(FxContext, dwResultImage) == 30);
static_assert(offsetof(FxContext, nBytesPerPixel) == 40);
static_assert(offsetof(FxContext, lpRowBuffer) == 42);
static_assert(offsetof(FxContext, rcRegion) == 52);
static_assert(offsetof(FxContext, lpfnService16) == 64);
static_assert(offsetof(FxContext, lpfnService17) == 68);
static_assert(sizeof(FxContext) == 72);
#endif

}  // extern "C"
