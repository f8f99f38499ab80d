// fx info: the module's identity and its exports by ordinal, and the refusal
// of what is no plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/cli/fx_runner.h"

namespace {

using fxtest::runFx;

// Each line of the output as its words.
std::vector<std::vector<std::string>> wordLines(const std::string& text)
{
    std::vector<std::vector<std::string>> out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> ws;
        for (std::string w; words >> w;) ws.push_back(w);
        out.push_back(ws);
    }
    return out;
}

bool hasLine(const std::string& text, const std::vector<std::string>& words)
{
    for (const auto& line : wordLines(text))
        if (line == words) return true;
    return false;
}

TEST(FxInfo, ShowsIdentityExportsAndResources)
{
    auto r = runFx({"info", PROBE_PLUGIN_PATH});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, {"module", "FX"})) << r.out;
    EXPECT_TRUE(hasLine(r.out, {"description", "Tessaly", "Effect"})) << r.out;
    const std::vector<std::vector<std::string>> exports{
        {"@1", "WEP"}, {"@401", "_FXSTART"}, {"@402", "_FXPROCESS"}, {"@403", "_FXEND"}, {"@404", "DLGPROC"}};
    for (const auto& line : exports) EXPECT_TRUE(hasLine(r.out, line)) << line[0];
    bool templateSeen = false, cursorSeen = false;
    for (const auto& w : wordLines(r.out)) {
        if (w.size() == 8 && w[0] == "panel" && w[1] == "template" && w[2] == "101" && w[4] == "0x1030")
            templateSeen = true;
        if (w.size() == 8 && w[0] == "group" && w[1] == "cursor" && w[2] == "30000" && w[4] == "0x1050" &&
            w[6] == "PRELOAD")
            cursorSeen = true;
    }
    EXPECT_TRUE(templateSeen) << r.out;
    EXPECT_TRUE(cursorSeen) << r.out;
}

// A path as messages name it: 'PATH'.
std::string quoted(const std::filesystem::path& path)
{
    std::string text = "'";
    text += path.string();
    text += "'";
    return text;
}

TEST(FxInfo, RefusesWhatIsNoPlugin)
{
    fxtest::TempFolder folder;
    auto text = folder / "notes.so";
    std::ofstream(text) << "not a library\n";
    fxtest::writeImage(folder / "photo.png", fxtest::pattern(4, 4, 3));
    fxtest::writeImage(folder / "photo.jpg", fxtest::pattern(4, 4, 3));
    struct Case {
        std::string effect;
        std::string message;
    } cases[] = {
        {text.string(), quoted(text) + ": not a plug-in file (not an ELF shared library; fx expects"},
        {(folder / "missing.so").string(), quoted(folder / "missing.so") + ": no such file"},
        {"nosucheffect", "'nosucheffect': unknown effect"},
        // An image or a program given where a plug-in belongs is named as what it is.
        {(folder / "photo.png").string(), "photo.png': not a plug-in file (a PNG image; fx expects"},
        {(folder / "photo.jpg").string(), "photo.jpg': not a plug-in file (a JPEG image; fx expects"},
        {FX_BINARY, "'" FX_BINARY "': not a plug-in file (a program; fx expects"},
    };
    for (const auto& c : cases) {
        auto r = runFx({"info", c.effect});
        EXPECT_EQ(r.exitCode, 1) << c.effect;
        EXPECT_TRUE(r.err.starts_with("fx: error: '")) << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

}  // namespace
