/*
 * Writes text to stdout and stderr through C stdio. A failed stdout write leaves its errno in
 * gOutErrno, and outputFailure, called last, flushes and turns that into words.
 */
#include "host/cli/messages.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fx::cli {
namespace {

int gOutErrno = 0;  // the first failure writing stdout

}  // namespace

std::string shown(const std::filesystem::path& path)
{
    return escaped(path.native());
}

void writeErr(std::string_view text) noexcept
{
    if (!text.empty()) (void)std::fwrite(text.data(), 1, text.size(), stderr);
    (void)std::fflush(stderr);
    // A past failure must not mark the stream for later messages.
    std::clearerr(stderr);
}

void writeOut(std::string_view text) noexcept
{
    if (text.empty()) return;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && gOutErrno == 0)
        gOutErrno = errno != 0 ? errno : EIO;
}

void errLine(std::string_view line) noexcept
{
    try {
        writeErr(escaped(line) + "\n");
    } catch (...) {
    }
}

std::string outputFailure() noexcept
{
    // Keeps an old errno from being taken for the flush's.
    errno = 0;
    // Buffered text may fail only now, after fwrite reported success.
    if (std::fflush(stdout) != 0 && gOutErrno == 0) gOutErrno = errno != 0 ? errno : EIO;
    // Catches failures flagged on the stream outside writeOut.
    if (gOutErrno == 0 && std::ferror(stdout)) gOutErrno = EIO;
    if (gOutErrno == 0) return {};
    try {
        return std::strerror(gOutErrno);
    } catch (...) {
        return {};
    }
}

}  // namespace fx::cli
