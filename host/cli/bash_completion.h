// bash completion for fx, made from its command line's own definition:
// commands, each command's options, the values an option takes from a fixed
// list, effect names, files and folders.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace fx::cli {

// A script to source (or install in bash-completion's folder) that
// completes fx as `app` defines it.
std::string bashCompletion(const CLI::App& app);

}  // namespace fx::cli
