// fx panel, fx help and fx resources on the probe plug-in, end to end.
#include <gtest/gtest.h>

#include <csignal>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tests/host/cli/fx_runner.h"

namespace fxtest {
namespace {

std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool contains(const std::string& s, const std::string& part)
{
    return s.find(part) != std::string::npos;
}

TEST(FxPanel, PrintsEveryControlOfTheTemplateWithItsState)
{
    auto r = runFx({"panel", PROBE_PLUGIN_PATH});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 13u) << r.out;
    EXPECT_EQ(out[0].rfind("panel id=0 ", 0), 0u);
    struct Expected {
        std::size_t line;
        std::vector<std::string> parts;
    };
    const Expected expected[] = {
        {1,
         {"  control push-button id=30000 \"Probe\"", "GROUP,TABSTOP", "enabled", "ctlcolor=3",
          "text=#000000 background=#C0C0C0"}},
        {3, {"    group frame id=0 \"Mode\""}},
        {4, {"      control radio-button id=601 \"First\"", "style=0x48,", "unchecked"}},
        {6, {"    group none", "(layout box)"}},
        {7, {"      control slider id=611", "range=-5..50 pos=-5", "ctlcolor=5"}},
        {8, {"      control text id=612 \"50\"", "ctlcolor=6"}},
        {10, {"      control picture-button id=621", "bitmap=621 face=16x16"}},
        {12, {"      control colour-swatch id=631", "colour=#FF8000", "BORDER"}},
    };
    for (const auto& e : expected)
        for (const auto& part : e.parts)
            EXPECT_TRUE(contains(out[e.line], part)) << out[e.line] << "\n  lacks " << part;
    // Every line with a window has a rectangle inside the 320 x 240 host.
    for (const auto& line : out) EXPECT_TRUE(contains(line, " rect=")) << line;

    // The same panel prints the same way every time.
    EXPECT_EQ(runFx({"panel", PROBE_PLUGIN_PATH}).out, r.out);
}

TEST(FxHelp, PrintsTheCaptionABlankLineAndTheText)
{
    auto r = runFx({"help", PROBE_PLUGIN_PATH});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    auto out = lines(r.out);
    ASSERT_EQ(out.size(), 3u) << r.out;
    EXPECT_EQ(out[0], "Probe");
    EXPECT_EQ(out[1], "");
    EXPECT_EQ(out[2].rfind("The probe plug-in is there for tests", 0), 0u) << out[2];
}

TEST(FxResources, ListsAndExtractsEveryResource)
{
    auto list = runFx({"resources", PROBE_PLUGIN_PATH});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    for (const char* name :
         {"template_101.bin", "rcdata_30000.txt", "cursor_30000.cur", "bitmap_621.bmp", "bitmap_622.bmp"})
        EXPECT_TRUE(contains(list.out, name)) << name;

    TempFolder folder;
    auto dir = folder / "out";  // created by fx
    auto r = runFx({"resources", PROBE_PLUGIN_PATH, "--extract", dir.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"bitmap_621.bmp", "bitmap_622.bmp", "cursor_30000.cur",
                                               "rcdata_30000.txt", "template_101.bin"}));
    EXPECT_EQ(fileBytes(dir / "bitmap_621.bmp").substr(0, 2), "BM");
    EXPECT_EQ(fileBytes(dir / "rcdata_30000.txt").rfind("The probe plug-in", 0), 0u);

    // Again into the same folder: the files are replaced, nothing else appears.
    writeBytes(dir / "rcdata_30000.txt", "stale");
    ASSERT_EQ(runFx({"resources", PROBE_PLUGIN_PATH, "--extract", dir.string()}).exitCode, 0);
    EXPECT_EQ(fileBytes(dir / "rcdata_30000.txt").rfind("The probe plug-in", 0), 0u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 5);
}

