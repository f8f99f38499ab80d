// fx's manual page, fx(1), made from its command line's own definition, so
// that it lists every command and option as fx takes them.
#pragma once

#include <string>

namespace CLI {
class App;
}

namespace fx::cli {

// The page in roff (man's) source, for `app` as defineFx makes it.
std::string manPage(const CLI::App& app);

}  // namespace fx::cli
