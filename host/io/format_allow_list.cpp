/*
 * Decides from fixed tables which loaders may read a file and which saver an output extension
 * gets. A loader's nickname is looked up in the allowed table first; the refused table and the
 * signature tests only give names for messages or hints about the content, and admit nothing. The
 * answers for the ImageMagick loader rest on the file's first bytes, since its nickname covers
 * many formats. The views returned point at static data and stay valid.
 */
#include "host/io/format_allow_list.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace fx::io {

namespace {

struct LoaderEntry {
    std::string_view loader;
    std::string_view format;
};

// Loaders with well-tested decoders of the common raster formats. Others
// (SVG, PDF, the vips, matrix and CSV formats, raw, FITS, ...) either run
// code we do not want on untrusted input or are not images a person means.
constexpr std::array kAllowed{
    LoaderEntry{"pngload", "PNG"},   LoaderEntry{"jpegload", "JPEG"}, LoaderEntry{"tiffload", "TIFF"},
    LoaderEntry{"webpload", "WebP"}, LoaderEntry{"gifload", "GIF"},   LoaderEntry{"ppmload", "PNM"},
    LoaderEntry{"heifload", "HEIF"},
};

// Being absent from kAllowed is what refuses a loader; this table only gives it a better name than
// its nickname would, "JPEG XL" in place of "jxl".
constexpr std::array kRefusedNames{
    LoaderEntry{"svgload", "SVG"},         LoaderEntry{"pdfload", "PDF"},
    LoaderEntry{"vipsload", "vips"},       LoaderEntry{"matrixload", "matrix"},
    LoaderEntry{"csvload", "CSV"},         LoaderEntry{"rawload", "raw"},
    LoaderEntry{"fitsload", "FITS"},       LoaderEntry{"matload", "MATLAB"},
    LoaderEntry{"analyzeload", "Analyze"}, LoaderEntry{"radload", "Radiance"},
    LoaderEntry{"openexrload", "OpenEXR"}, LoaderEntry{"openslideload", "OpenSlide"},
    LoaderEntry{"jp2kload", "JPEG 2000"},  LoaderEntry{"jxlload", "JPEG XL"},
};

struct SaverEntry {
    std::string_view extension;
    SaverInfo info;
};

// Extensions are in lower case with their dot, because saverForExtension lowers its argument
// before comparing. The order here is also the order in the message text.
constexpr std::array kSavers{
    SaverEntry{".png", {Saver::Png, true}},    SaverEntry{".jpg", {Saver::Jpeg, false}},
    SaverEntry{".jpeg", {Saver::Jpeg, false}}, SaverEntry{".tif", {Saver::Tiff, true}},
    SaverEntry{".tiff", {Saver::Tiff, true}},  SaverEntry{".webp", {Saver::Webp, true}},
    SaverEntry{".gif", {Saver::Gif, true}},    SaverEntry{".ppm", {Saver::Ppm, false}},
    SaverEntry{".pgm", {Saver::Pgm, false}},   SaverEntry{".pnm", {Saver::Pnm, false}},
    SaverEntry{".bmp", {Saver::Bmp, true}},    SaverEntry{".heic", {Saver::Heif, true}},
    SaverEntry{".heif", {Saver::Heif, true}},  SaverEntry{".avif", {Saver::Avif, true}},
};

std::string lowered(std::string_view text)
{
    std::string out(text);
    // The lambda takes an unsigned char because std::tolower is undefined for negative values
    // other than EOF, which a plain char above 0x7f may be.
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

}  // namespace

std::optional<std::string_view> allowedLoaderFormat(std::string_view loader, std::span<const unsigned char> head)
{
    if (loader == "magickload") {
        if (head.size() >= 2 && head[0] == 'B' && head[1] == 'M') return "BMP";
        return std::nullopt;
    }
    // The nickname must match whole; a longer variant such as "pngload_buffer" is not found.
    const auto* it = std::ranges::find(kAllowed, loader, &LoaderEntry::loader);
    if (it == kAllowed.end()) return std::nullopt;
    return it->format;
}

std::optional<std::string_view> formatBySignature(std::span<const unsigned char> head)
{
    // The magic carries its own length, so the NUL bytes in the TIFF signatures are compared too;
    // a plain C string would end before them. A head too short for the magic simply does not
    // match.
    auto startsWith = [&](std::string_view magic, std::size_t at = 0) {
        if (head.size() < at + magic.size()) return false;
        return std::equal(magic.begin(), magic.end(), head.begin() + static_cast<std::ptrdiff_t>(at),
                          [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
    };
    using namespace std::string_view_literals;
    if (startsWith("\x89PNG\r\n\x1a\n"sv)) return "PNG";
    if (startsWith("\xff\xd8\xff"sv)) return "JPEG";
    // Classic and BigTIFF, in either byte order.
    if (startsWith("II*\0"sv) || startsWith("MM\0*"sv) || startsWith("II+\0"sv) || startsWith("MM\0+"sv)) return "TIFF";
    if (startsWith("GIF87a"sv) || startsWith("GIF89a"sv)) return "GIF";
    // Bytes 4 to 7 hold the RIFF size and differ from file to file, so they are skipped.
    if (startsWith("RIFF"sv) && startsWith("WEBP"sv, 8)) return "WebP";
    // Two letters alone could begin ordinary text, so a whole 14-byte BMP file header must be
    // there as well.
    if (startsWith("BM"sv) && head.size() >= 14) return "BMP";
    // The box's size takes the first four bytes, its type the next four, and the main brand starts
    // at 8. The compatible brands that follow are not looked at.
    if (startsWith("ftyp"sv, 4)) {
        for (std::string_view brand : {"heic"sv, "heix"sv, "mif1"sv, "msf1"sv, "avif"sv, "heis"sv, "hevc"sv})
            if (startsWith(brand, 8)) return "HEIF";
    }
    return std::nullopt;
}

bool looksLikeText(std::span<const unsigned char> head)
{
    // all_of is true for an empty range, which would make an empty file text.
    if (head.empty()) return false;
    return std::ranges::all_of(head, [](unsigned char c) {
        // Bytes from 0x80 up pass, so UTF-8 and other non-ASCII text counts as text; DEL does not.
        return c >= 0x20 ? c != 0x7f : c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    });
}

std::string refusedLoaderFormat(std::string_view loader)
{
    // That loader takes dozens of formats and does not say which it found.
    if (loader == "magickload") return {};
    const auto* it = std::ranges::find(kRefusedNames, loader, &LoaderEntry::loader);
    if (it != kRefusedNames.end()) return std::string(it->format);
    std::string name(loader);
    // A loader in neither table still gets a name: "fooload" becomes "foo".
    if (name.ends_with("load")) name.resize(name.size() - 4);
    return name;
}

std::string_view readableFormatsText()
{
    return "PNG, JPEG, TIFF, WebP, GIF, BMP, PNM (PBM, PGM, PPM, PFM) and HEIF (HEIC, AVIF)";
}

std::optional<SaverInfo> saverForExtension(std::string_view extension)
{
    const std::string ext = lowered(extension);
    const auto* it = std::ranges::find(kSavers, std::string_view(ext), &SaverEntry::extension);
    if (it == kSavers.end()) return std::nullopt;
    return it->info;
}

std::string_view writableExtensionsText()
{
    // Joined once, on the first call; being static, it keeps the returned view valid.
    static const std::string text = [] {
        std::string joined;
        for (const SaverEntry& entry : kSavers) {
            if (!joined.empty()) joined += ", ";
            joined += entry.extension;
        }
        return joined;
    }();
    return text;
}

}  // namespace fx::io
