// Files that hold several frames (an animated GIF, PNG or WebP, a
// multi-page TIFF, a HEIF with several images): fx reads one frame, and
// only one that was chosen, so that no frame is dropped unnoticed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fx::io {

struct FrameChoice {
    std::filesystem::path file;
    std::optional<int> page;  // counting from 0; none: not chosen
};

// How the frames follow one another, as the file says.
struct FrameTiming {
    std::vector<int> delays;  // milliseconds each frame shows, in frame order; empty: none given
    std::optional<int> loop;  // plays, 0 for ever; none: not given
};

// Frames written into one file: the image holds them one below the other,
// each `pageHeight` rows.
struct FrameLayout {
    int pageHeight = 0;
    FrameTiming timing;
};

// The file and frame that `given` and `page` (--page) name. "NAME[N]" that
// is no file itself chooses frame N of NAME, as other image tools read it;
// N must then agree with `page`. Throws Error on a disagreement.
FrameChoice chooseFrame(const std::filesystem::path& given, std::optional<int> page);

// Whether the loader reads frames other than the first ("page").
bool loaderHasFrames(std::string_view loader);

// Whether the output `path` names a format that holds several frames
// (GIF, WebP, TIFF).
bool writesFrames(const std::filesystem::path& path);

// Frames that the loader cannot read: an animated PNG's, whose loader reads
// only its default image. Refuses such a file unless frame 0, the default
// image, is chosen (Error); any other file passes.
void refuseUnreadableFrames(std::string_view loader, const std::filesystem::path& file, std::optional<int> page,
                            const std::string& shown);

}  // namespace fx::io
