/*
 * Judges one include by reducing both paths to a layer and comparing the two. A layer is the top
 * folder, or the first two folders under effects/ and host/, which keeps one effect apart from
 * another. forbiddenInclude picks the rule by the including file's layer and hands host files to
 * hostRule, which consults the table of host layers and the host's narrow view of an effect.
 * Nullopt means allowed, a string is the reason for refusal.
 */
#include "tests/layering/include_rules.h"

#include <algorithm>
#include <array>
#include <vector>

namespace fx::layering {
namespace {

// The first `depth` folders of a path ("host/cli/x.cpp", 2: "host/cli").
std::string_view leading(std::string_view path, int depth)
{
    std::size_t end = 0;
    for (int i = 0; i < depth; ++i) {
        // Each search starts just past the slash found before: in "host/cli/x.cpp" the slashes are
        // at 4 and 8, so depth 2 returns the first 8 characters.
        end = path.find('/', end == 0 ? 0 : end + 1);
        if (end == std::string_view::npos) return {};
    }
    return path.substr(0, end);
}

// The layer a path belongs to: "platform", "framework", "tools", "effects/NAME", "host/NAME".
std::string_view layerOf(std::string_view path)
{
    const std::string_view top = leading(path, 1);
    if (top != "effects" && top != "host") return top;
    const std::string_view two = leading(path, 2);
    // A file directly in the folder, such as effects/option_rows.h, has no second folder, so its
    // layer is plain "effects".
    return two.empty() ? top : two;
}

// The host layers each host layer may include besides itself: the stages
// below the run component, the run component below the front ends, and of
// the front ends only the command line's `fx serve` reaches another.
struct HostLayer {
    std::string_view name;
    std::vector<std::string_view> below;
};
// The lists are not followed from one layer to the next: host/cli has to name host/core itself
// although host/run does so too.
const std::array<HostLayer, 8> kHostLayers{{
    {"host/tslrun", {}},
    {"host/core", {}},
    {"host/io", {"host/core"}},
    {"host/run", {"host/io", "host/core", "host/tslrun"}},
    {"host/web", {"host/run", "host/io", "host/core", "host/tslrun"}},
    {"host/python", {"host/run", "host/io", "host/core", "host/tslrun"}},
    {"host/gimp", {"host/run", "host/io", "host/core", "host/tslrun"}},
    {"host/cli", {"host/web", "host/run", "host/io", "host/core", "host/tslrun"}},
}};

// Of an effect, the host sees its ids and its option rows only.
bool effectInterface(std::string_view header)
{
    if (header == "effects/option_rows.h") return true;
    const std::string_view folder = layerOf(header);
    // For "effects/wind/wind_ids.h" the name is "wind" and the file "wind_ids.h", whose rest
    // "_ids.h" passes; "wind_settings.h" fails on its ending and "other_options.h" on its start.
    const std::string_view name = folder.substr(folder.find('/') + 1);
    const std::string_view file = header.substr(folder.size() + 1);
    return file.size() > name.size() && file.starts_with(name) &&
           (file.substr(name.size()) == "_ids.h" || file.substr(name.size()) == "_options.h");
}

std::optional<std::string> hostRule(std::string_view layer, std::string_view header)
{
    const std::string_view target = layerOf(header);
    if (target == "framework" || target == "platform" || target == "tools") return std::nullopt;
    if (target.starts_with("effects")) {
        if (effectInterface(header)) return std::nullopt;
        return "the host sees of an effect only its ids and option rows";
    }
    // This comes before the table lookup, so a host folder missing from the table may still
    // include itself.
    if (target == layer) return std::nullopt;
    const auto self = std::find_if(kHostLayers.begin(), kHostLayers.end(),
                                   [&](const HostLayer& l) { return l.name == layer; });
    if (self == kHostLayers.end()) return std::string(layer) + " is no known host layer";
    if (std::find(self->below.begin(), self->below.end(), target) != self->below.end()) return std::nullopt;
    return std::string(layer) + " may not include " + std::string(target);
}

}  // namespace

std::optional<std::string> forbiddenInclude(std::string_view file, std::string_view header)
{
    const std::string_view layer = layerOf(file);
    const std::string_view target = layerOf(header);
    // A bare "x.h" has no folder and so no layer. Testing it first applies this to files of every
    // layer, also those without a rule below.
    if (target.empty()) return "includes are written from the project root";
    if (layer == "platform") {
        if (target == "platform") return std::nullopt;
        return "platform/ includes only platform/";
    }
    if (layer == "framework" || layer == "tools") {
        if (target == layer || target == "platform") return std::nullopt;
        return std::string(layer) + "/ includes only itself and platform/";
    }
    if (layer.starts_with("effects")) {
        if (target == "framework" || target == "platform" || target == layer ||
            header == "effects/option_rows.h")
            return std::nullopt;
        return "an effect includes only its own folder, framework/ and platform/";
    }
    if (layer.starts_with("host")) return hostRule(layer, header);
    // Files of other folders, such as tests/, may include from any folder.
    return std::nullopt;
}

}  // namespace fx::layering
