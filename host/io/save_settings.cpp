/*
 * Checks the encoding options against the saver that would get them, and fills in the lossless
 * choice for WebP. The checks run in a fixed order (quality, lossless, compression) and the first
 * mismatch is the one reported.
 */
#include "host/io/save_settings.h"

#include <fmt/format.h>

#include "host/io/format_allow_list.h"

namespace fx::io {

namespace {

bool takesQuality(Saver saver)
{
    return saver == Saver::Jpeg || saver == Saver::Webp || saver == Saver::Heif || saver == Saver::Avif;
}

// The words must stay in step with kTiffCompressions, which the message below quotes.
bool isTiffCompression(const std::string& word)
{
    return word == "none" || word == "deflate" || word == "lzw" || word == "packbits" || word == "zstd";
}

bool isPngLevel(const std::string& word)
{
    // Only a single digit passes, so "10" and "-1" are refused.
    return word.size() == 1 && word[0] >= '0' && word[0] <= '9';
}

}  // namespace

std::string saveSettingsMismatch(Saver saver, const SaveSettings& settings, std::string_view output)
{
    if (settings.quality && !takesQuality(saver))
        return fmt::format("--quality applies to JPEG, WebP, HEIF and AVIF outputs, not to '{}'", output);
    if (settings.quality && (*settings.quality < 1 || *settings.quality > 100))
        return fmt::format("--quality {} is outside 1..100", *settings.quality);
    if (settings.lossless && saver != Saver::Webp)
        return fmt::format("--lossless applies to WebP outputs, not to '{}'", output);
    // An empty word means that no compression was given, which fits every saver.
    if (settings.compression.empty()) return {};
    if (saver == Saver::Tiff) {
        if (isTiffCompression(settings.compression)) return {};
        return fmt::format("--compression '{}' does not fit the TIFF output '{}' (it takes {})", settings.compression,
                           output, kTiffCompressions);
    }
    if (saver == Saver::Png) {
        if (isPngLevel(settings.compression)) return {};
        return fmt::format("--compression '{}' does not fit the PNG output '{}' (it takes a level 0..9)",
                           settings.compression, output);
    }
    return fmt::format("--compression applies to TIFF and PNG outputs, not to '{}'", output);
}

SaveSettings effectiveSettings(Saver saver, const SaveSettings& settings, bool losslessSource)
{
    SaveSettings effective = settings;
    // Only ever turns lossless on: a setting the caller made stays, and a given quality keeps a
    // lossless source from changing it.
    if (saver == Saver::Webp && losslessSource && !settings.quality) effective.lossless = true;
    return effective;
}

}  // namespace fx::io
