// How an output is encoded: fx apply's --quality, --lossless and
// --compression, checked against the format that takes them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/io/format_allow_list.h"

namespace fx::io {

// What is not given is the saver's default: JPEG and lossy WebP quality
// 90 (fx's own), HEIF and AVIF quality, TIFF compression (none) and PNG
// level (6) as libvips's savers have them.
struct SaveSettings {
    std::optional<int> quality;  // 1..100: JPEG, WebP, HEIF, AVIF
    bool lossless = false;       // WebP
    std::string compression;     // TIFF: a method (kTiffCompressions); PNG: a level 0..9
};

inline constexpr int kDefaultQuality = 90;

// The TIFF compression methods --compression takes, for messages.
inline constexpr const char* kTiffCompressions = "none, deflate, lzw, packbits or zstd";

// Why `settings` do not fit the output `output` of `saver` ("--quality
// applies to JPEG, WebP, HEIF and AVIF outputs, not to 'out.png'"), or
// empty when they do.
std::string saveSettingsMismatch(Saver saver, const SaveSettings& settings, std::string_view output);

// The settings a saver gets: a WebP output of a source stored without loss
// is lossless unless a quality was given.
SaveSettings effectiveSettings(Saver saver, const SaveSettings& settings, bool losslessSource);

}  // namespace fx::io
