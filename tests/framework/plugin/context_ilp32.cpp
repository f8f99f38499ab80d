// Compiled for a 32-bit target only (see CMakeLists.txt): there the context
// record's offset and size assertions must hold, so the record is the
// 72-byte original.
#include "framework/plugin/fx_context.h"

static_assert(sizeof(void*) == 4, "compile this check with -m32");
