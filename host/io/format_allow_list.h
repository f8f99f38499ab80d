// Which file formats fx reads (by the loader libvips picks) and writes (by
// the output file's extension).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace fx::io {

// A loader's nickname ("pngload") -> the format's name for messages
// ("PNG"), or nothing when fx does not read that format. The ImageMagick
// loader is allowed for BMP only: pass the file's first bytes so the caller
// can tell a BMP from whatever else that loader would take.
std::optional<std::string_view> allowedLoaderFormat(std::string_view loader, std::span<const unsigned char> head);

// The readable format a file's first bytes announce by their signature
// ("TIFF", "PNG", ...), whether or not the rest of the file is sound;
// nothing when they announce none of them. PNM is left out: its two-byte
// signature is also the start of plain text.
std::optional<std::string_view> formatBySignature(std::span<const unsigned char> head);

// Whether the first bytes read as text (no control characters other than
// whitespace, no NUL), as a file that is no image at all.
bool looksLikeText(std::span<const unsigned char> head);

// A format's name for a message that refuses it ("SVG", "PDF"); empty when
// the loader does not tell.
std::string refusedLoaderFormat(std::string_view loader);

// The readable formats, for messages: "PNG, JPEG, ...".
std::string_view readableFormatsText();

// Ppm and Pgm force three or one channel; Pnm follows the image.
enum class Saver { Png, Jpeg, Tiff, Webp, Gif, Ppm, Pgm, Pnm, Bmp, Heif, Avif };

struct SaverInfo {
    Saver saver;
    bool holdsAlpha;
};

// The saver for an extension (with the dot, any case), or nothing.
std::optional<SaverInfo> saverForExtension(std::string_view extension);

// The writable extensions, for messages: ".png, .jpg, ...".
std::string_view writableExtensionsText();

}  // namespace fx::io
