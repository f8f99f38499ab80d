// Stucco's work plane: the one-row cache, the deferred writes and their
// stable sort by row.
#include "effects/stucco/stucco_plane.h"

#include "framework/plugin/exports.h"

WorkPlane planeStucco;
PendingWrite aPendingWrites[PLANE_QUEUE_SIZE];
INT nPendingWrites;

// Scratch for the sort: a fixed array, as nothing is allocated.
static PendingWrite aSortScratch[PLANE_QUEUE_SIZE];

static size_t CellOffset(INT x)
{
    return (size_t)((LONG)x - planeStucco.nLeft) * (size_t)planeStucco.uStride;
}

INT PlaneInit(FxContext* lpContext)
{
    FxContext* lpHost = lpActiveContext;
    WorkPlane* lpPlane = &planeStucco;
    lpPlane->lpContext = lpContext;
    lpPlane->lpBuffer = lpContext->lpRowBuffer;
    lpPlane->uStride = (UINT)lpContext->nBytesPerPixel;
    lpPlane->nLeft = lpContext->rcRegion.left;
    lpPlane->nTop = lpContext->rcRegion.top;
    lpPlane->nRight = lpContext->rcRegion.right;
    lpPlane->nBottom = lpContext->rcRegion.bottom;
    lpPlane->span.x = lpPlane->nLeft;
    lpPlane->span.nWidth = (INT)((LONG)lpPlane->nRight - lpPlane->nLeft + 1);
    lpPlane->span.nHeight = 1;
    INT nWidth = lpPlane->span.nWidth;

    HCURSOR hcurSaved = SetCursor(LoadCursor(0, IDC_WAIT));
    DWORD dwSaved = lpHost->lpfnSelectImage(0);
    for (LONG x = lpPlane->nLeft; x <= lpPlane->nRight; ++x) lpPlane->lpBuffer[CellOffset((INT)x)] = PLANE_PLAIN;
    lpHost->lpfnSelectImage(lpContext->dwResultImage);
    for (LONG y = lpPlane->nTop; y <= lpPlane->nBottom; ++y) {
        if (lpHost->lpfnPutRow(lpPlane->nLeft, (INT)y, nWidth, lpPlane->lpBuffer, nWidth) == 0) {
            lpHost->lpfnSelectImage(dwSaved);
            SetCursor(hcurSaved);
            return 0;
        }
    }
    // The buffer holds exactly what the bottom row received.
    lpPlane->fDirty = 0;
    lpPlane->nCachedRow = lpPlane->nBottom;
    lpPlane->span.y = lpPlane->nBottom;
    // The top row is fetched while the result image is still selected, so
    // that it is the fill just stored. When the host gives no pixels for it
    // the cache keeps the bottom row, which is consistent: not a fault yet.
    PlaneSeekRow(lpPlane->nLeft, lpPlane->nTop);
    lpPlane->fReadFailed = 0;
    lpHost->lpfnSelectImage(dwSaved);
    SetCursor(hcurSaved);
    return 1;
}

INT PlaneSeekRow(INT x, INT y)
{
    WorkPlane* lpPlane = &planeStucco;
    if (y != lpPlane->nCachedRow) {
        if (y < lpPlane->nTop || y > lpPlane->nBottom) return 0;
        FxContext* lpHost = lpActiveContext;
        INT nWidth = lpPlane->span.nWidth;
        // Once any cell was written, every row left is stored, changed or not.
        if (lpPlane->fDirty) {
            lpPlane->span.y = lpPlane->nCachedRow;
            lpHost->lpfnPutRow(lpPlane->nLeft, lpPlane->nCachedRow, nWidth, lpPlane->lpBuffer, nWidth);
        }
        lpPlane->span.y = y;
        if (!CopyImageRow(&lpPlane->span, lpPlane->lpBuffer, nWidth)) {
            // No pixels for a row inside the region: the buffer still holds
            // the row before, so the access is refused rather than sent to
            // the wrong row, and the flush reports the fault.
            lpPlane->span.y = lpPlane->nCachedRow;
            lpPlane->fReadFailed = 1;
            return 0;
        }
        lpPlane->nCachedRow = y;
    }
    return x >= lpPlane->nLeft && x <= lpPlane->nRight;
}

// Cell (x, y) after PlaneSeekRow, or NULL where it refuses the access; the
// held row is tested inline.
static inline BYTE* PlaneCell(INT x, INT y)
{
    const WorkPlane* lpPlane = &planeStucco;
    INT fAccess = y == lpPlane->nCachedRow ? x >= lpPlane->nLeft && x <= lpPlane->nRight : PlaneSeekRow(x, y);
    return fAccess ? lpPlane->lpBuffer + CellOffset(x) : nullptr;
}

INT PlaneGet(INT x, INT y, BYTE* lpbOut)
{
    if (!PlaneSeekRow(x, y)) return 0;
    *lpbOut = planeStucco.lpBuffer[CellOffset(x)];
    return 1;
}

INT PlanePut(INT x, INT y, BYTE bValue)
{
    if (!PlaneSeekRow(x, y)) return 0;
    planeStucco.lpBuffer[CellOffset(x)] = bValue;
    planeStucco.fDirty = 1;
    return 1;
}

void PlaneClearQueue(void)
{
    nPendingWrites = 0;
}

INT CompareByRow(const PendingWrite* lpA, const PendingWrite* lpB)
{
    if (lpA->y < lpB->y) return -1;
    if (lpA->y > lpB->y) return 1;
    return 0;
}

