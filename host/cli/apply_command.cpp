#include "host/cli/command.h"

namespace fx::cli {

void addApplyCommand(CLI::App&, int&) {}

}  // namespace fx::cli
