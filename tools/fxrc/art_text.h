// Text art, the source of button faces and cursors: one character per pixel,
// one line per row, top row first. Lines starting with ';' are comments
// (art uses '#' as a pixel); a line whose first word is one of the file
// kind's keywords ("single", "hotspot") is a setting, not a row.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "tools/fxrc/source_text.h"

namespace fxrc {

struct ArtSetting {
    int line;
    std::vector<std::string> words;  // the keyword first
};

struct Art {
    std::vector<ArtSetting> settings;
    std::vector<SourceLine> rows;
};

Art readArt(std::string_view text, std::initializer_list<std::string_view> keywords);

// Checks the rows' count and width and that every character is in `alphabet`;
// throws Error at the first fault.
void checkArtRows(const Art& art, const std::string& fileName, std::size_t width, std::size_t height,
                  std::string_view alphabet);

}  // namespace fxrc
