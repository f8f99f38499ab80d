// The parsers of fx apply's option values (--region, --background, --slider,
// --click, whole numbers) on arbitrary text, and the clipping of a parsed
// region to an image of a size the next four bytes give. A UsageError,
// CommandError or RunError is a refusal; a region that clips must lie inside the image,
// a number inside int must read as itself.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "host/cli/apply_options.h"
#include "host/cli/command.h"
#include "host/run/effect_run.h"
#include "host/run/whole_number.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 5) return 0;
    const int width = 1 + ((data[1] | (data[2] << 8)) & 0x7FFF) % 32767;
    const int height = 1 + ((data[3] | (data[4] << 8)) & 0x7FFF) % 32767;
    const std::string_view text(reinterpret_cast<const char*>(data + 5), size - 5);
    using namespace fx;
    using namespace fx::cli;
    try {
        switch (data[0] % 5) {
        case 0: {
            const RegionSpec spec = parseRegion(text);
            const fx::Region r = fx::run::clipRegion(spec, text, width, height, "input.png");
            if (r.left < 0 || r.top < 0 || r.left > r.right || r.top > r.bottom || r.right >= width ||
                r.bottom >= height)
                std::abort();
            break;
        }
        case 1: parseBackground(text); break;
        case 2: parseSlider(text); break;
        case 3: parseClick(text); break;
        case 4: {
            const auto value = parseWholeClamped(text);
            if (value && parseWhole(text) && *parseWhole(text) >= INT_MIN && *parseWhole(text) <= INT_MAX &&
                *value != *parseWhole(text))
                std::abort();
            break;
        }
        }
    } catch (const UsageError&) {
    } catch (const CommandError&) {
    } catch (const fx::run::RunError&) {
    }
    return 0;
}
