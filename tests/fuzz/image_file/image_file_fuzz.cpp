// The host's image reading (host/io) on arbitrary bytes, written to a file
// of this process and read as fx reads an input, under small limits so that
// a claimed size cannot take the machine. An io::Error is a refusal.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/io/error.h"
#include "host/io/image_file.h"

namespace {

const std::filesystem::path& inputPath()
{
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("fx-image-fuzz-" + std::to_string(::getpid()) + ".img");
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // One decoding thread: the fuzzer runs one input at a time.
    ::setenv("VIPS_CONCURRENCY", "1", 1);
    std::atexit([] { std::filesystem::remove(inputPath()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream out(inputPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const fx::io::ReadLimits limits{std::uint64_t{1} << 22, std::uint64_t{64} << 20};
    try {
        const auto loaded = fx::io::readImage(inputPath(), fx::io::RequestedFormat::Auto, limits);
        const auto& image = loaded.image;
        if (image.width() <= 0 || image.height() <= 0 || image.width() > fx::io::kMaxImageSide ||
            image.height() > fx::io::kMaxImageSide)
            std::abort();
        if (loaded.hasAlpha() &&
            loaded.alpha.size() != static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()))
            std::abort();
    } catch (const fx::io::Error&) {
    }
    return 0;
}
