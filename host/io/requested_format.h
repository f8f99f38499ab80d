// The pixel formats fx apply can give an effect, by the words --format takes,
// and the words that name an image of each format in messages: one table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/core/image.h"

namespace fx::io {

enum class RequestedFormat { Auto, Rgb, Rgb555, Grey };

// "auto", "rgb", "rgb555", "grey" (or "gray"); nothing for anything else.
std::optional<RequestedFormat> parseRequestedFormat(std::string_view word);
// The word of a format, as parseRequestedFormat takes it.
std::string_view formatWord(RequestedFormat requested);
// Every word, in the table's order.
std::vector<std::string> formatWords();

// The format an image with `colourBands` colour channels is given in (Auto:
// grey for one channel, else RGB).
PixelFormat formatFor(RequestedFormat requested, int colourBands);
// An image in `format`, as messages name it: "grey", "15-bit colour", "24-bit colour".
std::string_view kindOf(PixelFormat format);

}  // namespace fx::io
