// fx apply over many images (--out-dir, -j): every worker gets every
// setting, so each batch output is byte for byte the output of the same
// settings on that image alone; the exit status and the stderr summary.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/cli/fx_runner.h"

namespace fxtest {
namespace {

// Runs fx over several small generated images as one batch and checks it against what fx does with
// the same images one by one. The first suite makes a batch, an equivalent single run and a single
// run lacking the tested settings for each input, then compares the files byte for byte. The
// second mixes good, broken and missing inputs and derives the expected stdout, stderr and number
// of output files from that list. A last test covers the seed that fx picks itself. The parameter
// tables at the end of each suite hold the cases, and each test works in its own temporary folder.
const std::string kXmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF/></x:xmpmeta>";
const std::vector<std::string> kInputs{"a.png", "b.png", "c.png"};

// Lets the table say "probe" for the plug-in whose path the build supplies as a macro; every other
// word goes to fx as it stands.
std::string effectPath(const std::string& effect)
{
    return effect == "probe" ? PROBE_PLUGIN_PATH : effect;
}

struct SettingsCase {
    const char* name;
    std::string effect;                // an effect, or the probe, whose button 602 paints the background
    std::vector<std::string> options;  // the settings under test
    std::vector<std::string> without;  // the same without them: a different output
};

void PrintTo(const SettingsCase& c, std::ostream* os)
{
    *os << c.name;
}

class BatchSettingsTest : public ::testing::TestWithParam<SettingsCase> {
protected:
    // Three colour images of different sizes, with an XMP packet for --strip to drop.
    void SetUp() override
    {
        // The sizes differ, so outputs swapped between inputs would not match. They also make a
        // clipped region differ per image: 6x5+3+2 fits the first two but is cut to columns 3 to 6
        // in the one that is 7 wide.
        const int sides[][2] = {{20, 12}, {13, 9}, {7, 16}};
        for (std::size_t i = 0; i < kInputs.size(); ++i)
            writeImageWithXmp(dir / kInputs[i], pattern(sides[i][0], sides[i][1], 3), kXmp);
        // The three output folders must exist before fx runs, since it reports a missing one as an
        // error. Keeping them apart lets three results with the same file name stand side by side.
        for (const char* folder : {"batch", "alone", "without"}) std::filesystem::create_directory(dir / folder);
    }

    // Writes the result under the input's own name in the given folder, with the same seed as the
    // batch, so that only the options can account for a difference between two runs.
    RunResult applyAlone(const std::string& input, const std::string& folder, const std::vector<std::string>& options)
    {
        std::vector<std::string> args{
            "apply", effectPath(GetParam().effect), dir / input, "-o", dir / folder / input, "--seed", "1"};
        args.insert(args.end(), options.begin(), options.end());
        return runFx(args);
    }

