// Text and memory utilities. Offsets are native width: a buffer may exceed
// 64 KB (a row of 32767 3-byte pixels does), so nothing wraps.
//
// Where a count "must be at least 1" (FillPixels24, ReplaceNonZeroBytes), 0
// does nothing instead of running 65536 times, and every text routine
// accepts a null text rather than reading through it.
#include "framework/util/text_memory.h"

#include <cstddef>

static BYTE FoldLower(BYTE b)
{
    return (b >= 'A' && b <= 'Z') ? (BYTE)(b + ('a' - 'A')) : b;
}

static BYTE FoldUpper(BYTE b)
{
    return (b >= 'a' && b <= 'z') ? (BYTE)(b - ('a' - 'A')) : b;
}

void FarCopy(const void* lpSource, void* lpDest, WORD cb)
{
    const BYTE* lpFrom = (const BYTE*)lpSource;
    BYTE* lpTo = (BYTE*)lpDest;
    size_t cWords = cb / 2;
    for (size_t i = 0; i < cWords; ++i) {
        BYTE b0 = lpFrom[2 * i];
        BYTE b1 = lpFrom[2 * i + 1];
        lpTo[2 * i] = b0;
        lpTo[2 * i + 1] = b1;
    }
    if (cb & 1) lpTo[cb - 1] = lpFrom[cb - 1];
}

void CopyBytes(void* lpDest, const void* lpSource, INT cb)
{
    const BYTE* lpFrom = (const BYTE*)lpSource;
    BYTE* lpTo = (BYTE*)lpDest;
    for (INT i = 0; i < cb; ++i) lpTo[i] = lpFrom[i];
}

INT ZeroBytes(void* lpBuffer, WORD cb)
{
    FillBytes(lpBuffer, cb, 0);
    return 0;
}

void ZeroBytesLong(void* lpBuffer, DWORD cb)
{
    BYTE* lp = (BYTE*)lpBuffer;
    for (size_t i = 0; i < (size_t)cb; ++i) lp[i] = 0;
}

void FillBytes(void* lpBuffer, WORD cb, WORD wValue)
{
    BYTE* lp = (BYTE*)lpBuffer;
    BYTE b = LOBYTE(wValue);
    for (size_t i = 0; i < cb; ++i) lp[i] = b;
}

void FillWords(void* lpBuffer, INT nWords, WORD wValue)
{
    BYTE* lp = (BYTE*)lpBuffer;
    for (INT i = 0; i < nWords; ++i) {
        lp[2 * (size_t)i] = LOBYTE(wValue);
        lp[2 * (size_t)i + 1] = HIBYTE(wValue);
    }
}

void FillPixels24(void* lpBuffer, WORD nPixels, WORD w, BYTE b)
{
    BYTE* lp = (BYTE*)lpBuffer;
    for (size_t i = 0; i < nPixels; ++i) {
        lp[3 * i] = LOBYTE(w);
        lp[3 * i + 1] = HIBYTE(w);
        lp[3 * i + 2] = b;
    }
}

void ReplaceNonZeroBytes(BYTE* lpBuffer, WORD cb, BYTE bValue)
{
    for (size_t i = 0; i < cb; ++i)
        if (lpBuffer[i] != 0) lpBuffer[i] = bValue;
}

void InvertBytes(BYTE* lpBuffer, LONG cb)
{
    for (LONG i = 0; i < cb; ++i) lpBuffer[i] = (BYTE)~lpBuffer[i];
}

void ReverseBytes(BYTE* lpBuffer, INT cb)
{
    if (cb <= 0) return;
    size_t i = 0, j = (size_t)cb - 1;
    for (; i < j; ++i, --j) {
        BYTE b = lpBuffer[i];
        lpBuffer[i] = lpBuffer[j];
        lpBuffer[j] = b;
    }
}

void ReversePixels24(BYTE* lpBuffer, INT nPixels)
{
    if (nPixels <= 0) return;
    size_t i = 0, j = (size_t)nPixels - 1;
    for (; i < j; ++i, --j) {
        for (size_t k = 0; k < 3; ++k) {
            BYTE b = lpBuffer[3 * i + k];
            lpBuffer[3 * i + k] = lpBuffer[3 * j + k];
            lpBuffer[3 * j + k] = b;
        }
    }
}

void SwapBytes16(void* lp)
{
    BYTE* lpb = (BYTE*)lp;
    BYTE b = lpb[0];
    lpb[0] = lpb[1];
    lpb[1] = b;
}

void SwapBytes32(void* lp)
{
    BYTE* lpb = (BYTE*)lp;
    BYTE b0 = lpb[0], b1 = lpb[1];
    lpb[0] = lpb[3];
    lpb[1] = lpb[2];
    lpb[2] = b1;
    lpb[3] = b0;
}

void ExpandNibbles(const BYTE* lpSource, INT cb, BYTE* lpDest)
{
    for (INT i = 0; i < cb; ++i) {
        BYTE x = lpSource[i];
        lpDest[2 * (size_t)i] = (BYTE)(x & 0xF0);
        lpDest[2 * (size_t)i + 1] = (BYTE)((x << 4) & 0xFF);
    }
}

