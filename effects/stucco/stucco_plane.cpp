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

// The flush groups a batch by row with a counting sort over the rows it
// spans: a batch of Stucco's spans few rows (a crack line wanders over five,
// a batch of walkers over a few dozen), so it costs two passes over the
// batch. Entries of one row keep their queued order, as they are placed in
// queue order; each row's entries are applied right after its one seek.
// Rows are counted from the first entry's row less half the counts, so one
// pass both counts and finds the rows spanned; a batch reaching beyond them
// is sorted by merging instead.
enum : INT { SORT_ROWS_MAX = 4096, SORT_RUN = 16 };
static WORD awRowEnd[SORT_ROWS_MAX];  // per row spanned: its count, then the end of its entries
// Per entry grouped by row: x in the low word, the value above it.
static DWORD adwRowEntries[PLANE_QUEUE_SIZE];

static inline LONG EntryRow(const PendingWrite* lpEntry)
{
    return lpEntry->y;
}

// Counts the entries of each row; 0 (the counts cleared) when a row lies
// beyond them.
static INT CountRows(LONG lBase, LONG* lplFirst, LONG* lplLast)
{
    LONG lFirst = SORT_ROWS_MAX, lLast = -1;
    for (INT i = 0; i < nPendingWrites; ++i) {
        LONG r = EntryRow(&aPendingWrites[i]) - lBase;
        if ((DWORD)r >= (DWORD)SORT_ROWS_MAX) {
            for (LONG k = lFirst; k <= lLast; ++k) awRowEnd[k] = 0;
            return 0;
        }
        ++awRowEnd[r];
        lFirst = r < lFirst ? r : lFirst;
        lLast = r > lLast ? r : lLast;
    }
    *lplFirst = lFirst;
    *lplLast = lLast;
    return 1;
}

static void GroupByRow(LONG lBase, LONG lFirst, LONG lLast)
{
    WORD wPlace = 0;
    for (LONG r = lFirst; r <= lLast; ++r) {
        WORD wRow = awRowEnd[r];
        awRowEnd[r] = wPlace;
        wPlace = (WORD)(wPlace + wRow);
    }
    for (INT i = 0; i < nPendingWrites; ++i) {
        const PendingWrite* lpEntry = &aPendingWrites[i];
        adwRowEntries[awRowEnd[EntryRow(lpEntry) - lBase]++] = (DWORD)(WORD)lpEntry->x | (DWORD)lpEntry->bValue << 16;
    }
}

// The rule of a flush for one cell: a crack always lands, anything else only
// on an untouched cell. 1 when it landed (a plain value on a plain cell too).
static inline INT ApplyToCell(BYTE* lpCell, BYTE bValue)
{
    INT fLands = bValue == PLANE_CRACK || *lpCell == PLANE_PLAIN;
    *lpCell = fLands ? bValue : *lpCell;
    return fLands;
}

// One row's entries: the first access seeks the row as PlaneCell does (a
// row that cannot be read is sought again by every entry, as there); once
// the row is held, the others only test their column.
static void ApplyRowEntries(INT y, const DWORD* lpdwEntries, size_t cEntries)
{
    WorkPlane* lpPlane = &planeStucco;
    size_t k = 0;
    for (; k < cEntries && y != lpPlane->nCachedRow; ++k) {
        BYTE* lpCell = PlaneCell((INT)(WORD)lpdwEntries[k], y);
        if (lpCell != nullptr && ApplyToCell(lpCell, (BYTE)(lpdwEntries[k] >> 16))) lpPlane->fDirty = 1;
    }
    if (k == cEntries) return;
    BYTE* lpBuffer = lpPlane->lpBuffer;
    size_t cbStride = lpPlane->uStride;
    LONG lLeft = lpPlane->nLeft;
    DWORD dwLastColumn = (DWORD)((LONG)lpPlane->nRight - lLeft);
    INT fLanded = 0;
    for (; k < cEntries; ++k) {
        DWORD dwColumn = (DWORD)((LONG)(INT)(WORD)lpdwEntries[k] - lLeft);
        if (dwColumn > dwLastColumn) continue;
        fLanded |= ApplyToCell(lpBuffer + dwColumn * cbStride, (BYTE)(lpdwEntries[k] >> 16));
    }
    if (fLanded) lpPlane->fDirty = 1;
}

// Runs of 16 by insertion sort, then bottom-up merges that take from the
// left run on equal rows; for a batch spanning more rows than the counts.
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

static void ApplyMergeSorted(void)
{
    const PendingWrite* lpSorted = MergeSortByRow(aPendingWrites, nPendingWrites);
    for (INT i = 0; i < nPendingWrites; ++i) {
        const PendingWrite* lpEntry = &lpSorted[i];
        BYTE* lpCell = PlaneCell(lpEntry->x, lpEntry->y);
        if (lpCell != nullptr && ApplyToCell(lpCell, lpEntry->bValue)) planeStucco.fDirty = 1;
    }
}

INT PlaneFlush(void)
{
    FxContext* lpHost = lpActiveContext;
    DWORD dwSaved = lpHost->lpfnSelectImage(0);
    lpHost->lpfnSelectImage(planeStucco.lpContext->dwResultImage);
    LONG lBase = nPendingWrites > 0 ? EntryRow(&aPendingWrites[0]) - SORT_ROWS_MAX / 2 : 0;
    LONG lFirst, lLast;
    if (nPendingWrites == 0) {
        // Nothing to apply.
    } else if (CountRows(lBase, &lFirst, &lLast)) {
        GroupByRow(lBase, lFirst, lLast);
        WORD wBegin = 0;
        for (LONG r = lFirst; r <= lLast; ++r) {
            WORD wEnd = awRowEnd[r];
            awRowEnd[r] = 0;
            if (wEnd != wBegin) ApplyRowEntries((INT)(lBase + r), adwRowEntries + wBegin, (size_t)(wEnd - wBegin));
            wBegin = wEnd;
        }
    } else {
        ApplyMergeSorted();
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
