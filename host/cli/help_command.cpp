#include "host/cli/command.h"

namespace fx::cli {

void addHelpCommand(CLI::App&, int&) {}

}  // namespace fx::cli
