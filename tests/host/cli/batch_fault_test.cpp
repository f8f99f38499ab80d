// Batches under faults: a worker killed outright, the batch interrupted and
// run again over the same inputs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/cli/fx_runner.h"
#include "tests/support/proc_text.h"

namespace fxtest {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The worker of `fx` that writes `output`, once it runs; 0 when none appears
// in time. A child not yet started anew still shows fx's own command line,
// which names every input but no --output.
pid_t workerFor(pid_t fx, const fs::path& output, std::chrono::milliseconds patience)
{
    const auto end = Clock::now() + patience;
    while (Clock::now() < end) {
        // Each process has a folder in /proc named by its number; entries with any other character
        // in their name are skipped.
        for (const auto& entry : fs::directory_iterator("/proc")) {
            const std::string name = entry.path().filename().string();
            if (name.find_first_not_of("0123456789") != std::string::npos) continue;
            const std::string line = procText(entry.path() / "stat");
            // The command name in stat stands in parentheses and may itself hold spaces or a ')',
            // so the fields are counted from the last ')'. In "412 (fx) S 400 ..." the rest starts
            // at "S 400", which gives the state and then the parent.
            const auto close = line.rfind(')');
            // A process may end between the listing and the read; text without a ')' is passed
            // over and the search goes on.
            if (close == std::string::npos) continue;
            std::istringstream rest(line.substr(close + 2));
            std::string state;
            pid_t parent = 0;
            rest >> state >> parent;
            if (parent != fx) continue;
            const std::string args = procText(entry.path() / "cmdline");
            // Arguments in cmdline end with a NUL byte. Searching with that byte included matches
            // the whole path, so a longer path that merely starts with this one is not taken for
            // it.
            if (args.find("--output=" + output.string() + '\0') != std::string::npos)
                return static_cast<pid_t>(std::stoi(name));
        }
        // A short pause, as a worker may hold an image only briefly and a longer one could miss
        // it.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}

// A newline at the end adds no empty last element, so the size is the number of lines written;
// empty text gives 0.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// A file that can't be opened reads as empty text, so a missing file shows up as a failed
// expectation on its contents.
std::string readText(const fs::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Every output is whole: it decodes at its input's size, and Threshold left
// only 0 and 255 in it.
void expectComplete(const fs::path& output, const fs::path& input)
{
    const Pixels in = readImage(input);
    const Pixels out = readImage(output);
    EXPECT_EQ(out.width, in.width) << output;
    EXPECT_EQ(out.height, in.height) << output;
    EXPECT_TRUE(std::ranges::all_of(out.data, [](std::uint8_t v) { return v == 0 || v == 255; })) << output;
}

// The outputs in these tests have names without a leading dot, so whatever this finds in the
// output folder was left behind by an unfinished write.
std::vector<std::string> hiddenNames(const fs::path& folder)
{
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().starts_with(".")) out.push_back(entry.path().filename().string());
    return out;
}

class BatchFaultTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directory(dir / "in");
        fs::create_directory(dir / "out");
    }
    TempFolder dir;
};

// Kills one of three parallel workers in the middle of a write, then checks both sides: the image
// it held fails and leaves nothing behind, and the other six come out whole.
TEST_F(BatchFaultTest, AKilledWorkerIsReportedForItsImageAndTheOthersFinish)
{
    std::vector<std::string> args{"apply", "threshold"};
    for (int i = 0; i < 6; ++i) {
        const fs::path input = dir / "in" / ("small" + std::to_string(i) + ".png");
        writeImage(input, pattern(20 + i, 12, 3));
        args.push_back(input);
        // The big image becomes the third of seven inputs, so with three jobs it is started early
        // while small ones are still waiting. Its size gives the test time to find its worker and
        // see it write.
        if (i == 1) {
            writeNoisePng(dir / "in" / "big.png", 3000);
            args.push_back(dir / "in" / "big.png");
        }
    }
    args.insert(args.end(), {"--out-dir", dir / "out", "-j", "3", "--level", "50", "--seed", "1"});
    // The process runs on while the test looks for its worker. Its stdout goes to a file, which is
    // read once the process has ended and the text is complete.
    FxProcess fx(args, {(dir / "stdout").string(), "", ""});
    const pid_t worker = workerFor(fx.pid(), dir / "out" / "big.png", std::chrono::seconds(30));
    ASSERT_GT(worker, 0) << "no worker for big.png";
    // Killed while its output is half written.
    ASSERT_TRUE(writesInto(worker, dir / "out", std::chrono::seconds(60))) << "big.png was never being written";
    // SIGKILL can't be caught, so the worker has no chance to report the failure or remove its
    // half-written file; the checks below need another process to do both.
    ASSERT_EQ(::kill(worker, SIGKILL), 0);
    const auto r = fx.wait();
    const std::string out = readText(dir / "stdout");

    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("fx: error: '" + (dir / "in" / "big.png").string() + "': the worker was killed by signal 9\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("1 of 7 images failed"), std::string::npos) << r.err;
    // One line for each small image and none for the killed one.
    EXPECT_EQ(lines(out).size(), 6u) << out;
    EXPECT_EQ(hiddenNames(dir / "out"), std::vector<std::string>{});
    for (int i = 0; i < 6; ++i) {
        const std::string name = "small" + std::to_string(i) + ".png";
        EXPECT_NE(out.find("ok " + (dir / "in" / name).string() + " -> "), std::string::npos) << out;
        expectComplete(dir / "out" / name, dir / "in" / name);
    }
    // The broken image must not appear under its final name either, where it would pass for a
    // finished output.
    EXPECT_FALSE(fs::exists(dir / "out" / "big.png"));
}

// One worker takes image after image, its command line naming each; killed
// on one, it is reported for that image alone, and a fresh worker takes the
// rest.
TEST_F(BatchFaultTest, OneWorkerTakesImageAfterImageAndAFreshOneTheRestAfterItDies)
{
    // Only the big images are looked for by process; a small one may be done between two looks at
    // /proc.
    const std::vector<std::string> names{"small0.png", "big1.png", "big2.png", "small3.png", "big4.png"};
    std::vector<std::string> args{"apply", "threshold"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        const fs::path input = dir / "in" / names[i];
        if (names[i].starts_with("big"))
            writeNoisePng(input, 3000);
        else
            writeImage(input, pattern(17 + static_cast<int>(i), 9, 3));
        args.push_back(input);
    }
    // A single job makes the images follow one another, so seeing the same process at big1 and
    // big2 means it was kept, not that two ran side by side.
    args.insert(args.end(), {"--out-dir", dir / "out", "-j", "1", "--level", "50", "--seed", "1"});
    FxProcess fx(args, {(dir / "stdout").string(), "", ""});
    // The order of the searches matters: big1's command line is gone once the worker moves on, so
    // it has to be found before the wait for big2.
    const pid_t first = workerFor(fx.pid(), dir / "out" / "big1.png", std::chrono::seconds(30));
    ASSERT_GT(first, 0) << "no worker for big1.png";
    const pid_t second = workerFor(fx.pid(), dir / "out" / "big2.png", std::chrono::seconds(60));
    ASSERT_GT(second, 0) << "no worker for big2.png";
    EXPECT_EQ(second, first) << "each image had a worker of its own";
    ASSERT_TRUE(writesInto(second, dir / "out", std::chrono::seconds(60))) << "big2.png was never being written";
    ASSERT_EQ(::kill(second, SIGKILL), 0);
    // A failure to find the fresh worker is not asserted here but after the wait, so that the
    // batch still runs to its end and its messages can be shown.
    const pid_t fresh = workerFor(fx.pid(), dir / "out" / "big4.png", std::chrono::seconds(30));
    const auto r = fx.wait();
    const std::string out = readText(dir / "stdout");

    EXPECT_EQ(r.exitCode, 1) << r.err;
    // The whole of stderr is compared, so an error for an image after the killed one, or a second
    // report of the same death, would fail the test.
    EXPECT_EQ(lines(r.err), (std::vector<std::string>{"fx: error: '" + (dir / "in" / "big2.png").string() +
                                                          "': the worker was killed by signal 9",
                                                      "fx: error: 1 of 5 images failed"}));
    EXPECT_GT(fresh, 0) << "no worker for big4.png";
    EXPECT_NE(fresh, second);
    EXPECT_EQ(lines(out).size(), 4u) << out;
    EXPECT_EQ(hiddenNames(dir / "out"), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(dir / "out" / "big2.png"));
    // big1.png was finished by the worker that was later killed, and must be as whole as those of
    // its successor.
    for (const auto& name : {"small0.png", "big1.png", "small3.png", "big4.png"}) {
        EXPECT_NE(out.find("ok " + (dir / "in" / name).string() + " -> "), std::string::npos) << out;
        expectComplete(dir / "out" / name, dir / "in" / name);
    }
}

// 200 small images, one in ten damaged, 8 workers: one worker is killed, the
// batch interrupted, then run again over every input.
TEST_F(BatchFaultTest, SoakKillInterruptAndRerun)
{
    constexpr int kImages = 200;
    std::vector<std::string> inputs;
    // Every name goes into exactly one of the two sets, which later serve as the expected results
    // of the rerun.
    std::set<std::string> good;
    std::set<std::string> bad;
    for (int i = 0; i < kImages; ++i) {
        const std::string name = "img" + std::to_string(i) + ".png";
        const fs::path path = dir / "in" / name;
        inputs.push_back(path);
        // The one image large enough to be caught in the middle of a write. Its place in the list,
        // 40, is also its index in inputs, which the error check uses.
        if (i == 40) {
            writeNoisePng(path, 3000);
            good.insert(name);
            continue;
        }
        // Names ending in 7 are damaged: 7, 17, up to 197, which makes 20 bad and 180 good images.
        // The good ones vary in size, and every third has a single band.
        if (i % 10 != 7) {
            writeImage(path, pattern(16 + i % 7, 10 + i % 5, i % 3 == 0 ? 1 : 3));
            good.insert(name);
            continue;
        }
        bad.insert(name);
        // The tens digit picks the damage: 7 gives case 0, 17 case 1, 27 case 2, 37 case 3, and 47
        // starts over, so each kind occurs five times.
        switch (i / 10 % 4) {
        case 0: writeBytes(path, ""); break;
        case 1: writeBytes(path, "not an image at all\n"); break;
        case 2: {
            // Cut in half, the file still starts like a real image, so the damage only shows
            // further in.
            writeImage(path, pattern(30, 30, 3));
            const std::string bytes = fileBytes(path);
            writeBytes(path, bytes.substr(0, bytes.size() / 2));
            break;
        }
        default: writeBytes(path, "\x89PNG\r\n\x1a\n\x40\0\0\0tEXtshort"); break;
        }
    }
    std::vector<std::string> args{"apply", "threshold"};
    args.insert(args.end(), inputs.begin(), inputs.end());
    args.insert(args.end(), {"--out-dir", dir / "out", "-j", "8", "--level", "50", "--seed", "1"});

    {
        FxProcess fx(args, {(dir / "first").string(), "", ""});
        const pid_t worker = workerFor(fx.pid(), dir / "out" / "img40.png", std::chrono::seconds(60));
        ASSERT_GT(worker, 0);
        ASSERT_TRUE(writesInto(worker, dir / "out", std::chrono::seconds(60)));
        ASSERT_EQ(::kill(worker, SIGKILL), 0);
        // The interrupt comes right after the kill, so the batch has to handle a dead worker and
        // its own stop together. It must still report the worker's image, and ends with 130, which
        // is 128 plus the number of SIGINT.
        fx.signal(SIGINT);
        const auto r = fx.wait();
        const std::string out = readText(dir / "first");
        EXPECT_EQ(r.exitCode, 130) << r.err;
        EXPECT_NE(r.err.find("fx: error: '" + inputs[40] + "': the worker was killed by signal 9\n"), std::string::npos)
            << r.err;
        // The killed image may not be announced as done; the arrow with its output path would
        // occur only in such a line.
        EXPECT_EQ(out.find("-> " + (dir / "out" / "img40.png").string()), std::string::npos) << out;
        EXPECT_EQ(hiddenNames(dir / "out"), std::vector<std::string>{});
        // What was written is whole; nothing bad was written.
        for (const auto& entry : fs::directory_iterator(dir / "out")) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(good.contains(name)) << name;
            if (name != "img40.png") expectComplete(entry.path(), dir / "in" / name);
        }
    }

    // The same arguments over a folder that already holds some outputs. Without --no-clobber these
    // are made again, so every good image is expected to be announced.
    const auto r = runFx(args);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // Each good image once on stdout, each bad one once on stderr.
    auto said = lines(r.out);
    for (const auto& line : lines(r.err)) said.push_back(line);
    std::set<std::string> ok;
    std::set<std::string> failed;
    for (const auto& line : said) {
        for (const auto& name : good) {
            if (line.starts_with("ok " + (dir / "in" / name).string() + " -> ")) {
                // The insertion fails for a name already in the set, which is how a second report
                // of one image is noticed.
                EXPECT_TRUE(ok.insert(name).second) << name;
            }
        }
        for (const auto& name : bad) {
            if (line.starts_with("fx: error: '" + (dir / "in" / name).string() + "': ")) {
                EXPECT_TRUE(failed.insert(name).second) << name;
            }
        }
    }
    EXPECT_EQ(ok, good);
    EXPECT_EQ(failed, bad);
    EXPECT_EQ(ok.size() + failed.size(), static_cast<std::size_t>(kImages));
    // Counts all of stdout, so a line that matches no known name, which the loops above would pass
    // over, fails here.
    EXPECT_EQ(lines(r.out).size(), good.size()) << r.out;
    EXPECT_NE(r.err.find(std::to_string(bad.size()) + " of 200 images failed"), std::string::npos) << r.err;

    // Hidden names are collected too, so the comparison with good also shows that neither run left
    // a partial file behind.
    std::set<std::string> written;
    for (const auto& entry : fs::directory_iterator(dir / "out")) written.insert(entry.path().filename().string());
    EXPECT_EQ(written, good);
    for (const auto& name : good) expectComplete(dir / "out" / name, dir / "in" / name);
}

}  // namespace
}  // namespace fxtest
