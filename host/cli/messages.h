// Everything fx prints goes through here. Writing never throws: a closed or
// full stderr costs the message, never the run; a failed write to stdout is
// remembered, and main turns it into an error at the end.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <fmt/format.h>

#include "host/run/escaped_text.h"

namespace fx::cli {

// Control characters shown as escapes.
using run::escaped;

// A path as it is shown in messages: escaped.
std::string shown(const std::filesystem::path& path);

// Writes `text` as it is; failures are ignored.
void writeErr(std::string_view text) noexcept;
// Writes `text` as it is; a failure is remembered for outputFailure().
void writeOut(std::string_view text) noexcept;

// One message line on stderr: `line` escaped, then a newline.
void errLine(std::string_view line) noexcept;

template <typename... Args>
void errLine(fmt::format_string<Args...> format, Args&&... args) noexcept
{
    try {
        errLine(std::string_view(fmt::format(format, std::forward<Args>(args)...)));
    } catch (...) {
        // Out of memory formatting a message: nothing better to do.
    }
}

template <typename... Args>
void out(fmt::format_string<Args...> format, Args&&... args) noexcept
{
    try {
        writeOut(fmt::format(format, std::forward<Args>(args)...));
    } catch (...) {
    }
}

// Flushes stdout; the reason any write to it failed ("No space left on
// device"), or empty when everything reached it.
std::string outputFailure() noexcept;

}  // namespace fx::cli
