#include "host/cli/command.h"

namespace fx::cli {

void addPanelCommand(CLI::App&, int&) {}

}  // namespace fx::cli