    TempFolder dir;
};

TEST_P(BatchSettingsTest, EveryWorkerWritesWhatASingleRunWrites)
{
    const auto& c = GetParam();
    std::vector<std::string> args{"apply", effectPath(c.effect)};
    for (const auto& input : kInputs) args.push_back(dir / input);
    // Two jobs for three images: the images outnumber the jobs, so the settings must hold beyond
    // the first image a job takes.
    args.insert(args.end(), {"--out-dir", dir / "batch", "-j", "2", "--seed", "1"});
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto batch = runFx(args);
    EXPECT_EQ(batch.exitCode, 0) << batch.err;
    EXPECT_EQ(batch.err, "");
    // Exactly three lines, which with the three searches below leaves no room for an extra or
    // repeated result line.
    EXPECT_EQ(std::count(batch.out.begin(), batch.out.end(), '\n'), 3) << batch.out;

    for (const auto& input : kInputs) {
        SCOPED_TRACE(input);
        EXPECT_NE(batch.out.find("ok " + (dir / input).string() + " -> " + (dir / "batch" / input).string() + "\n"),
                  std::string::npos)
            << batch.out;
        // The single runs are asserted, not just expected, because the comparison below needs the
        // files they write.
        auto r = applyAlone(input, "alone", c.options);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        r = applyAlone(input, "without", c.without);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const auto alone = fileBytes(dir / "alone" / input);
        // Guards the check that follows. If the option had no effect on this image, a worker that
        // dropped it would still produce matching bytes and the test would prove nothing.
        ASSERT_NE(alone, fileBytes(dir / "without" / input)) << "the settings under test change nothing";
        // Compared inside EXPECT_TRUE so that a mismatch prints the short message instead of two
        // binary files.
        EXPECT_TRUE(fileBytes(dir / "batch" / input) == alone) << "the batch output differs";
    }
}

// Each row's second list keeps whatever is not under test, so RegionClipped compares against the
// same level without a region. Its 9x40-4+6 spans columns -4 to 5 and rows 6 to 46, which leaves
// columns 0 to 4 and the rows from 6 down to each image's last.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchSettingsTest,
    ::testing::Values(
        SettingsCase{"Level", "threshold", {"--level", "50"}, {}},
        SettingsCase{"Region", "threshold", {"--level", "50", "--region", "6x5+3+2"}, {"--level", "50"}},
        SettingsCase{"RegionClipped", "threshold", {"--level", "50", "--region", "9x40-4+6"}, {"--level", "50"}},
        SettingsCase{"Strip", "threshold", {"--level", "50", "--strip"}, {"--level", "50"}},
        SettingsCase{"FormatRgb555", "threshold", {"--level", "40", "--format", "rgb555"}, {"--level", "40"}},
        SettingsCase{"FormatGrey", "threshold", {"--level", "60", "--format", "grey"}, {"--level", "60"}},
        SettingsCase{
            "PerChannel", "threshold", {"--red-cyan", "20", "--green-magenta", "50", "--blue-yellow", "90"}, {}},
        SettingsCase{"OneChannel", "threshold", {"--blue-yellow", "70"}, {}},
        SettingsCase{"ClicksAndSliders",
                     "threshold",
                     {"--click", "11600", "--slider", "11301=60", "--slider", "11305=30"},
                     {"--slider", "11301=60", "--slider", "11305=30"}},
        SettingsCase{"SliderLocked", "threshold", {"--slider", "11303=45"}, {}},
        // Wind draws random numbers: the seed reaches the workers too.
        SettingsCase{"WindMethodDirectionAndSeed", "wind", {"--method", "stagger", "--direction", "right"}, {}},
        SettingsCase{"Background", "probe", {"--click", "602", "--background", "10,200,30"}, {"--click", "602"}},
        SettingsCase{"BackgroundInARegion",
                     "probe",
                     {"--click", "602", "--background", "0,0,0", "--region", "4x3+2+1"},
                     {"--click", "602", "--background", "0,0,0"}}),
    [](const auto& info) { return info.param.name; });

// ---- the exit status and what stderr says ----

enum class Input { Good, Broken, Missing };

// The position in the input list gives the file its name, in0.png, in1.png and so on, and the
// expected output is built from the same positions.
struct OutcomeCase {
    const char* name;
    std::vector<Input> inputs;
    std::vector<std::string> options;
    int exitCode;
    std::string summary;  // the last line of stderr, or "" for an empty stderr
};

void PrintTo(const OutcomeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Counts a last line without a newline too, since getline returns it like the others.
int linesStartingWith(const std::string& text, const std::string& prefix)
{
    int n = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) n += line.starts_with(prefix) ? 1 : 0;
    return n;
}

class BatchOutcomeTest : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(BatchOutcomeTest, ExitStatusAndSummary)
{
    const auto& c = GetParam();
    TempFolder dir;
    std::filesystem::create_directory(dir / "out");
    std::vector<std::string> args{"apply", "threshold"};
    int good = 0;
    for (std::size_t i = 0; i < c.inputs.size(); ++i) {
        const auto path = dir / ("in" + std::to_string(i) + ".png");
        if (c.inputs[i] == Input::Good) {
            // The width grows with the position, 5, 6, 7 and so on, so the good inputs of a case
            // are different images.
            writeImage(path, pattern(5 + static_cast<int>(i), 4, 3));
            ++good;
        }
        // The bytes open with the PNG signature but no image follows, so the file looks like a PNG
        // and fails on reading. A Missing input gets no file at all, yet its path is still passed
        // to fx below.
        if (c.inputs[i] == Input::Broken) writeBytes(path, "\x89PNG\r\n\x1a\n broken");
        args.push_back(path);
    }
    // Level 50 changes pixels, so the notice about an image left unchanged has no cause to appear
    // where stderr must be empty.
    args.insert(args.end(), {"--out-dir", dir / "out", "-j", "2", "--level", "50"});
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto r = runFx(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    // "ok" on stdout for every good image, in input order; on stderr a line
    // for every failed one, in input order, and the summary.
    std::string ok;
    std::string failed;
    for (std::size_t i = 0; i < c.inputs.size(); ++i) {
        const auto path = (dir / ("in" + std::to_string(i) + ".png")).string();
        if (c.inputs[i] == Input::Good)
            ok += "ok " + path + " -> " + (dir / "out" / ("in" + std::to_string(i) + ".png")).string() + "\n";
        else
            failed += "fx: error: '" + path + "': ";
    }
    // The whole of stdout is compared, so order matters and a failed image may not leave a line
    // there.
    EXPECT_EQ(r.out, ok);
    std::string failures;
    std::istringstream lines(r.err);
    // Keeps each error line only up to the "': " after the file name, so the order and names are
    // checked without tying the test to the wording of the reason.
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("fx: error: '")) failures += line.substr(0, line.find("': ") + 3);
    EXPECT_EQ(failures, failed) << r.err;
    EXPECT_EQ(linesStartingWith(r.err, "fx: error: '"), static_cast<int>(c.inputs.size()) - good) << r.err;
    // An empty summary needs its own branch: ends_with("") holds for any text and would let
    // unexpected messages through.
    EXPECT_TRUE(c.summary.empty() ? r.err.empty() : r.err.ends_with(c.summary)) << r.err;
    // As many files as good inputs means that neither a failed image nor a temporary left anything
    // in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "out"), {}), good);
}

// In QuietStillSaysSo the inputs in1.png and in3.png fail, so two "ok" lines, two error lines, two
// output files and "2 of 4" are expected.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchOutcomeTest,
    ::testing::Values(
        OutcomeCase{"AllGood", {Input::Good, Input::Good, Input::Good}, {"--seed", "1"}, 0, ""},
        OutcomeCase{"OneGood", {Input::Good}, {"--seed", "1"}, 0, ""},
        OutcomeCase{"OneBroken",
                    {Input::Good, Input::Broken, Input::Good},
                    {"--seed", "1"},
                    1,
                    "fx: error: 1 of 3 images failed\n"},
        OutcomeCase{
            "AllFailed", {Input::Missing, Input::Broken}, {"--seed", "1"}, 1, "fx: error: 2 of 2 images failed\n"},
        // --quiet keeps the error.
        OutcomeCase{"QuietStillSaysSo",
                    {Input::Good, Input::Missing, Input::Good, Input::Broken},
                    {"--seed", "1", "--quiet"},
                    1,
                    "fx: error: 2 of 4 images failed\n"},
        OutcomeCase{"QuietAllGood", {Input::Good, Input::Good}, {"--quiet"}, 0, ""},
        // Threshold draws no random numbers: no seed to tell.
        OutcomeCase{"NoSeedToTell", {Input::Good, Input::Good}, {}, 0, ""}),
    [](const auto& info) { return info.param.name; });

