/*
 * Reads and writes the metadata fields that describe an image's frames. A missing or unreadable
 * field is not an error: the count falls back to 1 and the timing stays empty, and libvips's error
 * text is cleared so that a later failure does not report it. Only for GIF is the field's count
 * checked against a walk of the file itself.
 */
#include "host/io/frame_fields.h"

#include <algorithm>
#include <climits>

#include <fmt/format.h>

#include "host/io/chunk_walk.h"

#include "host/io/error.h"
#include "host/io/gif_walk.h"

namespace fx::io {

int frameCount(VipsImage* in, std::string_view loader, const std::filesystem::path& file, int chosen,
               const std::string& shown)
{
    // An animated PNG's loader reads its default image alone; its frames
    // are counted all the same.
    if (loader == "pngload") return static_cast<int>(std::clamp<std::uint64_t>(animatedPngFrames(file), 1, INT_MAX));
    if (!loaderHasFrames(loader)) return 1;
    int counted = 1;
    if (vips_image_get_typeof(in, VIPS_META_N_PAGES) == 0 || vips_image_get_int(in, VIPS_META_N_PAGES, &counted) != 0)
        counted = 1;
    vips_error_clear();
    counted = std::max(counted, 1);
    if (loader != "gifload") return counted;
    const auto walked = walkGifFrames(file);
    // Without a result from the walk there is nothing to compare, so the loader's count stands.
    if (!walked) return counted;
    // Only the frame the file ends inside is refused; with a cut in frame 5, choosing frame 2
    // still passes.
    if (walked->cut) {
        // A first frame cut short the loader refuses itself.
        if (*walked->cut > 0 && static_cast<std::uint64_t>(chosen) == *walked->cut)
            throw Error(fmt::format("cannot read '{}': damaged or truncated image (the file ends inside frame {})",
                                    shown, *walked->cut));
        // A file cut short may end inside a frame that the loader does not count.
        return counted;
    }
    // For a complete file the loader's count is taken as its limit: 5000 frames walked against
    // 4097 counted is refused.
    if (walked->count > static_cast<std::uint64_t>(counted))
        throw Error(fmt::format("cannot read '{}': it holds {} frames, more than fx can read of a GIF (at most {})",
                                shown, walked->count, counted));
    return counted;
}

FrameTiming frameTimingOf(VipsImage* in)
{
    FrameTiming timing;
    int* delays = nullptr;
    int count = 0;
    // The array belongs to the image, so the delays are copied out of it.
    if (vips_image_get_typeof(in, "delay") != 0 && vips_image_get_array_int(in, "delay", &delays, &count) == 0 &&
        delays != nullptr && count > 0)
        timing.delays.assign(delays, delays + count);
    int loop = 0;
    if (vips_image_get_typeof(in, "loop") != 0 && vips_image_get_int(in, "loop", &loop) == 0) timing.loop = loop;
    vips_error_clear();
    return timing;
}

// Delays or a loop count that the layout lacks are left as the image has them, not removed.
void setFrameLayout(VipsImage* image, const FrameLayout& layout)
{
    vips_image_set_int(image, VIPS_META_PAGE_HEIGHT, layout.pageHeight);
    if (!layout.timing.delays.empty())
        vips_image_set_array_int(image, "delay", layout.timing.delays.data(),
                                 static_cast<int>(layout.timing.delays.size()));
    if (layout.timing.loop) vips_image_set_int(image, "loop", *layout.timing.loop);
}

}  // namespace fx::io
