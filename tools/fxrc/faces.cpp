// Face geometry, in a face's own coordinates (x, y from 0 to 15, top left 0):
//   - row and column 0 and 15: the black border;
//   - raised: light grey inside, white highlight on row 1 and column 1
//     (up to 13), dark grey shadow on row 14 and column 14; glyph in black
//     where the art has it;
//   - pressed: light grey inside, dark grey on row 1 and column 1 (no
//     highlight), glyph in black one pixel right and one down;
//   - third face: dark grey inside, glyph in white where the art has it.
// So the glyph's art must stay within x, y 2 to 13: raised it clears the
// bevel, pressed (3 to 14) it clears the border.
#include "tools/fxrc/faces.h"

#include <array>
#include <vector>

#include "tools/fxrc/art_text.h"
#include "tools/fxrc/error.h"

namespace fxrc {
namespace {

constexpr int kFace = 16;
constexpr int kGlyphMin = 2, kGlyphMax = 13;

constexpr std::array<std::array<std::uint8_t, 3>, 16> kPalette = {{{0, 0, 0},
                                                                   {128, 0, 0},
                                                                   {0, 128, 0},
                                                                   {128, 128, 0},
                                                                   {0, 0, 128},
                                                                   {128, 0, 128},
                                                                   {0, 128, 128},
                                                                   {192, 192, 192},
                                                                   {128, 128, 128},
                                                                   {255, 0, 0},
                                                                   {0, 255, 0},
                                                                   {255, 255, 0},
                                                                   {0, 0, 255},
                                                                   {255, 0, 255},
                                                                   {0, 255, 255},
                                                                   {255, 255, 255}}};

// Palette letters of single faces: lower case the dark colours, upper case
// the bright ones, '.' light grey like 's'.
constexpr std::string_view kLetters = "krgybmcsdRGYBMCW";

struct Image {
    int width, height;
    std::vector<std::uint8_t> px;  // top row first
    std::uint8_t& at(int x, int y) { return px[static_cast<std::size_t>(y * width + x)]; }
};

Bytes encodeDib(const Image& img)
{
    const std::size_t rowBytes = (static_cast<std::size_t>(img.width) * 4 + 31) / 32 * 4;
    Bytes out;
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(img.width));
    put32(out, static_cast<std::uint32_t>(img.height));
    put16(out, 1);
    put16(out, 4);
    put32(out, 0);  // BI_RGB
    put32(out, static_cast<std::uint32_t>(rowBytes * static_cast<std::size_t>(img.height)));
    put32(out, 0);
    put32(out, 0);
    put32(out, 16);
    put32(out, 0);
    for (const auto& c : kPalette) {
        put8(out, c[2]);
        put8(out, c[1]);
        put8(out, c[0]);
        put8(out, 0);
    }
    for (int y = img.height - 1; y >= 0; --y) {
        Bytes row(rowBytes, 0);
        for (int x = 0; x < img.width; ++x) {
            const std::uint8_t v = img.px[static_cast<std::size_t>(y * img.width + x)];
            row[static_cast<std::size_t>(x / 2)] |= static_cast<std::uint8_t>((x % 2 == 0) ? v << 4 : v);
        }
        out.insert(out.end(), row.begin(), row.end());
    }
    return out;
}

void border(Image& img, int ox)
{
    for (int i = 0; i < kFace; ++i) {
        img.at(ox + i, 0) = img.at(ox + i, kFace - 1) = VGA_BLACK;
        img.at(ox, i) = img.at(ox + kFace - 1, i) = VGA_BLACK;
    }
}

void fill(Image& img, int ox, std::uint8_t colour)
{
    for (int y = 1; y < kFace - 1; ++y)
        for (int x = 1; x < kFace - 1; ++x) img.at(ox + x, y) = colour;
}

Bytes threeFaces(const Art& art, const std::string& fileName)
{
    checkArtRows(art, fileName, kFace, kFace, "#.");
    for (int y = 0; y < kFace; ++y)
        for (int x = 0; x < kFace; ++x)
            if (art.rows[static_cast<std::size_t>(y)].text[static_cast<std::size_t>(x)] == '#' &&
                (x < kGlyphMin || x > kGlyphMax || y < kGlyphMin || y > kGlyphMax))
                throw Error(
                    at(fileName, art.rows[static_cast<std::size_t>(y)].number,
                       "glyph pixel at x " + std::to_string(x) + " lies on the border or bevel (keep to 2..13)"));
    auto glyph = [&](int x, int y) {
        return art.rows[static_cast<std::size_t>(y)].text[static_cast<std::size_t>(x)] == '#';
    };

    Image img{3 * kFace, kFace, std::vector<std::uint8_t>(3 * kFace * kFace, VGA_LIGHT_GREY)};
    // Raised.
    fill(img, 0, VGA_LIGHT_GREY);
    for (int i = 1; i <= 13; ++i) img.at(i, 1) = img.at(1, i) = VGA_WHITE;
    for (int i = 1; i <= 14; ++i) img.at(i, 14) = img.at(14, i) = VGA_DARK_GREY;
    // Pressed.
    fill(img, kFace, VGA_LIGHT_GREY);
    for (int i = 1; i <= 14; ++i) img.at(kFace + i, 1) = img.at(kFace + 1, i) = VGA_DARK_GREY;
    // Dark.
    fill(img, 2 * kFace, VGA_DARK_GREY);
    for (int y = kGlyphMin; y <= kGlyphMax; ++y)
        for (int x = kGlyphMin; x <= kGlyphMax; ++x) {
            if (!glyph(x, y)) continue;
            img.at(x, y) = VGA_BLACK;
            img.at(kFace + x + 1, y + 1) = VGA_BLACK;
            img.at(2 * kFace + x, y) = VGA_WHITE;
        }
    for (int f = 0; f < 3; ++f) border(img, f * kFace);
    return encodeDib(img);
}

Bytes singleFace(const Art& art, const std::string& fileName)
{
    checkArtRows(art, fileName, kFace, kFace, std::string(kLetters) + ".");
    Image img{kFace, kFace, std::vector<std::uint8_t>(kFace * kFace, VGA_LIGHT_GREY)};
    for (int y = 0; y < kFace; ++y) {
        const SourceLine& row = art.rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < kFace; ++x) {
            const char c = row.text[static_cast<std::size_t>(x)];
            const auto colour = static_cast<std::uint8_t>(c == '.' ? std::size_t{VGA_LIGHT_GREY} : kLetters.find(c));
            const bool edge = x == 0 || y == 0 || x == kFace - 1 || y == kFace - 1;
            if (edge && colour != VGA_BLACK)
                throw Error(at(fileName, row.number, "the face's outer ring is its black border ('k')"));
            img.at(x, y) = colour;
        }
    }
    return encodeDib(img);
}

}  // namespace

Bytes compileFace(std::string_view text, const std::string& fileName)
{
    const Art art = readArt(text, {"single"});
    if (art.settings.empty()) return threeFaces(art, fileName);
    const ArtSetting& s = art.settings.front();
    if (art.settings.size() > 1 || s.words.size() != 1)
        throw Error(at(fileName, s.line, "write \"single\" once, alone on its line"));
    if (!art.rows.empty() && art.rows.front().number < s.line)
        throw Error(at(fileName, s.line, "\"single\" must come before the art"));
    return singleFace(art, fileName);
}

}  // namespace fxrc