// The number of a line "seed N..." (-1 when `line` is none).
long seedOf(const std::string& line)
{
    if (!line.starts_with("seed ")) return -1;
    const auto digits = line.substr(5, line.find_first_not_of("0123456789", 5) - 5);
    return digits.empty() ? -1 : std::stol(digits);
}

// Without --seed every image of a batch of an effect that draws (Wind)
// draws its own seed, said with its image's lines in input order ("seed N
// for 'IN'"), so that workers started in the same second do not draw alike;
// each picture is the one a run with its seed gives. With --seed all share it.
TEST(BatchOutcome, EveryImageDrawsItsOwnSeedAndSaysIt)
{
    TempFolder dir;
    const std::vector<std::string> names{"a.png", "b.png", "c.png"};
    for (const auto& name : names) writeImage(dir / name, pattern(24, 16, 3));
    writeBytes(dir / "d.png", "not an image");
    std::vector<std::string> args{"apply", "wind"};
    for (const auto& name : names) args.push_back(dir / name);
    args.push_back(dir / "d.png");
    args.insert(args.end(), {"--out-dir", dir / "out", "-j", "4", "--method", "blast"});
    const auto r = runFx(args);
    EXPECT_EQ(r.exitCode, 1) << r.err;

    std::istringstream lines(r.err);
    std::vector<std::string> err;
    for (std::string line; std::getline(lines, line);) err.push_back(line);
    ASSERT_EQ(err.size(), names.size() + 3) << r.err;
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const long seed = seedOf(err[i]);
        ASSERT_GE(seed, 0) << err[i];
        EXPECT_LE(seed, 65535);
        EXPECT_EQ(err[i], "seed " + std::to_string(seed) + " for '" + (dir / names[i]).string() + "'");
        const auto again = runFx({"apply", "wind", dir / names[i], "-o", dir / ("again-" + names[i]), "--method",
                                  "blast", "--seed", std::to_string(seed)});
        ASSERT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(fileBytes(dir / ("again-" + names[i])), fileBytes(dir / "out" / names[i]));
    }
    // A failed image has its seed too, then its failure, then the summary.
    EXPECT_TRUE(err[3].starts_with("seed ")) << r.err;
    EXPECT_EQ(err[4], "fx: error: '" + (dir / "d.png").string() + "': not an image file");
    EXPECT_EQ(err[5], "fx: error: 1 of 4 images failed");

    args.insert(args.end(), {"--seed", "77"});
    const auto seeded = runFx(args);
    EXPECT_EQ(seeded.exitCode, 1) << seeded.err;
    EXPECT_EQ(seeded.err.find("seed"), std::string::npos) << seeded.err;
}

