// Usage errors as fx says them: one line naming what was not understood,
// with "did you mean" where a known word is close.
#pragma once

#include <string>

namespace CLI {
class App;
class ParseError;
}  // namespace CLI

namespace fx::cli {

// Refuses a first word that names no command before CLI11 sees it (it
// would say only that a command is required). Throws UsageError.
void checkCommandWord(const CLI::App& app, int argc, const char* const* argv);

// The message for a parse error CLI11 raised: stray arguments and unknown
// options named one by one, anything else in CLI11's words on one line.
std::string parseErrorText(const CLI::App& app, const CLI::ParseError& error);

// "fx" or "fx apply": the command whose help the message points to.
std::string commandName(const CLI::App& app);

}  // namespace fx::cli
