#include "framework/panel/panel_support.h"

// Runs once per loaded library, at its first activation; nothing to prepare.
INT PanelInit(HINSTANCE)
{
    return 1;
}