// A worker takes image after image, each on a fresh load of the plug-in:
// whatever a run leaves in the plug-in's module globals, its panel or the
// host (a seed drawn, a toggled button, a size or format met before) must
// not reach the next image. So a batch run by one worker and one run by a
// worker per image both write, for every image, what fx writes for it alone
// with that image's seed.
struct FreshCase {
    const char* name;
    std::string effect;
    std::vector<std::string> options;
};

void PrintTo(const FreshCase& c, std::ostream* os)
{
    *os << c.name;
}

class BatchFreshTest : public ::testing::TestWithParam<FreshCase> {};

TEST_P(BatchFreshTest, EachImageOfAWorkerIsWrittenAsByAFreshFx)
{
    const auto& c = GetParam();
    TempFolder dir;
    // Sizes, bands and alpha differ from one image to the next.
    const std::vector<std::pair<std::string, Pixels>> images{{"a.png", pattern(61, 37, 3)},
                                                             {"b.png", pattern(9, 44, 1)},
                                                             {"c.png", pattern(40, 30, 4)},
                                                             {"d.png", pattern(23, 23, 2)},
                                                             {"e.png", pattern(75, 12, 3)}};
    for (const auto& [name, pixels] : images) writeImage(dir / name, pixels);

    for (const std::string& jobs : {std::string("1"), std::to_string(images.size())}) {
        SCOPED_TRACE("-j " + jobs);
        const auto out = dir / ("out" + jobs);
        std::vector<std::string> args{"apply", c.effect};
        for (const auto& image : images) args.push_back(dir / image.first);
        args.insert(args.end(), {"--out-dir", out, "-j", jobs});
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto batch = runFx(args);
        ASSERT_EQ(batch.exitCode, 0) << batch.err;

        std::istringstream lines(batch.err);
        std::vector<long> seeds;
        for (std::string line; std::getline(lines, line);) seeds.push_back(seedOf(line));
        const bool draws = !seeds.empty();
        if (draws)
            ASSERT_EQ(seeds.size(), images.size()) << batch.err;
        else
            EXPECT_EQ(batch.err, "");

        for (std::size_t i = 0; i < images.size(); ++i) {
            const auto& name = images[i].first;
            SCOPED_TRACE(name);
            std::vector<std::string> alone{"apply", c.effect, dir / name, "-o", dir / ("alone-" + jobs + name)};
            alone.insert(alone.end(), c.options.begin(), c.options.end());
            if (draws) alone.insert(alone.end(), {"--seed", std::to_string(seeds[i])});
            const auto r = runFx(alone);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            EXPECT_TRUE(fileBytes(out / name) == fileBytes(dir / ("alone-" + jobs + name)))
                << "the batch's output differs from a run alone";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchFreshTest,
    ::testing::Values(
        FreshCase{"StuccoSeeds", "stucco", {"--light", "bottom-left", "--depth", "9", "--spacing", "4"}},
        FreshCase{"WindSeeds", "wind", {"--method", "wind", "--direction", "right"}},
        FreshCase{"BlastSeeds", "wind", {"--method", "blast"}},
        FreshCase{"Wave", "wave", {"--direction", "horizontal", "--shape", "triangular", "--amplitude", "7"}},
        // A click that toggles the panel's lock (enabled for colour
        // only): a panel kept from the image before would toggle it back.
        FreshCase{"ThresholdToggle", "threshold", {"--format", "rgb", "--click", "11600", "--slider", "11305=30"}},
        FreshCase{"Rgb555", "wave", {"--format", "rgb555", "--amplitude", "3"}}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace fxtest
