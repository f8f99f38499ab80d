// fx apply batches beyond one command line: --output-format, --no-clobber,
// --files-from and --shard; what a batch says, in input order, and its
// overall progress.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/cli/fx_runner.h"
#include "tests/host/cli/threshold_expectations.h"

namespace fxtest {
namespace {

// The tests share one layout: inputs lie directly in the folder and outputs go to its "out"
// subfolder, which makeInputs creates. A test that runs several batches empties "out" itself
// between them when it needs to see only the last one's files.
class BatchOptionsTest : public ::testing::Test {
protected:
    // in0.png .. in{n-1}.png of different sizes, and the output folder.
    std::vector<std::string> makeInputs(int n)
    {
        std::vector<std::string> paths;
        for (int i = 0; i < n; ++i) {
            const auto path = dir / ("in" + std::to_string(i) + ".png");
            // The width grows with the index (5x4, 6x5, 7x6, 8x4), so an output made from the
            // wrong input has the wrong size.
            writeImage(path, pattern(5 + i, 4 + i % 3, 3));
            paths.push_back(path);
        }
        std::filesystem::create_directories(dir / "out");
        return paths;
    }
    // The inputs may be empty when the options bring a list. Three jobs run at once, so images may
    // finish out of order and the order of the output lines is truly tested.
    RunResult batch(std::vector<std::string> inputs, const std::vector<std::string>& options,
                    const Streams& streams = {"", "", ""})
    {
        std::vector<std::string> args{"apply", "threshold"};
        args.insert(args.end(), inputs.begin(), inputs.end());
        args.insert(args.end(), {"--out-dir", dir / "out", "-j", "3", "--level", "50"});
        args.insert(args.end(), options.begin(), options.end());
        return runFx(args, streams);
    }
    // A directory is listed in no particular order, so the names are sorted before they are
    // compared.
    std::vector<std::string> outputs() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(dir / "out")) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The full line with its newline. Tests join several of these and compare them with all of
    // stdout, which checks the order and the absence of other lines at once.
    std::string okLine(int i, const std::string& extension = ".png") const
    {
        return "ok " + (dir / ("in" + std::to_string(i) + ".png")).string() + " -> " +
               (dir / "out" / ("in" + std::to_string(i) + extension)).string() + "\n";
    }
    TempFolder dir;
};

TEST_F(BatchOptionsTest, OutputFormatNamesTheOutputsFormat)
{
    const auto inputs = makeInputs(3);
    // The format may come with a dot and in capitals; both spellings have to give the same ".tif"
    // names.
    for (const char* format : {"tif", ".TIF"}) {
        SCOPED_TRACE(format);
        std::filesystem::remove_all(dir / "out");
        std::filesystem::create_directory(dir / "out");
        const auto r = batch(inputs, {"--output-format", format});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, okLine(0, ".tif") + okLine(1, ".tif") + okLine(2, ".tif"));
        EXPECT_EQ(outputs(), (std::vector<std::string>{"in0.tif", "in1.tif", "in2.tif"}));
        // The name alone doesn't prove the work was done, so each file is decoded and compared
        // with a threshold computed here from its input.
        for (int i = 0; i < 3; ++i)
            expectSamePixels(readImage(dir / "out" / ("in" + std::to_string(i) + ".tif")),
                             thresholdedAtHalf(readImage(inputs[static_cast<std::size_t>(i)]), Processed::Auto,
                                               Box{0, 0, 1000, 1000}));
    }
}

// One batch that must be turned down as a whole. The text in said need only be part of the
// message, so a case can leave out what depends on the folder.
struct RefusalCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<std::string> extraInputs;  // beside in0.png and in1.png
    int exitCode;
    std::string said;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

// The fixture already derives from Test, so the parameter comes in through WithParamInterface, and
// makeInputs and batch can be used as they are.
class BatchRefusalTest : public BatchOptionsTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(BatchRefusalTest, RefusedBeforeAnyImage)
{
    const auto& c = GetParam();
    auto inputs = makeInputs(2);
    // The extra inputs are real images as well, so the refusal can't come from a file that is
    // missing or damaged.
    for (const auto& extra : c.extraInputs) {
        writeImage(dir / extra, pattern(4, 4, 3));
        inputs.push_back(dir / extra);
    }
    const auto r = batch(inputs, c.options);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << "'" << c.said << "' in " << r.err;
    // Exactly one line: a refusal is said once, not for each image.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(r.out, "");
    // Two good inputs were given, so an empty folder shows that the refusal came before any work.
    EXPECT_TRUE(outputs().empty());
}

