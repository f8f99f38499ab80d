/*
 * Turns a checked 32 x 32 drawing into two linked byte streams, the cursor image and the directory
 * that names it. The settings and rows are checked before any byte is written. The image is built
 * first because the directory records its finished size.
 */
#include "tools/fxrc/cursor.h"

#include "tools/fxrc/art_text.h"
#include "tools/fxrc/error.h"

namespace fxrc {
namespace {
constexpr int kSize = 32;
constexpr std::size_t kRowBytes = kSize / 8;  // already a multiple of 4
}  // namespace

CursorResources compileCursor(std::string_view text, const std::string& fileName, std::uint16_t imageId)
{
    const Art art = readArt(text, {"hotspot"});
    // With no setting there is no line to name, so 0 is passed; with several, the second is
    // blamed.
    if (art.settings.size() != 1)
        throw Error(
            at(fileName, art.settings.empty() ? 0 : art.settings[1].line, "give the hot spot once: hotspot X Y"));
    const ArtSetting& hs = art.settings.front();
    // Both stay empty when the word count is wrong, so the one test below covers that, unreadable
    // numbers and values out of range.
    std::optional<std::int64_t> hx, hy;
    if (hs.words.size() == 3) {
        hx = parseInteger(hs.words[1]);
        hy = parseInteger(hs.words[2]);
    }
    if (!hx || !hy || *hx < 0 || *hx >= kSize || *hy < 0 || *hy >= kSize)
        throw Error(at(fileName, hs.line, "hotspot needs X and Y from 0 to 31"));
    // Must come before the mask loops, which index 32 rows of 32 characters unchecked.
    checkArtRows(art, fileName, kSize, kSize, "#o.");

    CursorResources out;
    Bytes& img = out.image;
    put16(img, static_cast<std::uint16_t>(*hx));
    put16(img, static_cast<std::uint16_t>(*hy));
    put32(img, 40);
    put32(img, kSize);
    put32(img, 2 * kSize);  // XOR and AND masks stacked
    put16(img, 1);
    put16(img, 1);
    put32(img, 0);
    // Two masks of 32 rows at 4 bytes: 256.
    put32(img, static_cast<std::uint32_t>(2 * kRowBytes * kSize));
    put32(img, 0);
    put32(img, 0);
    put32(img, 2);
    put32(img, 0);
    put32(img, 0x00000000u);  // palette: black
    put32(img, 0x00FFFFFFu);  //          white
    // XOR: 1 where white; AND: 1 where transparent. Rows bottom-up, bit 7 leftmost.
    for (int mask = 0; mask < 2; ++mask) {
        for (int y = kSize - 1; y >= 0; --y) {
            const std::string_view row = art.rows[static_cast<std::size_t>(y)].text;
            for (std::size_t b = 0; b < kRowBytes; ++b) {
                std::uint8_t bits = 0;
                for (int i = 0; i < 8; ++i) {
                    const char c = row[b * 8 + static_cast<std::size_t>(i)];
                    // 'o' sets the XOR bit, '.' the AND bit and '#' neither. Column 10, for
                    // example, is byte 1, bit 0x80 >> 2 = 0x20.
                    if ((mask == 0 && c == 'o') || (mask == 1 && c == '.'))
                        bits |= static_cast<std::uint8_t>(0x80 >> i);
                }
                put8(img, bits);
            }
        }
    }

    Bytes& g = out.group;
    put16(g, 0);  // reserved
    put16(g, 2);  // cursors
    put16(g, 1);  // one entry
    put16(g, kSize);
    put16(g, 2 * kSize);  // the image's height, masks included
    put16(g, 1);          // planes
    put16(g, 1);          // bits per pixel
    // 308 by now: hot spot 4, header 40, palette 8, masks 256.
    put32(g, static_cast<std::uint32_t>(img.size()));
    put16(g, imageId);
    return out;
}

}  // namespace fxrc
