// wsprintf on an arbitrary format: the input up to its first NUL is the
// format, the pieces after it (split at NULs) are the texts that %s reads.
// Each argument is a pointer to one of those texts, so every conversion reads
// a value it may: a number conversion takes the pointer's low bits. The
// format is cut before its 33rd '%', so it never asks for more arguments than
// it gets. The output buffer is exactly the 1024 bytes wsprintf may fill.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/win16/win16.h"

namespace {
constexpr std::size_t kArguments = 32;
constexpr std::size_t kOutputBytes = 1024;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\0');
    std::string format = input.substr(0, end);
    std::size_t percents = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && ++percents > kArguments) {
            format.resize(i);
            break;
        }
    }
    // Each text in its own allocation of its exact size.
    std::vector<std::vector<char>> texts;
    if (end != std::string::npos) {
        std::size_t at = end + 1;
        while (at <= input.size()) {
            std::size_t next = input.find('\0', at);
            if (next == std::string::npos) next = input.size();
            texts.emplace_back(input.begin() + static_cast<std::ptrdiff_t>(at),
                               input.begin() + static_cast<std::ptrdiff_t>(next));
            texts.back().push_back('\0');
            at = next + 1;
        }
    }
    if (texts.empty()) texts.push_back({'\0'});
    const char* a[kArguments];
    for (std::size_t i = 0; i < kArguments; ++i) a[i] = texts[i % texts.size()].data();

    std::vector<char> out(kOutputBytes);
    const INT n = wsprintf(out.data(), format.c_str(), a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9],
                           a[10], a[11], a[12], a[13], a[14], a[15], a[16], a[17], a[18], a[19], a[20], a[21], a[22],
                           a[23], a[24], a[25], a[26], a[27], a[28], a[29], a[30], a[31]);
    // The count excludes the terminator (a %c of 0 may put a NUL before it).
    if (n < 0 || static_cast<std::size_t>(n) >= kOutputBytes || out[static_cast<std::size_t>(n)] != '\0') std::abort();
    return 0;
}
