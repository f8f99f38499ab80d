// lstrlen, lstrcpy and lstrcat. A null pointer is answered instead of being
// followed: lstrlen gives 0, the copying calls give NULL and change nothing.
#include <cstring>

#include "platform/win16/win16.h"

extern "C" INT lstrlen(LPCSTR lpszString)
{
    if (lpszString == nullptr) return 0;
    // A 16-bit count: a longer text (impossible within one segment) reads as
    // the largest count rather than as a wrapped, negative one.
    const size_t length = std::strlen(lpszString);
    return static_cast<INT>(length > 32767 ? 32767 : length);
}

extern "C" LPSTR lstrcpy(LPSTR lpszString1, LPCSTR lpszString2)
{
    if (lpszString1 == nullptr || lpszString2 == nullptr) return nullptr;
    std::memmove(lpszString1, lpszString2, std::strlen(lpszString2) + 1);
    return lpszString1;
}

extern "C" LPSTR lstrcat(LPSTR lpszString1, LPCSTR lpszString2)
{
    if (lpszString1 == nullptr || lpszString2 == nullptr) return nullptr;
    std::memmove(lpszString1 + std::strlen(lpszString1), lpszString2, std::strlen(lpszString2) + 1);
    return lpszString1;
}
