// What a file that is no plug-in is, for the message that refuses it.
#pragma once

#include <filesystem>
#include <string>

namespace fx::cli {

// "a PNG image", "a program", "a FIFO", or "" when its first bytes (or its
// status, for a file that is no regular one) do not tell.
std::string fileKind(const std::filesystem::path& path);

}  // namespace fx::cli
