// The layering of the tree: every quoted include of the project's own code
// keeps to its layer's edges, and the rules themselves refuse what they should.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "tests/layering/include_rules.h"

using fx::layering::forbiddenInclude;

namespace {

struct Edge {
    const char* file;
    const char* header;
    bool allowed;
};

TEST(IncludeRules, Edges)
{
    // Several edges appear in both directions to pin which way they run: host/io may include
    // host/core, but host/core may not include host/io. The last row has a header without a
    // folder, which is refused whatever the including file is.
    const Edge edges[] = {
        {"platform/tslrun/tslrun.h", "platform/win16/win16.h", true},
        {"platform/win16/win16.cpp", "framework/util/text.h", false},
        {"platform/win16/win16.cpp", "host/core/image.h", false},
        {"framework/plugin/activation.cpp", "platform/win16/win16.h", true},
        {"framework/plugin/activation.cpp", "framework/pixels/source_cache.h", true},
        {"framework/plugin/activation.cpp", "host/core/image.h", false},
        {"framework/plugin/activation.cpp", "effects/wave/wave_ids.h", false},
        {"effects/wind/wind_panel.cpp", "effects/wind/wind_ids.h", true},
        {"effects/wind/wind_options.h", "effects/option_rows.h", true},
        {"effects/wind/wind_panel.cpp", "framework/panel/slider.h", true},
        {"effects/wind/wind_panel.cpp", "effects/wave/wave_ids.h", false},
        {"effects/wind/wind_panel.cpp", "host/core/image.h", false},
        {"tools/fxrc/main.cpp", "host/io/image_file.h", false},
        {"host/core/image.cpp", "host/io/image_file.h", false},
        {"host/core/image.cpp", "host/cli/messages.h", false},
        {"host/io/image_file.cpp", "host/core/image.h", true},
        {"host/io/image_file.cpp", "host/web/session.h", false},
        {"host/io/image_file.cpp", "host/run/run.h", false},
        {"host/run/run.cpp", "host/io/image_file.h", true},
        {"host/run/run.cpp", "host/cli/messages.h", false},
        {"host/run/run.cpp", "host/web/session.h", false},
        {"host/web/session.cpp", "host/run/run.h", true},
        {"host/web/session.cpp", "host/cli/messages.h", false},
        {"host/cli/serve_command.cpp", "host/web/web_server.h", true},
        {"host/python/module.cpp", "host/cli/messages.h", false},
        {"host/gimp/dialog.cpp", "host/web/session.h", false},
        {"host/cli/apply_options.cpp", "effects/wind/wind_options.h", true},
        {"host/cli/apply_options.cpp", "effects/wind/wind_ids.h", true},
        {"host/cli/apply_options.cpp", "effects/option_rows.h", true},
        {"host/cli/apply_options.cpp", "effects/wind/wind_settings.h", false},
        {"host/cli/apply_options.cpp", "effects/wind/other_options.h", false},
        {"host/core/plugin.cpp", "framework/plugin/fx_context.h", true},
        {"host/cli/resources_command.cpp", "tools/fxrc/resource_files.h", true},
        {"host/cli/x.cpp", "x.h", false},
    };
    // A refusal carries a reason, so no value means allowed. EXPECT does not stop the loop, so one
    // run names every row that disagrees.
    for (const Edge& e : edges)
        EXPECT_EQ(!forbiddenInclude(e.file, e.header).has_value(), e.allowed) << e.file << " -> " << e.header;
}

// Every #include "..." in the layers' sources, checked against the rules.
TEST(IncludeRules, TheTreeKeepsThem)
{
    // FX_SOURCE_DIR has to come from the build as the path of the project root.
    const std::filesystem::path root = FX_SOURCE_DIR;
    // Group 1 is the path between the quotes. Includes in angle brackets do not match and are
    // passed over.
    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    int files = 0;
    std::string broken;
    for (const char* layer : {"platform", "framework", "effects", "tools", "host"}) {
        // The iterator throws when a layer's folder is missing, which fails the test instead of
        // skipping that layer.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root / layer)) {
            const std::string ext = entry.path().extension().string();
            // extension() gives the last part only, so a template named "x.h.in" counts as ".in"
            // and is checked like the sources.
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp" && ext != ".in")) continue;
            ++files;
            // The rules search for '/' and expect the layer's folder first; the relative path in
            // generic form gives both on every platform.
            const std::string file = entry.path().lexically_relative(root).generic_string();
            std::ifstream in(entry.path());
            std::string line;
            // The count goes up in the loop header, so lines left by continue are counted too and
            // the reported number fits the file.
            for (int number = 1; std::getline(in, line); ++number) {
                std::smatch m;
                if (!std::regex_search(line, m, include)) continue;
                // Refusals are gathered in one string, so a single run reports each one with its
                // file, line and reason.
                if (const auto why = forbiddenInclude(file, m[1].str()))
                    broken += file + ":" + std::to_string(number) + ": " + m[1].str() + " (" + *why + ")\n";
            }
        }
    }
    // Without this, a walk that found no sources, for instance under a wrong root, would leave the
    // string empty and pass.
    EXPECT_GT(files, 100);
    EXPECT_EQ(broken, "");
}

}  // namespace