// Wrong options exit with 2, a list that can't be read with 1. In SameOutputName in0.png and
// in0.jpg would both become out/in0.png. K counts from 0, so 2/2 is just past the last shard, 1/2.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchRefusalTest,
    ::testing::Values(
        RefusalCase{"UnknownFormat", {"--output-format", "xyz"}, {}, 2, "--output-format 'xyz': no such format"},
        RefusalCase{"SameOutputName", {"--output-format", "png"}, {"in0.jpg"}, 2, "would both be written to '"},
        RefusalCase{"ShardBeyondCount", {"--shard", "2/2"}, {}, 2, "--shard '2/2': K is 2 but must be below N, 2"},
        RefusalCase{"ShardOfNone", {"--shard", "0/0"}, {}, 2, "--shard '0/0': N '0' is outside"},
        RefusalCase{"ShardNotANumber", {"--shard", "a/3"}, {}, 2, "--shard 'a/3': K 'a' is not a whole number"},
        RefusalCase{"ShardWithoutSlash", {"--shard", "3"}, {}, 2, "--shard '3': no '/'"},
        RefusalCase{"MissingList",
                    {"--files-from", "/nonexistent/list"},
                    {},
                    1,
                    "fx: error: '/nonexistent/list': cannot read the list of inputs (No such file or directory)"}),
    [](const auto& info) { return info.param.name; });

