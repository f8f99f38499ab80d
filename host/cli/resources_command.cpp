#include "host/cli/command.h"

namespace fx::cli {

void addResourcesCommand(CLI::App&, int&) {}

}  // namespace fx::cli
