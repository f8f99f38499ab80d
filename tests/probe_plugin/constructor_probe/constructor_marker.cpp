// Code that runs as soon as the library is opened, before any export is
// called: it makes the file that FX_TEST_CONSTRUCTOR_MARKER names. A host
// that only reads the plug-in file as data never makes it.
#include <stdio.h>
#include <stdlib.h>

__attribute__((constructor)) static void MarkOpened(void)
{
    const char* lpszMarker = getenv("FX_TEST_CONSTRUCTOR_MARKER");
    if (lpszMarker == NULL) return;
    FILE* pFile = fopen(lpszMarker, "w");
    if (pFile != NULL) fclose(pFile);
}
