// The ids every plug-in shares: the help button (also the id of the help
// text and of the help cursor) and the panel template resource. Only
// #define NAME NUMBER lines, so that resource scripts can include it too.
#pragma once

#define ID_HELP 30000
#define FX_TEMPLATE_ID 101
#define FX_TEMPLATE_TYPE 256
