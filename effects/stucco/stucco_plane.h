// Stucco's work plane: one byte per pixel of the region, kept as the first
// byte of each pixel of the result image. Cells are reached through a
// one-row cache in the host's row buffer and through a queue of deferred
// writes applied in ascending row order, so that result rows are read and
// written in sequence. One plane per loaded plug-in; only the Stucco pass
// uses it.
#pragma once

#include <cstddef>

#include "framework/plugin/fx_context.h"
#include "framework/plugin/row_driver.h"
#include "platform/win16/win16.h"

enum : BYTE {
    PLANE_SHADOW = 0,       // a crack wall turned away from the light
    PLANE_CRACK = 64,       // the cell lies on a crack
    PLANE_PLAIN = 127,      // untouched
    PLANE_HIGHLIGHT = 255,  // a crack wall facing the light
};

enum : INT { PLANE_QUEUE_SIZE = 5000 };

#pragma pack(push, 1)
typedef struct tagPendingWrite {
    INT x;
    INT y;
    BYTE bValue;
} PendingWrite;
#pragma pack(pop)
static_assert(sizeof(PendingWrite) == 5);
static_assert(offsetof(PendingWrite, y) == 2 && offsetof(PendingWrite, bValue) == 4);

// The plane's state, valid from PlaneInit to the end of the pass.
typedef struct tagWorkPlane {
    FxContext* lpContext;
    INT nLeft, nTop, nRight, nBottom;
    RowSpan span;  // x = left, y = the row read or written, width, height 1
    INT nCachedRow;
    INT fDirty;       // set by the first cell write; cleared only by PlaneInit
    INT fReadFailed;  // a seek found no pixels for a row inside the region
    BYTE* lpBuffer;   // the host's row buffer
    UINT uStride;     // bytes per pixel
} WorkPlane;

extern WorkPlane planeStucco;
extern PendingWrite aPendingWrites[PLANE_QUEUE_SIZE];
extern INT nPendingWrites;

// Fills the region's plane with PLANE_PLAIN and stores it in the result
// image. 0 when the host refuses a row (selection and cursor restored).
INT PlaneInit(FxContext* lpContext);
// Makes row y the cached row; 1 when cell (x, y) may then be accessed.
INT PlaneSeekRow(INT x, INT y);
INT PlaneGet(INT x, INT y, BYTE* lpbOut);
INT PlanePut(INT x, INT y, BYTE bValue);
void PlaneClearQueue(void);
// Applies the queue in row order under the result image and empties it:
// PLANE_CRACK always lands, any other value only on a PLANE_PLAIN cell.
// 0 when a row of the region could not be read since PlaneInit.
INT PlaneFlush(void);
// Defers a write; a full queue is flushed first. Inline: the crack phases
// queue five writes a crack point.
inline void PlaneQueue(INT x, INT y, BYTE bValue)
{
    if (nPendingWrites == PLANE_QUEUE_SIZE) PlaneFlush();
    PendingWrite* lpEntry = &aPendingWrites[nPendingWrites++];
    lpEntry->x = x;
    lpEntry->y = y;
    lpEntry->bValue = bValue;
}
// Stores the cached row in the result image.
void PlaneWriteBack(void);
INT CompareByRow(const PendingWrite* lpA, const PendingWrite* lpB);