TEST(FxResources, RefusesAFileAsTheFolderAndUnknownPlugins)
{
    TempFolder folder;
    writeBytes(folder / "file", "keep");
    auto r = runFx({"resources", PROBE_PLUGIN_PATH, "--extract", (folder / "file").string()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(contains(r.err, "fx: error: ")) << r.err;
    EXPECT_EQ(fileBytes(folder / "file"), "keep");

    for (const char* command : {"panel", "help", "resources"}) {
        auto missing = runFx({command, (folder / "none.so").string()});
        EXPECT_EQ(missing.exitCode, 1) << command;
        EXPECT_TRUE(contains(missing.err, "fx: error: ")) << command << missing.err;
        EXPECT_TRUE(missing.out.empty()) << command;
    }
    EXPECT_EQ(runFx({"panel"}).exitCode, 2);
}

// A write that fails (here a file size limit of 0, as a full disk would):
// one line with the system's reason, no file, no temporary, and no folder
// left that this run created; an existing folder keeps what it held.
TEST(FxResources, AFailedWriteLeavesNothingBehind)
{
    std::signal(SIGXFSZ, SIG_IGN);  // inherited: the write fails instead of killing fx
    const auto extract = [](const std::filesystem::path& dir) {
        return runFx({"-c", "ulimit -f 0 && exec \"$0\" \"$@\"", FX_BINARY, "resources", PROBE_PLUGIN_PATH, "--extract",
                      dir.string()},
                     {}, "/bin/bash");
    };
    TempFolder folder;
    auto r = extract(folder / "new" / "deep");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(r.err.starts_with("fx: error: '" + (folder / "new" / "deep").string() + "/")) << r.err;
    EXPECT_TRUE(r.err.ends_with("': cannot write (File too large)\n")) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(folder.names(), std::vector<std::string>{});

    std::filesystem::create_directory(folder / "old");
    writeBytes(folder / "old" / "rcdata_30000.txt", "stale");
    r = extract(folder / "old");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "old"))
        names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"rcdata_30000.txt"});
    EXPECT_EQ(fileBytes(folder / "old" / "rcdata_30000.txt"), "stale");
}

// A folder where one of the files goes, the first or the last one written:
// refused before any file is written.
TEST(FxResources, FolderInTheWayWritesNothing)
{
    TempFolder folder;
    for (const char* blocked : {"template_101.bin", "bitmap_622.bmp"}) {
        SCOPED_TRACE(blocked);
        std::filesystem::remove_all(folder / "out");
        std::filesystem::create_directories(folder / "out" / blocked);
        auto r = runFx({"resources", PROBE_PLUGIN_PATH, "--extract", (folder / "out").string()});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.starts_with("fx: error: ")) << r.err;
        EXPECT_TRUE(contains(r.err, blocked)) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder / "out"))
            names.push_back(entry.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{blocked});
    }
}

// Output that does not reach stdout is an error, not a success.
TEST(FxOutput, UnwritableStdoutIsAnError)
{
    TempFolder folder;
    const Streams full{"/dev/full", "", ""};
    const std::vector<std::vector<std::string>> commands{
        {"panel", PROBE_PLUGIN_PATH},
        {"help", PROBE_PLUGIN_PATH},
        {"info", PROBE_PLUGIN_PATH},
        {"resources", PROBE_PLUGIN_PATH},
        {"resources", PROBE_PLUGIN_PATH, "--extract", (folder / "out").string()},
        {"--help"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args.front() + " " + args.back());
        auto r = runFx(args, full);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "fx: error: cannot write to standard output (No space left on device)\n");
    }
    // The same commands with room for their output succeed.
    for (const auto& args : commands) EXPECT_EQ(runFx(args).exitCode, 0) << args.front();
}

// A stderr that cannot be written changes nothing but the messages.
TEST(FxOutput, UnwritableStderrKeepsTheExitCode)
{
    const Streams full{"", "/dev/full", ""};
    EXPECT_EQ(runFx({"panel", PROBE_PLUGIN_PATH}, full).exitCode, 0);
    EXPECT_EQ(runFx({"info", "/nonexistent/x.so"}, full).exitCode, 1);
    EXPECT_EQ(runFx({"panel"}, full).exitCode, 2);
    EXPECT_EQ(runFx({"nosuchcommand"}, full).exitCode, 2);
}

// CLI11's own errors are one line in fx's form.
TEST(FxUsage, ParseErrorsAreOneLine)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"panel"}, {"nosuchcommand"}, {}, {"info", PROBE_PLUGIN_PATH, "extra"}, {"panel", "--bogus", "x"}}) {
        auto r = runFx(args);
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_TRUE(r.err.starts_with("fx: usage: ")) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_TRUE(contains(r.err, "--help")) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace
}  // namespace fxtest
