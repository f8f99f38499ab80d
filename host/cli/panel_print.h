// A settings panel as text: one line per template item, indented by depth.
#pragma once

#include <string>

#include "platform/win16/win16.h"

namespace fx::cli {

std::string panelText(HWND panel);

}  // namespace fx::cli
