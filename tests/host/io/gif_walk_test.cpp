#include "host/io/gif_walk.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace fx::io {
namespace {

// A GIF made by hand, with where each frame's descriptor starts and where
// its data ends (just past its terminator).
struct HandMadeGif {
    std::string bytes;
    std::vector<std::size_t> starts;
    std::vector<std::size_t> ends;
};

// Three 2 x 1 frames: the first under the global colour table, the second
// with a local one and a comment before it, the third with its data in two
// sub-blocks; then the trailer.
HandMadeGif handMadeGif()
{
    HandMadeGif gif;
    std::string& b = gif.bytes;
    b = "GIF89a";
    b += std::string{2, 0, 1, 0, char(0x81), 0, 0};           // a table of 4 colours
    b += std::string(12, '\x7f');                             // the table
    b += std::string{0x21, char(0xFF), 3, 'a', 'b', 'c', 0};  // an application extension
    const auto frame = [&](bool local, const std::string& data) {
        b += std::string{0x21, char(0xF9), 4, 0, 10, 0, 0, 0};  // a delay
        gif.starts.push_back(b.size());
        b += std::string{0x2C, 0, 0, 0, 0, 2, 0, 1, 0, local ? char(0x80) : char(0)};
        if (local) b += std::string(6, '\x10');  // 2 colours
        b += std::string{2};                     // the code size
        b += data;
        gif.ends.push_back(b.size());
    };
    frame(false, std::string{3, 0x44, 0x01, 0x05, 0});
    b += std::string{0x21, char(0xFE), 2, 'h', 'i', 0};  // a comment
    frame(true, std::string{2, 0x44, 0x01, 0x00});
    frame(false, std::string{1, 0x44, 2, 0x01, 0x05, 0});
    b += ";";
    return gif;
}

GifFrames walk(const std::string& bytes)
{
    const ReadAt read = [&](std::uint64_t offset, std::span<unsigned char> out) {
        if (offset + out.size() > bytes.size()) return false;
        std::memcpy(out.data(), bytes.data() + offset, out.size());
        return true;
    };
    return walkGifFrames(bytes.size(), read);
}

// Every cut of the file: the frames begun before it are counted, and the
// one it falls inside is the cut one.
TEST(WalkGifFrames, CountsTheFramesAndFindsTheOneCutShort)
{
    const HandMadeGif gif = handMadeGif();
    for (std::size_t size = 13; size <= gif.bytes.size(); ++size) {
        SCOPED_TRACE(size);
        std::uint64_t begun = 0;
        std::optional<std::uint64_t> cut;
        for (std::size_t k = 0; k < gif.starts.size(); ++k) {
            if (gif.starts[k] >= size) break;
            ++begun;
            if (gif.ends[k] > size) cut = k;
        }
        const GifFrames frames = walk(gif.bytes.substr(0, size));
        EXPECT_EQ(frames.count, begun);
        EXPECT_EQ(frames.cut, cut);
    }
}

TEST(WalkGifFrames, StopsAtTheTrailerAndAtWhatIsNoBlock)
{
    const HandMadeGif gif = handMadeGif();
    EXPECT_EQ(walk(gif.bytes + "trailing bytes").count, 3u);
    std::string stray = gif.bytes;
    stray[gif.starts[1]] = 0x00;  // no block starts so
    EXPECT_EQ(walk(stray).count, 1u);
    EXPECT_FALSE(walk(stray).cut);
    for (const char* notGif : {"", "GIF89", "GIF88a0123456789", "\x89PNG\r\n\x1a\n0123456789"})
        EXPECT_EQ(walk(notGif).count, 0u) << notGif;
}

}  // namespace
}  // namespace fx::io
