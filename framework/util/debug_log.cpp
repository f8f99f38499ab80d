// The debug log on the DOS file calls.
#include "framework/util/debug_log.h"

#include <cstdarg>

#include "framework/pixels/source_cache.h"
#include "framework/plugin/exports.h"

enum : INT {
    DEBUG_LINE_BYTES = 256,
    DEBUG_LINE_CHARS = DEBUG_LINE_BYTES - 3,  // room left for "\r\n" and the terminator
    DEBUG_PATH_BYTES = 32,
    FORMAT_LIMIT_BYTES = 1024,  // wvsprintf never writes more, terminator included
};

static const char szDebugLogName[] = "DLLDEBUG.TXT";
static const char szDebugLogClosed[] = "---------- CLOSED ----------\r\n";

static void DebugLogClose(void)
{
    char szPath[DEBUG_PATH_BYTES];

    _lwrite(hDebugLog, szDebugLogClosed, (UINT)lstrlen(szDebugLogClosed));
    _lclose(hDebugLog);
    lstrcpy(szPath, "c:\\");
    lstrcat(szPath, szDebugLogName);
    hDebugLog = _lopen(szPath, OF_WRITE);
    if (hDebugLog < 0) {
        hDebugLog = 0;
        return;
    }
    _llseek(hDebugLog, 0, 2);
}

void DebugLog(LPCSTR lpszFormat, ...)
{
    if (lpszFormat == nullptr) {
        if (hDebugLog != 0) DebugLogClose();
        return;
    }
    if (hDebugLog == 0) {
        char szPath[DEBUG_PATH_BYTES];
        lstrcpy(szPath, "\\");
        lstrcat(szPath, szDebugLogName);
        hDebugLog = _lcreat(szPath, 0);
        if (hDebugLog < 0) hDebugLog = 0;
    }
    if (hDebugLog == 0) return;

    // wvsprintf knows only its own limit, so the line is formatted at that
    // size and then cut to the line buffer.
    char szFormatted[FORMAT_LIMIT_BYTES];
    va_list args;
    va_start(args, lpszFormat);
    wvsprintf(szFormatted, lpszFormat, args);
    va_end(args);

    char szLine[DEBUG_LINE_BYTES];
    INT cch = 0;
    while (cch < DEBUG_LINE_CHARS && szFormatted[cch] != '\0') {
        szLine[cch] = szFormatted[cch];
        ++cch;
    }
    szLine[cch] = '\0';
    lstrcat(szLine, "\r\n");
    _lwrite(hDebugLog, szLine, (UINT)lstrlen(szLine));
}

void DebugLogCacheStats(void)
{
    // Unsigned: the counters wrap at 2^32 and are never negative.
    DebugLog("Cache_Get_RGB  Calls: %lu  Misses: %lu", dwCacheCalls, dwCacheMisses);
}