// A stable sort by row into a fixed scratch array. A batch of Stucco's
// spans few rows (a crack line wanders over five, a batch of walkers over a
// few dozen), so a counting sort over the rows spanned costs a few passes
// over the batch; entries of one row keep their queued order because they
// are placed in queue order. A merge sort of the whole batch took several
// times as long and dominated the densest cracks; it remains for a batch
// spanning more rows than the counts hold.
enum : INT { SORT_ROWS_MAX = 4096, SORT_RUN = 16 };
static WORD awRowStart[SORT_ROWS_MAX];  // per row spanned: its count, then its first place

static const PendingWrite* CountingSortByRow(const PendingWrite* lpEntries, INT nCount, INT yMin, size_t cRows)
{
    for (size_t r = 0; r < cRows; ++r) awRowStart[r] = 0;
    for (INT i = 0; i < nCount; ++i) ++awRowStart[(LONG)lpEntries[i].y - yMin];
    WORD wPlace = 0;
    for (size_t r = 0; r < cRows; ++r) {
        WORD wRow = awRowStart[r];
        awRowStart[r] = wPlace;
        wPlace = (WORD)(wPlace + wRow);
    }
    for (INT i = 0; i < nCount; ++i) aSortScratch[awRowStart[(LONG)lpEntries[i].y - yMin]++] = lpEntries[i];
    return aSortScratch;
}

// Runs of 16 by insertion sort, then bottom-up merges that take from the
// left run on equal rows.
static const PendingWrite* MergeSortByRow(PendingWrite* lpEntries, INT nCount)
{
    for (INT i0 = 0; i0 < nCount; i0 = (INT)(i0 + SORT_RUN)) {
        INT n = nCount - i0 < SORT_RUN ? (INT)(nCount - i0) : (INT)SORT_RUN;
        PendingWrite* lpRun = lpEntries + i0;
        for (INT i = 1; i < n; ++i) {
            PendingWrite entry = lpRun[i];
            INT j = i;
            for (; j > 0 && CompareByRow(&lpRun[j - 1], &entry) > 0; --j) lpRun[j] = lpRun[j - 1];
            lpRun[j] = entry;
        }
    }
    PendingWrite* lpFrom = lpEntries;
    PendingWrite* lpTo = aSortScratch;
    for (LONG lRun = SORT_RUN; lRun < nCount; lRun *= 2) {
        for (LONG lLow = 0; lLow < nCount; lLow += 2 * lRun) {
            LONG lMid = lLow + lRun < nCount ? lLow + lRun : nCount;
            LONG lHigh = lLow + 2 * lRun < nCount ? lLow + 2 * lRun : nCount;
            LONG i = lLow, j = lMid, k = lLow;
            while (i < lMid && j < lHigh)
                lpTo[k++] = CompareByRow(&lpFrom[j], &lpFrom[i]) < 0 ? lpFrom[j++] : lpFrom[i++];
            while (i < lMid) lpTo[k++] = lpFrom[i++];
            while (j < lHigh) lpTo[k++] = lpFrom[j++];
        }
        PendingWrite* lpSwap = lpFrom;
        lpFrom = lpTo;
        lpTo = lpSwap;
    }
    return lpFrom;
}

// The entries sorted, in the queue or in the scratch array.
static const PendingWrite* SortByRow(PendingWrite* lpEntries, INT nCount)
{
    if (nCount < 2) return lpEntries;
    INT yMin = lpEntries[0].y, yMax = lpEntries[0].y;
    for (INT i = 1; i < nCount; ++i) {
        if (lpEntries[i].y < yMin) yMin = lpEntries[i].y;
        if (lpEntries[i].y > yMax) yMax = lpEntries[i].y;
    }
    LONG lRows = (LONG)yMax - yMin + 1;
    if (lRows <= SORT_ROWS_MAX) return CountingSortByRow(lpEntries, nCount, yMin, (size_t)lRows);
    return MergeSortByRow(lpEntries, nCount);
}

INT PlaneFlush(void)
{
    FxContext* lpHost = lpActiveContext;
    DWORD dwSaved = lpHost->lpfnSelectImage(0);
    lpHost->lpfnSelectImage(planeStucco.lpContext->dwResultImage);
    const PendingWrite* lpSorted = SortByRow(aPendingWrites, nPendingWrites);
    for (INT i = 0; i < nPendingWrites; ++i) {
        const PendingWrite* lpEntry = &lpSorted[i];
        BYTE* lpCell = PlaneCell(lpEntry->x, lpEntry->y);
        if (lpCell == nullptr) continue;
        // A wall lands only on an untouched cell: the first one stays.
        if (lpEntry->bValue == PLANE_CRACK || *lpCell == PLANE_PLAIN) {
            *lpCell = lpEntry->bValue;
            planeStucco.fDirty = 1;
        }
    }
    nPendingWrites = 0;
    lpHost->lpfnSelectImage(dwSaved);
    return planeStucco.fReadFailed ? 0 : 1;
}

void PlaneWriteBack(void)
{
    FxContext* lpHost = lpActiveContext;
    WorkPlane* lpPlane = &planeStucco;
    DWORD dwSaved = lpHost->lpfnSelectImage(0);
    lpHost->lpfnSelectImage(lpPlane->lpContext->dwResultImage);
    lpPlane->span.y = lpPlane->nCachedRow;
    lpHost->lpfnPutRow(lpPlane->nLeft, lpPlane->nCachedRow, lpPlane->span.nWidth, lpPlane->lpBuffer,
                       lpPlane->span.nWidth);
    lpHost->lpfnSelectImage(dwSaved);
}