void CountByteValues(const BYTE* lpSource, INT cb, DWORD* lpadwCounters)
{
    for (INT i = 0; i < cb; ++i) ++lpadwCounters[lpSource[i]];
}

void BitsToBytes(const BYTE* lpBits, INT nPixels, BYTE* lpBytes, INT fInvert)
{
    BYTE bSet = fInvert ? 255 : 0;
    BYTE bClear = (BYTE)(255 - bSet);
    for (INT i = 0; i < nPixels; ++i) {
        BOOL fBit = (lpBits[(size_t)i >> 3] >> (7 - (i & 7))) & 1;
        lpBytes[i] = fBit ? bSet : bClear;
    }
}

void BytesToBits(const BYTE* lpBytes, INT nPixels, BYTE* lpBits)
{
    BYTE bAcc = 0;
    for (INT i = 0; i < nPixels; ++i) {
        if (lpBytes[i] <= 127) bAcc = (BYTE)(bAcc | (0x80 >> (i & 7)));
        if ((i & 7) == 7) {
            lpBits[(size_t)i >> 3] = bAcc;
            bAcc = 0;
        }
    }
    if (nPixels > 0 && (nPixels & 7) != 0) lpBits[(size_t)nPixels >> 3] = bAcc;
}

LPSTR TextToLower(LPSTR lpszText)
{
    if (lpszText == nullptr) return nullptr;
    for (BYTE* lp = (BYTE*)lpszText; *lp != 0; ++lp) *lp = FoldLower(*lp);
    return lpszText;
}

LPSTR TextToUpper(LPSTR lpszText)
{
    if (lpszText == nullptr) return nullptr;
    for (BYTE* lp = (BYTE*)lpszText; *lp != 0; ++lp) *lp = FoldUpper(*lp);
    return lpszText;
}

INT SameTextNoCase(LPCSTR lpszA, LPCSTR lpszB)
{
    if (lpszA == nullptr || lpszB == nullptr) return 0;
    const BYTE* lpA = (const BYTE*)lpszA;
    const BYTE* lpB = (const BYTE*)lpszB;
    for (size_t i = 0;; ++i) {
        if (FoldLower(lpA[i]) != FoldLower(lpB[i])) return 0;
        if (lpA[i] == 0) return 1;
    }
}

INT SamePrefixNoCase(LPCSTR lpszA, LPCSTR lpszB, INT n)
{
    if (lpszA == nullptr || lpszB == nullptr) return 0;
    const BYTE* lpA = (const BYTE*)lpszA;
    const BYTE* lpB = (const BYTE*)lpszB;
    for (INT i = 0; i < n; ++i) {
        // A terminator inside the first n characters means a shorter text.
        if (lpA[i] == 0 || lpB[i] == 0) return 0;
        if (FoldLower(lpA[i]) != FoldLower(lpB[i])) return 0;
    }
    return 1;
}

LPSTR SkipBlanks(LPCSTR lpszText)
{
    if (lpszText == nullptr) return nullptr;
    const BYTE* lp = (const BYTE*)lpszText;
    while (*lp != 0 && *lp <= 0x20) ++lp;
    return (LPSTR)lp;
}

LPSTR RemoveBlanks(LPSTR lpszText)
{
    if (lpszText == nullptr) return nullptr;
    BYTE* lp = (BYTE*)lpszText;
    size_t iRead = 0, iWrite = 0;
    for (; lp[iRead] != 0; ++iRead)
        if (lp[iRead] > 0x20) lp[iWrite++] = lp[iRead];
    lp[iWrite] = 0;
    return lpszText + iRead;
}

LPSTR TrimTrailingChar(LPSTR lpszText, char c)
{
    if (lpszText == nullptr) return nullptr;
    if (c == 0) return lpszText;
    size_t cch = 0;
    while (lpszText[cch] != 0) ++cch;
    while (cch > 0 && lpszText[cch - 1] == c) lpszText[--cch] = 0;
    return lpszText;
}

LPSTR FindChar(LPCSTR lpszText, char c)
{
    if (lpszText == nullptr || c == 0) return nullptr;
    for (const char* lp = lpszText; *lp != 0; ++lp)
        if (*lp == c) return (LPSTR)lp;
    return nullptr;
}

LPSTR FindTextNoCase(LPCSTR lpszText, LPCSTR lpszPattern)
{
    if (lpszText == nullptr || lpszPattern == nullptr || lpszPattern[0] == 0) return nullptr;
    for (const BYTE* lpStart = (const BYTE*)lpszText; *lpStart != 0; ++lpStart) {
        const BYTE* lpP = (const BYTE*)lpszPattern;
        size_t i = 0;
        while (lpP[i] != 0 && lpStart[i] != 0 && FoldLower(lpStart[i]) == FoldLower(lpP[i])) ++i;
        if (lpP[i] == 0) return (LPSTR)lpStart;
        // The rest of the text is shorter than the pattern.
        if (lpStart[i] == 0) return nullptr;
    }
    return nullptr;
}
