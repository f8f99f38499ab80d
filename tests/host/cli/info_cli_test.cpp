// fx info: the module's identity and its exports by ordinal, and the refusal
// of what is no plug-in. Which commands open a plug-in file, and which read
// it as data alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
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
    // Splitting on white space makes the checks independent of how wide the columns are. A blank
    // line becomes an empty list of words.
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

// The line must match in full: one with a further word after the expected ones does not count.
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
        // The number of words is tested first, which makes the indexing valid. The words not
        // compared here may be anything, but they have to be there, as a line of any other length
        // is passed over.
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

using namespace std::chrono_literals;

// Every command that takes a plug-in refuses a FIFO from its status, at
// once, rather than waiting for a writer to open it for reading.
TEST(FxPluginFile, AFifoIsRefusedByEveryCommandWithoutWaiting)
{
    fxtest::TempFolder folder;
    const auto fifo = folder / "effect.so";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fxtest::writeImage(folder / "in.png", fxtest::pattern(4, 4, 3));
    const std::vector<std::vector<std::string>> commands{
        {"info", fifo},
        {"resources", fifo},
        {"panel", fifo},
        {"help", fifo},
        {"apply", fifo, folder / "in.png", "-o", folder / "out.png"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args.front());
        const auto r = fxtest::runFxWithin(60s, args);
        ASSERT_FALSE(r.timedOut) << "waited on the FIFO";
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "fx: error: " + quoted(fifo) +
                             ": not a plug-in file (a FIFO; fx expects an effect's name or a plug-in file)\n");
    }
    EXPECT_EQ(folder.names(), (std::vector<std::string>{"effect.so", "in.png"}));
}

// The probe with a constructor: loading the library runs it, and it leaves
// a marker. Only the commands that run the plug-in load it; info and
// resources read the file as data and show what loading would.
TEST(FxPluginFile, OnlyTheCommandsThatRunThePluginOpenIt)
{
    fxtest::TempFolder folder;
    fxtest::writeImage(folder / "in.png", fxtest::pattern(4, 4, 3));
    const auto marker = folder / "opened";
    ASSERT_EQ(::setenv("FX_TEST_CONSTRUCTOR_MARKER", marker.c_str(), 1), 0);
    const std::string plugin = CONSTRUCTOR_PROBE_PATH;
    const struct {
        std::vector<std::string> args;
        bool opens;
    } cases[] = {
        {{"info", plugin}, false},
        {{"resources", plugin}, false},
        {{"resources", plugin, "--extract", folder / "resources"}, false},
        {{"panel", plugin}, true},
        {{"help", plugin}, true},
        {{"apply", plugin, folder / "in.png", "-o", folder / "out.png"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        std::filesystem::remove(marker);
        const auto r = fxtest::runFxWithin(60s, c.args);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(std::filesystem::exists(marker), c.opens);
    }
    ::unsetenv("FX_TEST_CONSTRUCTOR_MARKER");

    // The same module and resources as the probe (its twin but for the
    // constructor), shown alike but for the file's name.
    auto withoutFile = [](std::string text) { return text.substr(text.find('\n')); };
    const auto probe = fxtest::runFx({"info", PROBE_PLUGIN_PATH});
    const auto twin = fxtest::runFx({"info", plugin});
    ASSERT_EQ(twin.exitCode, 0) << twin.err;
    EXPECT_TRUE(twin.out.starts_with("file         " + std::filesystem::absolute(plugin).string() + "\n")) << twin.out;
    EXPECT_EQ(withoutFile(twin.out), withoutFile(probe.out));
    EXPECT_EQ(fxtest::runFx({"resources", plugin}).out, fxtest::runFx({"resources", PROBE_PLUGIN_PATH}).out);
}

}  // namespace