// A rerun with --no-clobber skips every input whose output is there (outputs
// are only ever put in place whole) and makes the rest.
TEST_F(BatchOptionsTest, NoClobberSkipsWhatIsDone)
{
    const auto inputs = makeInputs(4);
    // These are not images, so they survive only if the batch goes by the file being there and
    // neither reads nor rewrites it.
    writeBytes(dir / "out" / "in1.png", "kept");
    writeBytes(dir / "out" / "in3.png", "kept too");
    const auto r = batch(inputs, {"--no-clobber"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto skipped = [&](int i) {
        const auto name = "in" + std::to_string(i) + ".png";
        return "skipped " + (dir / name).string() + " -> " + (dir / "out" / name).string() + " (it exists)\n";
    };
    // Skipped images are reported on stdout among the finished ones, at their place in the input
    // order.
    EXPECT_EQ(r.out, okLine(0) + skipped(1) + okLine(2) + skipped(3));
    EXPECT_EQ(fileBytes(dir / "out" / "in1.png"), "kept");
    EXPECT_EQ(fileBytes(dir / "out" / "in3.png"), "kept too");
    expectSamePixels(readImage(dir / "out" / "in2.png"),
                     thresholdedAtHalf(readImage(inputs[2]), Processed::Auto, Box{0, 0, 1000, 1000}));

    // Without it the outputs are made again.
    ASSERT_EQ(batch(inputs, {}).exitCode, 0);
    // The same folder without the option: the placeholder text must give way to a real output.
    EXPECT_NE(fileBytes(dir / "out" / "in1.png"), "kept");
}

// The inputs of a list file or of standard input come after those named.
TEST_F(BatchOptionsTest, FilesFromAListOrStandardInput)
{
    const auto inputs = makeInputs(4);
    writeBytes(dir / "list", inputs[1] + "\n\n" + inputs[2] + "\n" + inputs[3]);  // an empty line, no last newline
    // The named input comes first although the list is read from a file; the empty line between
    // in1 and in2 adds no input and no error.
    auto r = batch({inputs[0]}, {"--files-from", dir / "list"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, okLine(0) + okLine(1) + okLine(2) + okLine(3));

    std::filesystem::remove_all(dir / "out");
    std::filesystem::create_directory(dir / "out");
    // The third stream is the file given as standard input. No input is named this time, so in0
    // must be absent from both stdout and the folder.
    r = batch({}, {"--files-from", "-"}, {"", "", (dir / "list").string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, okLine(1) + okLine(2) + okLine(3));
    EXPECT_EQ(outputs(), (std::vector<std::string>{"in1.png", "in2.png", "in3.png"}));
}

// Every line of a list is a name, whatever its line ends (a list written on
// another system ends them with CRLF); --files-from0 takes names ended by
// NUL bytes, which may hold a newline, from a file or standard input.
TEST_F(BatchOptionsTest, ListsWithEveryKindOfEnd)
{
    const auto inputs = makeInputs(2);
    const auto odd = dir / "in\n2.png";  // its output line shows the newline escaped
    writeImage(odd, pattern(6, 5, 3));
    // Two characters, a backslash and an n, stand for the newline in the output, so that one image
    // still takes one line.
    const std::string oddLine =
        "ok " + (dir / "in\\n2.png").string() + " -> " + (dir / "out" / "in\\n2.png").string() + "\n";
    // The NUL is added as a character, since a "\0" literal would append nothing. The cases also
    // cover a last name without an end, a line holding only a carriage return, which counts as
    // empty, and names out of their usual order, which the output must keep.
    const struct {
        const char* name;
        std::string list;
        std::string option;
        bool fromStdin;
        std::string out;
    } cases[] = {
        {"CRLF", inputs[0] + "\r\n" + inputs[1] + "\r\n", "--files-from", false, okLine(0) + okLine(1)},
        {"CRLF without a last end", inputs[0] + "\r\n\r\n" + inputs[1], "--files-from", false, okLine(0) + okLine(1)},
        {"NUL", inputs[1] + '\0' + odd.string() + '\0' + inputs[0] + '\0', "--files-from0", false,
         okLine(1) + oddLine + okLine(0)},
        {"NUL on stdin", odd.string() + '\0' + inputs[1], "--files-from0", true, oddLine + okLine(1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir / "out");
        std::filesystem::create_directory(dir / "out");
        // The same list file serves both ways: its path is given as the option's value, or it
        // becomes standard input and the value is "-".
        writeBytes(dir / "list", c.list);
        const auto r = c.fromStdin ? batch({}, {c.option, "-"}, {"", "", (dir / "list").string()})
                                   : batch({}, {c.option, dir / "list"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
    // Only the printed line is escaped; the file itself carries the real newline. It comes from
    // the last case, as the folder is emptied before each.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "out" / "in\n2.png"));
    // One list or the other.
    const auto r = batch({}, {"--files-from", dir / "list", "--files-from0", dir / "list"});
    // Giving both options is an error of usage, so the exit code is 2, and the message has to name
    // the option.
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("--files-from"), std::string::npos) << r.err;
}

// --shard K/N takes inputs K, K+N, ...: the shards of one batch together make
// every output once, with no shared state.
TEST_F(BatchOptionsTest, ShardsSplitTheBatch)
{
    const auto inputs = makeInputs(7);
    auto r = batch(inputs, {"--shard", "1/3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Of inputs 0 to 6, shard 1/3 takes 1 and 4; the next step, 7, is past the end.
    EXPECT_EQ(r.out, okLine(1) + okLine(4));
    EXPECT_EQ(outputs(), (std::vector<std::string>{"in1.png", "in4.png"}));
    // The folder is not emptied here, so the outputs add up: 1 and 4 from before, then 0, 3, 6 and
    // 2, 5, seven in all.
    for (const char* shard : {"0/3", "2/3"}) {
        r = batch(inputs, {"--shard", shard});
        ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    EXPECT_EQ(outputs().size(), 7u);
    // A shard beyond the inputs has nothing to do.
    std::filesystem::remove_all(dir / "out");
    std::filesystem::create_directory(dir / "out");
    // With two inputs and K of 5 nothing falls to this shard. That is a success with no output, so
    // a fixed number of shards works for a small batch too.
    r = batch({inputs[0], inputs[1]}, {"--shard", "5/8"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(outputs().empty());
}

// The shards count the list's inputs with those named, in that order: over
// every K, each input is made exactly once.
TEST_F(BatchOptionsTest, ShardsOfAListCoverItOnce)
{
    const auto inputs = makeInputs(8);
    // First all eight inputs come from the list, then two are named and six listed. The expected
    // split is the same both times, so the numbering must run on from the named ones into the
    // list.
    for (int named : {0, 2}) {
        SCOPED_TRACE(named);
        std::string list;
        for (int i = named; i < 8; ++i) list += inputs[static_cast<std::size_t>(i)] + "\n";
        writeBytes(dir / "list", list);
        const std::vector<std::string> given(inputs.begin(), inputs.begin() + named);
        std::vector<int> made(8, 0);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(k);
            // Emptied for each shard, so that outputs() shows what this shard alone has made.
            std::filesystem::remove_all(dir / "out");
            std::filesystem::create_directory(dir / "out");
            const auto r = batch(given, {"--files-from", dir / "list", "--shard", std::to_string(k) + "/3"});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            std::string expected;
            // Shard 0 takes 0, 3, 6, shard 1 takes 1, 4, 7, and shard 2 takes 2, 5.
            for (int i = k; i < 8; i += 3) expected += okLine(i);
            EXPECT_EQ(r.out, expected);
            // The digit after "in" is the index: "in4.png" counts for 4. This works for up to ten
            // inputs, whose numbers have one digit.
            for (const auto& name : outputs()) ++made[static_cast<std::size_t>(name[2] - '0')];
        }
        // A 0 would be an input no shard took, a 2 one that two shards made.
        EXPECT_EQ(made, std::vector<int>(8, 1));
    }
}

// Each worker's warning reaches stderr, in input order.
TEST_F(BatchOptionsTest, WorkersWarningsArePassedOn)
{
    const auto inputs = makeInputs(3);
    // Runs fx directly, since batch() sets a level that changes the image, and the warning wanted
    // here is the one for an image left unchanged.
    const auto r = runFx({"apply", "threshold", inputs[0], inputs[1], inputs[2], "--out-dir", dir / "out", "-j", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string expected;
    for (const auto& input : inputs)
        expected += "fx: warning: '" + input +
                    "': the image came out unchanged (threshold at its panel's defaults changes no image; see "
                    "'fx apply --help' for its options)\n";
    EXPECT_EQ(r.err, expected);
    // Both outputs exist from the run before, so --no-clobber skips them; with --quiet nothing
    // about it may reach stderr.
    const auto quiet =
        runFx({"apply", "threshold", inputs[0], inputs[1], "--out-dir", dir / "out", "--quiet", "--no-clobber"});
    EXPECT_EQ(quiet.err, "");
}

// One image with -o: --no-clobber keeps an existing output and says so.
TEST_F(BatchOptionsTest, NoClobberKeepsASingleOutput)
{
    const auto inputs = makeInputs(1);
    writeBytes(dir / "out" / "one.png", "kept");
    const auto r = runFx({"apply", "threshold", inputs[0], "-o", dir / "out" / "one.png", "--no-clobber"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // With -o the notice goes to stderr and in other words, unlike the "skipped" lines a batch
    // prints on stdout; the exit code is still 0.
    EXPECT_EQ(r.err,
              "fx: skipped '" + inputs[0] + "': '" + (dir / "out" / "one.png").string() + "' exists (--no-clobber)\n");
    EXPECT_EQ(fileBytes(dir / "out" / "one.png"), "kept");
}

// --progress draws one bar for the whole batch, which ends at 100%.
TEST_F(BatchOptionsTest, ProgressCoversTheBatch)
{
    const auto inputs = makeInputs(3);
    const auto r = batch(inputs, {"--progress"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The bar starts with a carriage return, which lets it be redrawn in place. A bar for each
    // worker would show as further newlines, but only the one after 100% is allowed.
    EXPECT_TRUE(r.err.starts_with("\rthreshold [")) << r.err;
    EXPECT_TRUE(r.err.ends_with("] 100%\n")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    // The progress stays on stderr, so stdout still holds the plain result lines for a script to
    // read.
    EXPECT_EQ(r.out, okLine(0) + okLine(1) + okLine(2));
}

}  // namespace
}  // namespace fxtest
