/*
 * Settles which frame of a file is meant and refuses a choice that cannot be read. chooseFrame
 * splits a "NAME[N]" argument into file and frame; refuseUnreadableFrames then needs the loader's
 * nickname and that frame to judge an animated PNG.
 */
#include "host/io/frames.h"

#include <sys/stat.h>

#include <charconv>
#include <string>

#include <fmt/format.h>

#include "host/io/chunk_walk.h"
#include "host/io/error.h"
#include "host/io/format_allow_list.h"
#include "host/io/stream_io.h"

namespace fx::io {

FrameChoice chooseFrame(const std::filesystem::path& given, std::optional<int> page)
{
    const std::string name = given.string();
    struct stat st {};
    // An existing file whose own name ends in brackets wins over the frame reading. lstat does not
    // follow links, so a dangling link counts as existing.
    if (::lstat(given.c_str(), &st) == 0 || !name.ends_with(']')) return {given, page};
    const auto open = name.rfind('[');
    // Refuses an empty name, "[3]", and an empty number, "a[]". With rfind, "a[1][2]" means frame
    // 2 of "a[1]".
    if (open == std::string::npos || open == 0 || open + 2 >= name.size()) return {given, page};
    int frame = 0;
    const char* first = name.data() + open + 1;
    const char* last = name.data() + name.size() - 1;
    const auto [end, ec] = std::from_chars(first, last, frame);
    // The number must fill the brackets: "2x" stops early, a value too large for int sets `ec`,
    // and from_chars accepts a minus sign, hence the last test.
    if (ec != std::errc{} || end != last || frame < 0) return {given, page};
    std::filesystem::path file = name.substr(0, open);
    // "-[N]": frame N of standard input.
    if (file != kStreamName && ::lstat(file.c_str(), &st) != 0) return {given, page};
    if (page && *page != frame)
        throw Error(fmt::format("cannot read '{}': it names frame {}, and --page {} another", name, frame, *page));
    return {file, frame};
}

bool loaderHasFrames(std::string_view loader)
{
    // PNG is absent because its loader has no page to choose.
    return loader == "gifload" || loader == "tiffload" || loader == "webpload" || loader == "heifload";
}

bool writesFrames(const std::filesystem::path& path)
{
    const auto saver = saverForExtension(path.extension().string());
    return saver && (saver->saver == Saver::Gif || saver->saver == Saver::Webp || saver->saver == Saver::Tiff);
}

void refuseUnreadableFrames(std::string_view loader, const std::filesystem::path& file, std::optional<int> page,
                            const std::string& shown)
{
    if (loader != "pngload") return;
    const std::uint64_t frames = animatedPngFrames(file);
    if (frames <= 1) return;
    const std::string choice = fmt::format("--page 0 or as '{}[0]'", file.string());
    if (!page)
        throw FramesError(
            fmt::format("cannot read '{}': it holds {} frames and fx reads one", shown, frames),
            fmt::format("choose it with {}; of an animated PNG fx reads only frame 0, its default image", choice), 1);
    // A negative page turns into a huge unsigned value and is refused here too.
    if (static_cast<std::uint64_t>(*page) >= frames)
        throw Error(
            fmt::format("cannot read '{}': it has no frame {} (it holds {}, 0..{})", shown, *page, frames, frames - 1));
    // The frame exists but the loader cannot reach it, so the error offers one choice, frame 0.
    if (*page != 0)
        throw FramesError(fmt::format("cannot read '{}': of an animated PNG fx reads only frame 0, its default image, "
                                      "not frame {}",
                                      shown, *page),
                          fmt::format("choose it with {}", choice), 1);
}

}  // namespace fx::io
