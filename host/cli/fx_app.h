// The fx command line itself: its commands and their options, defined once
// for fx and for the build's generated documentation.
#pragma once

namespace CLI {
class App;
}

namespace fx::cli {

// fx's description, its --version and every command; the callbacks report
// through `exitCode`.
void defineFx(CLI::App& app, int& exitCode);

}  // namespace fx::cli
