// The debug log: diagnostic lines appended to DLLDEBUG.TXT in the root of a
// drive. Its handle is the activation state's hDebugLog; ending an activation
// closes it, and the next line after that starts the file afresh.
#pragma once

#include "platform/win16/win16.h"

// A formatted line (wvsprintf rules) plus "\r\n". The first line creates
// \DLLDEBUG.TXT, emptying it; the file stays open for later lines. A line
// longer than 253 characters is cut there. A null format is the closing
// call: with a log open it writes the closing marker, closes the file and
// reopens c:\DLLDEBUG.TXT at its end for the next lines. Failures are silent.
void DebugLog(LPCSTR lpszFormat, ...);

// One line with the source pixel cache's counters of reads and misses.
void DebugLogCacheStats(void);
