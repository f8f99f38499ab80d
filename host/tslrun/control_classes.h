// The window classes of the panel and its controls, one per template class code.
#pragma once

#include "host/tslrun/panel_template.h"
#include "platform/win16/win16.h"

namespace tsl {

// The registered class name for a template class code.
const char* windowClassName(ClassCode code);

// Registers every class once per process; later calls do nothing.
void registerControlClasses();

}  // namespace tsl
