// Byte buffers, pixel rows and zero-terminated texts: copying, filling,
// reversing, bit and nibble expansion, byte counting, case folding,
// comparison and searching. Case folding touches only A-Z and a-z.
//
// Counts: a signed count does nothing when zero or negative; an unsigned
// count of 0 does nothing. Null texts give null (or 0) and touch nothing.
#pragma once

#include "platform/win16/win16.h"

// Memory. Note FarCopy's source comes first, CopyBytes' destination.
void FarCopy(const void* lpSource, void* lpDest, WORD cb);
void CopyBytes(void* lpDest, const void* lpSource, INT cb);
INT ZeroBytes(void* lpBuffer, WORD cb);  // always 0
void ZeroBytesLong(void* lpBuffer, DWORD cb);
void FillBytes(void* lpBuffer, WORD cb, WORD wValue);     // the low byte of wValue
void FillWords(void* lpBuffer, INT nWords, WORD wValue);  // little-endian words
// nPixels groups of: low byte of w, high byte of w, b.
void FillPixels24(void* lpBuffer, WORD nPixels, WORD w, BYTE b);
void ReplaceNonZeroBytes(BYTE* lpBuffer, WORD cb, BYTE bValue);
void InvertBytes(BYTE* lpBuffer, LONG cb);
void ReverseBytes(BYTE* lpBuffer, INT cb);
void ReversePixels24(BYTE* lpBuffer, INT nPixels);  // each pixel's byte order kept
void SwapBytes16(void* lp);
void SwapBytes32(void* lp);
// Each source byte x gives x & 0xF0, then (x << 4) & 0xFF.
void ExpandNibbles(const BYTE* lpSource, INT cb, BYTE* lpDest);
// Adds 1 to adwCounters[b] for each source byte b; the counters are not cleared.
void CountByteValues(const BYTE* lpSource, INT cb, DWORD* lpadwCounters);
// 1-bit rows hold the leftmost pixel in the top bit of the first byte.
// fInvert 0: a set bit gives 0, a clear one 255; nonzero: the other way.
void BitsToBytes(const BYTE* lpBits, INT nPixels, BYTE* lpBytes, INT fInvert);
// A byte of 127 or less gives a set bit; the last byte's unused bits are clear.
void BytesToBits(const BYTE* lpBytes, INT nPixels, BYTE* lpBits);

// Texts.
LPSTR TextToLower(LPSTR lpszText);  // in place; returns the text
LPSTR TextToUpper(LPSTR lpszText);
INT SameTextNoCase(LPCSTR lpszA, LPCSTR lpszB);  // 1: same length and equal
// 1 when the first n characters are equal (also for n <= 0); 0 when they
// differ or either text is shorter than n.
INT SamePrefixNoCase(LPCSTR lpszA, LPCSTR lpszB, INT n);
// The first character above 0x20, or the terminator.
LPSTR SkipBlanks(LPCSTR lpszText);
// Deletes every character of 0x20 or below in place; returns where the
// terminator stood before.
LPSTR RemoveBlanks(LPSTR lpszText);
// Trailing copies of c become zero bytes; returns the text.
LPSTR TrimTrailingChar(LPSTR lpszText, char c);
// The first c, or null (a zero c is never found).
LPSTR FindChar(LPCSTR lpszText, char c);
// The first place the whole pattern occurs, case folded; null for an empty
// pattern or none.
LPSTR FindTextNoCase(LPCSTR lpszText, LPCSTR lpszPattern);
