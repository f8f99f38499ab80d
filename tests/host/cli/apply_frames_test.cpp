// fx apply on files of several frames, end to end: a frame cut short, an
// output that would replace such a file with fewer frames, --frames all,
// frame counts past the image library's caps, and standard input's frames.
#include <gtest/gtest.h>
#include <unistd.h>
#include <vips/vips8>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/host/cli/fx_runner.h"
#include "tests/host/cli/other_tools.h"

namespace fxtest {
namespace {

namespace fs = std::filesystem;
using vips::VImage;

// A function-local static runs VIPS_INIT once for the whole test program, and later calls only
// test the stored result again. VIPS_INIT gives 0 on success. The function returns nothing because
// ASSERT_TRUE can only be used in a void function; on failure it leaves this helper alone, not its
// caller.
void startVips()
{
    static const bool started = VIPS_INIT("fx_apply_frames_test") == 0;
    ASSERT_TRUE(started);
}

constexpr int kWidth = 16;
constexpr int kHeight = 12;
const std::vector<int> kDelays{70, 130, 210};  // milliseconds, whole centiseconds as GIF keeps them
constexpr int kLoop = 3;

// `frames` frames of kWidth x kHeight RGB (with `bands` 4, RGBA), each a
// pattern of its own, one below the other as libvips writes several frames.
VImage framesImage(int frames, int bands)
{
    startVips();
    std::vector<VImage> parts;
    for (int k = 0; k < frames; ++k) {
        Pixels p = pattern(kWidth, kHeight, bands);
        // The sum is cut to eight bits, so it wraps at 256. A sample of 10 becomes 10 in frame 0,
        // 2 * 10 + 85 = 105 in frame 1 and 3 * 10 + 170 = 200 in frame 2; a sample of 200 in frame
        // 1 is 485, stored as 229.
        for (auto& v : p.data) v = static_cast<std::uint8_t>(v * (k + 1) + 85 * k);
        // The copying constructor is needed because `p` dies at the end of each round, while
        // libvips reads the samples only when the joined image is evaluated.
        parts.emplace_back(
            vips_image_new_from_memory_copy(p.data.data(), p.data.size(), p.width, p.height, bands, VIPS_FORMAT_UCHAR));
    }
    // One image across makes a single column with frame 0 at the top: three frames give an image
    // 16 wide and 36 high.
    VImage all = VImage::arrayjoin(parts, VImage::option()->set("across", 1));
    // Raw memory says nothing about its colour space, so the interpretation is set here, on a copy
    // with a header of its own.
    all = all.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    // The page height tells the savers where to cut the column: 36 rows at 12 a page are three
    // frames. Without it the file would hold one tall picture.
    all.set(VIPS_META_PAGE_HEIGHT, kHeight);
    return all;
}

// Writes `frames` frames as GIF, TIFF or WebP (lossless), with kDelays and
// kLoop where the format keeps them.
void writeFrames(const fs::path& path, int frames, int bands = 3)
{
    VImage all = framesImage(frames, bands);
    // The min keeps the end iterator inside kDelays when there are more frames than delays, and
    // the resize then fills up with 100. Two frames get 70, 130; five would get 70, 130, 210, 100,
    // 100.
    std::vector<int> delays(kDelays.begin(), kDelays.begin() + std::min<std::size_t>(frames, kDelays.size()));
    delays.resize(static_cast<std::size_t>(frames), 100);
    all.set("delay", delays);
    all.set("loop", kLoop);
    // libvips picks the saver from the extension and reads options from brackets after the name.
    // WebP is lossy by default, so without the option the decoded samples would differ from those
    // built above.
    all.write_to_file((path.string() + (path.extension() == ".webp" ? "[lossless]" : "")).c_str());
}

// The defaults stand for a file whose metadata lacks the entry: one frame, no delays, and a loop
// of -1, which can't be mistaken for kLoop.
struct FrameFacts {
    int frames = 1;
    std::vector<int> delays;
    int loop = -1;
};

FrameFacts factsOf(const fs::path& path)
{
    startVips();
    // This opens the first page only, so the frame count has to come from the page metadata and
    // not from the image's height.
    const VImage in = VImage::new_from_file(path.c_str());
    FrameFacts facts;
    // Each entry is looked up by type first, since asking libvips for a field that isn't there
    // throws.
    if (in.get_typeof(VIPS_META_N_PAGES) != 0) facts.frames = in.get_int(VIPS_META_N_PAGES);
    if (in.get_typeof("delay") != 0) facts.delays = in.get_array_int("delay");
    if (in.get_typeof("loop") != 0) facts.loop = in.get_int("loop");
    return facts;
}

// Frame k of a file, its samples as libvips reads them.
Pixels frameOf(const fs::path& path, int k)
{
    startVips();
    // With `page` set and no page count given, libvips loads just that one page, so the height is
    // that of a single frame.
    const VImage in = VImage::new_from_file(path.c_str(), VImage::option()->set("page", k));
    std::size_t size = 0;
    // The caller owns the buffer returned here. It is copied into the vector before g_free
    // releases it, and `size` is in bytes, which equals the sample count for 8-bit images.
    void* memory = in.write_to_memory(&size);
    Pixels p{in.width(), in.height(), in.bands(), {}};
    p.data.assign(static_cast<std::uint8_t*>(memory), static_cast<std::uint8_t*>(memory) + size);
    g_free(memory);
    return p;
}

// `args` is taken by value, so the caller's list stays as it was. The extra arguments go at the
// end, after any output and option already there.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// ---- a GIF frame cut short ----

// Every cut of a three-frame GIF: each frame is read as the whole file
// gives it or refused, never made up from the frame before.
TEST(ApplyFramesTest, AGifFrameCutShortIsRefusedNeverFilledIn)
{
    TempFolder dir;
    writeFrames(dir / "in.gif", 3);
    const std::string whole = fileBytes(dir / "in.gif");
    std::vector<Pixels> wants;
    // The expected pictures come from the uncut file through the same effect, so a later
    // difference can only come from the cut.
    for (int k = 0; k < 3; ++k) {
        const auto want = dir / ("want" + std::to_string(k) + ".png");
        ASSERT_EQ(runFx({"apply", "threshold", (dir / "in.gif").string() + "[" + std::to_string(k) + "]", "-o", want,
                         "--quiet"})
                      .exitCode,
                  0);
        wants.push_back(readImage(want));
    }

    const std::size_t size = whole.size();
    // One cut with a known outcome. `read` says whether the frame must be readable, and an empty
    // `said` means that no particular wording is checked.
    struct Pinned {
        std::size_t cut;  // bytes cut off the end
        int frame;
        bool read;
        std::string said;
    } pinned[] = {
        {1, 2, true, {}},  // only the trailer: every frame is whole
        {1, 1, true, {}},  // the same
        {20, 2, false, "damaged or truncated image (the file ends inside frame 2)"},
        {20, 1, true, {}},        // the frame before the cut one
        {size / 2, 0, true, {}},  // the first frame, whole
    };
    // The pinned cases go first, so that an index below their number identifies them in the loop
    // below.
    std::vector<Pinned> cases(std::begin(pinned), std::end(pinned));
    // The sweep goes in steps of a sixteenth and leaves more than 20 bytes of the file. For 1600
    // bytes the cuts would be 100, 200 and so on to 1500, each tried with three frames: 45 cases.
    // Their `read` value of false is a filler that is not looked at.
    for (std::size_t cut = size / 16; cut < size - 20; cut += size / 16)
        for (int k = 0; k < 3; ++k) cases.push_back({cut, k, false, {}});

    int refusedLater = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Pinned& c = cases[i];
        SCOPED_TRACE(testing::Message() << "cut " << c.cut << " bytes, frame " << c.frame);
        writeBytes(dir / "cut.gif", whole.substr(0, size - c.cut));
        // An output left by the case before would otherwise satisfy the comparison or break the
        // check that nothing was written.
        fs::remove(dir / "out.png");
        const RunResult r =
            runFx({"apply", "threshold", (dir / "cut.gif").string() + "[" + std::to_string(c.frame) + "]", "-o",
                   dir / "out.png", "--quiet"});
        const bool pinnedCase = i < std::size(pinned);
        if (pinnedCase) {
            ASSERT_EQ(r.exitCode, c.read ? 0 : 1) << r.err;
        }
        // A swept case may succeed or fail, as its cut falls before or after the end of the frame,
        // but success counts only if the samples equal those of the whole file.
        if (r.exitCode == 0) {
            EXPECT_EQ(readImage(dir / "out.png").data, wants[static_cast<std::size_t>(c.frame)].data);
            continue;
        }
        ASSERT_EQ(r.exitCode, 1) << r.err;
        EXPECT_FALSE(fs::exists(dir / "out.png"));
        // Two refusals are accepted: the file ends within a frame, or it ends so early that the
        // frame asked for isn't there at all.
        const bool damaged = r.err.find("damaged or truncated image") != std::string::npos;
        EXPECT_TRUE(damaged || r.err.find("has no frame") != std::string::npos) << r.err;
        if (!c.said.empty()) {
            EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        }
        // The bool adds 0 or 1. Only damage reported for frames 1 and 2 counts; a missing frame or
        // a refused frame 0 does not.
        refusedLater += damaged && c.frame > 0;
    }
    EXPECT_GT(refusedLater, 0) << "no cut fell inside a later frame";
}

// ---- an output that would drop frames ----

struct ReplaceCase {
    const char* name;
    std::string file;  // made with `frames` frames
    int frames;
    std::string input;
    std::string output;  // "link.*": a link to the input
    std::vector<std::string> options;
    std::string said;
};

// GoogleTest finds this overload through the parameter's namespace and prints the case's name in
// place of its raw bytes.
void PrintTo(const ReplaceCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReplaceFramesTest : public testing::TestWithParam<ReplaceCase> {};

// The output resolves to the input file itself, by name or through a link. The run has to fail
// with a one-line error, and both the file's bytes and the folder's names are compared with what
// they were before it.
TEST_P(ReplaceFramesTest, IsRefusedAndTheInputStaysByteForByte)
{
    const ReplaceCase& c = GetParam();
    TempFolder dir;
    writeFrames(dir / c.file, c.frames);
    // The link's target is a bare file name, which is resolved from the link's own folder, so it
    // leads to the file just written.
    if (c.output.starts_with("link")) fs::create_symlink(c.file, dir / c.output);
    const std::string before = fileBytes(dir / c.file);
    // Taken after the link is made, so the link belongs to the expected names and anything else
    // the run leaves behind shows up.
    const auto names = dir.names();
    const RunResult r = runFx(with({"apply", "wind", dir / c.input, "-o", dir / c.output, "--seed", "1"}, c.options));
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_TRUE(r.err.starts_with("fx: error: ")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(fileBytes(dir / c.file), before);
    EXPECT_EQ(dir.names(), names);
}

// The number dropped is the file's frames less those the output would hold: 3 - 1 = 2 for a single
// page written over three. In the last case every frame is asked for, but link.png leads to a
// two-frame TIFF and a PNG holds one, so one would be lost.
INSTANTIATE_TEST_SUITE_P(
    Frames, ReplaceFramesTest,
    testing::Values(
        ReplaceCase{"TiffPageInTheName", "mt.tif", 3, "mt.tif[1]", "mt.tif", {}, "would drop 2 of its 3 frames"},
        ReplaceCase{"GifPageOption", "in.gif", 3, "in.gif", "in.gif", {"--page", "0"}, "would drop 2 of its 3 frames"},
        ReplaceCase{"WebpThroughALink", "in.webp", 2, "in.webp[1]", "link.webp", {}, "would drop 1 of its 2 frames"},
        ReplaceCase{"AllFramesToAFormatOfOne",
                    "in.tif",
                    2,
                    "in.tif",
                    "link.png",
                    {"--frames", "all"},
                    "would drop 1 of its 2 frames"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- --frames all ----

struct AllFramesCase {
    const char* name;
    std::string input;
    std::string output;
    std::vector<std::string> settings;
    bool timed;     // input and output keep delays
    // Most cases leave this out and get RGB; the wave case sets it to 4.
    int bands = 3;  // of the input: 4 with alpha
};

void PrintTo(const AllFramesCase& c, std::ostream* os)
{
    *os << c.name;
}

class AllFramesTest : public testing::TestWithParam<AllFramesCase> {};

// Every frame is what a run of that frame alone gives with the same
// settings and seed; the delays and loop count are the input's.
TEST_P(AllFramesTest, EveryFrameIsItsOwnRunWrittenWithItsDelay)
{
    const AllFramesCase& c = GetParam();
    TempFolder dir;
    writeFrames(dir / c.input, 3, c.bands);
    // The list is split into the effect's name and its options, so it must hold at least the name.
    const std::string effect = c.settings.front();
    const std::vector<std::string> settings(c.settings.begin() + 1, c.settings.end());
    const RunResult r =
        runFx(with({"apply", effect, dir / c.input, "--frames", "all", "-o", dir / c.output}, settings));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const FrameFacts facts = factsOf(dir / c.output);
    // An assertion and not an expectation, because the loop below opens pages 0 to 2 of this
    // output.
    ASSERT_EQ(facts.frames, 3);
    if (c.timed) {
        EXPECT_EQ(facts.delays, kDelays);
        EXPECT_EQ(facts.loop, kLoop);
    }
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        // The single output has the same extension as the joint one, so both go through the same
        // encoder and any loss, such as GIF's reduced colours, falls on both sides.
        const auto single = dir / ("single" + std::to_string(k) + fs::path(c.output).extension().string());
        const RunResult one = runFx(
            with({"apply", effect, (dir / c.input).string() + "[" + std::to_string(k) + "]", "-o", single, "--quiet"},
                 settings));
        ASSERT_EQ(one.exitCode, 0) << one.err;
        // Frame k of the joint file is set against frame 0 of the single one, which is its only
        // frame. Samples are compared, not file bytes, since the containers differ.
        EXPECT_EQ(frameOf(dir / c.output, k).data, frameOf(single, 0).data);
    }
    // Frames differ: each is its own frame's result.
    EXPECT_NE(frameOf(dir / c.output, 0).data, frameOf(dir / c.output, 1).data);
}

// The effect name goes first in `settings`; a GIF output holds few colours.
INSTANTIATE_TEST_SUITE_P(
    Frames, AllFramesTest,
    testing::Values(AllFramesCase{"GifToGif", "in.gif", "out.gif", {"threshold", "--level", "40"}, true},
                    AllFramesCase{
                        "TiffToTiff", "in.tif", "out.tif", {"wind", "--method", "blast", "--seed", "5"}, false},
                    AllFramesCase{"WebpToWebp", "in.webp", "out.webp", {"wind", "--seed", "7"}, true},
                    AllFramesCase{"GifToWebp", "in.gif", "out.webp", {"stucco", "--seed", "9"}, true},
                    AllFramesCase{"TiffToGif", "in.tif", "out.gif", {"threshold", "--level", "60"}, false},
                    // The alpha of each frame moves with its pixels.
                    AllFramesCase{"WaveWithAlpha", "in.webp", "out.webp", {"wave", "--amplitude", "30"}, true, 4}),
    [](const auto& info) { return std::string(info.param.name); });

// A PNG output is accepted with --frames all here because the input has just one frame. The two
// files must match byte for byte, which needs the same seed in both runs.
TEST(ApplyFramesTest, AllFramesOfAFileOfOneIsThatFilesRun)
{
    TempFolder dir;
    writeImage(dir / "in.png", pattern(kWidth, kHeight, 3));
    ASSERT_EQ(runFx({"apply", "wind", dir / "in.png", "-o", dir / "one.png", "--seed", "3"}).exitCode, 0);
    const RunResult r =
        runFx({"apply", "wind", dir / "in.png", "--frames", "all", "-o", dir / "all.png", "--seed", "3"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(fileBytes(dir / "all.png"), fileBytes(dir / "one.png"));
}

// The inputs have different frame counts, 3 and 2, so an output that got the other's frames would
// show in the counts. Outputs are looked for under the inputs' own names.
TEST(ApplyFramesTest, AllFramesIntoAFolderWritesEachInputsFrames)
{
    TempFolder dir;
    writeFrames(dir / "a.gif", 3);
    writeFrames(dir / "b.tif", 2);
    fs::create_directory(dir / "out");
    const RunResult r = runFx({"apply", "threshold", dir / "a.gif", dir / "b.tif", "--frames", "all", "--out-dir",
                               dir / "out", "--level", "50", "-j", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(factsOf(dir / "out" / "a.gif").frames, 3);
    EXPECT_EQ(factsOf(dir / "out" / "b.tif").frames, 2);
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;  // after "apply threshold"; IN is the input, OUT the output folder
    int exitCode;
    std::string said;
};

void PrintTo(const RefusalCase& c, std::ostream* os)
{
    *os << c.name;
}

class AllFramesRefusalTest : public testing::TestWithParam<RefusalCase> {};

// Each case's arguments are completed with real paths, and the run must then fail with the right
// exit code and prefix: 2 goes with "fx: usage: ", 1 with "fx: error: ". The folder's names must
// not change.
TEST_P(AllFramesRefusalTest, WritesNothing)
{
    const RefusalCase& c = GetParam();
    TempFolder dir;
    writeFrames(dir / "in.gif", 3);
    std::vector<std::string> args{"apply", "threshold"};
    for (const auto& arg : c.args) {
        // Only the prefix is replaced, and what follows is kept: "IN[1]" becomes the path of
        // in.gif followed by "[1]". Arguments such as "-[1]" match neither prefix and pass
        // unchanged.
        if (arg.starts_with("IN"))
            args.push_back((dir / "in.gif").string() + arg.substr(2));
        else if (arg.starts_with("OUT"))
            args.push_back((dir / "").string() + arg.substr(3));
        else
            args.push_back(arg);
    }
    const auto names = dir.names();
    Streams streams;
    // Every case gets the GIF on standard input, though only the one with "-[1]" names it.
    streams.inPath = dir / "in.gif";
    const RunResult r = runFx(args, streams);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_TRUE(r.err.starts_with(c.exitCode == 2 ? "fx: usage: " : "fx: error: ")) << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_EQ(dir.names(), names);
}

// These are contradictions in the command line, hence exit code 2 throughout. In the second case
// the name ends in .gif, but --output-format png decides, so the message speaks of a .png file.
INSTANTIATE_TEST_SUITE_P(
    Frames, AllFramesRefusalTest,
    testing::Values(
        RefusalCase{"ToAFormatOfOneFrame", {"IN", "--frames", "all", "-o", "OUTout.png"}, 2, "a .png file holds one"},
        RefusalCase{"ToAFormatOfOneFrameNamed",
                    {"IN", "--frames", "all", "-o", "OUTout.gif", "--output-format", "png"},
                    2,
                    "a .png file holds one"},
        RefusalCase{"WithPage", {"IN", "--frames", "all", "--page", "1", "-o", "OUTout.gif"}, 2, "--page"},
        RefusalCase{"WithAFrameInTheName", {"IN[1]", "--frames", "all", "-o", "OUTout.gif"}, 2, "every frame or one"},
        RefusalCase{
            "WithAFrameOfStandardInput", {"-[1]", "--frames", "all", "-o", "OUTout.gif"}, 2, "every frame or one"},
        RefusalCase{"AnotherValue", {"IN", "--frames", "1-2", "-o", "OUTout.gif"}, 2, "expected all"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ApplyFramesTest, AllFramesAreWrittenInTheFormatNamed)
{
    TempFolder dir;
    writeFrames(dir / "in.tif", 3);
    const RunResult r = runFx({"apply", "threshold", dir / "in.tif", "--frames", "all", "-o", dir / "out.img",
                               "--output-format", "webp", "--quiet"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A WebP file starts with "RIFF" and a four-byte length, so its own mark is the four bytes
    // from offset 8. This checks the format by content, as the name out.img doesn't tell it.
    EXPECT_EQ(fileBytes(dir / "out.img").substr(8, 4), "WEBP");
    EXPECT_EQ(factsOf(dir / "out.img").frames, 3);
}

// A signal during any frame's run ends the whole run: nothing is written.
TEST(ApplyFramesTest, AnInterruptDuringTheFramesWritesNothing)
{
    TempFolder dir;
    startVips();
    // Three pages of 9 million pixels each keep the effect busy long enough for the signal to
    // arrive during the work.
    constexpr int kSide = 3000;
    // The noise is made as floating-point values; the cast to 8 bits clips those below 0 or above
    // 255.
    VImage pages = VImage::gaussnoise(kSide, 3 * kSide, VImage::option()->set("sigma", 80)).cast(VIPS_FORMAT_UCHAR);
    pages = pages.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W));
    pages.set(VIPS_META_PAGE_HEIGHT, kSide);
    pages.write_to_file((dir / "in.tif").c_str());
    // The exit status follows the shell's convention of 128 plus the signal's number: SIGINT is 2,
    // giving 130, and SIGTERM is 15, giving 143.
    for (auto [sig, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        SCOPED_TRACE(sig);
        FxProcess fx(
            {"apply", "stucco", dir / "in.tif", "--frames", "all", "-o", dir / "out.tif", "--progress", "--seed", "1"});
        // Waiting for the progress text makes sure that the effect has begun; a signal sent at
        // once could strike while the program is still starting.
        ASSERT_TRUE(fx.waitForErr("stucco: applying", 20000)) << "no progress shown";
        fx.signal(sig);
        const RunResult r = fx.wait();
        EXPECT_EQ(r.exitCode, status) << r.err;
        EXPECT_NE(r.err.find("fx: cancelled, nothing written\n"), std::string::npos) << r.err;
        // Only the input may be left, so a partial or temporary file fails the test too. It also
        // means that the second signal starts from the same folder.
        EXPECT_EQ(dir.names(), std::vector<std::string>{"in.tif"});
    }
}

// Standard input is read again for each frame.
TEST(ApplyFramesTest, AllFramesOfStandardInputAreTheFilesFrames)
{
    TempFolder dir;
    writeFrames(dir / "in.webp", 3);
    ASSERT_EQ(
        runFx({"apply", "wind", dir / "in.webp", "--frames", "all", "-o", dir / "file.webp", "--seed", "2"}).exitCode,
        0);
    Streams streams;
    streams.inPath = dir / "in.webp";
    // The same input is written once to a named file and once to standard output, which is caught
    // in piped.webp. `output` is a char pointer, so it is compared with a std::string; comparing
    // it with a literal would compare addresses.
    for (const auto& output : {"stdin.webp", "-"}) {
        SCOPED_TRACE(output);
        streams.outPath = output == std::string("-") ? (dir / "piped.webp").string() : std::string();
        const RunResult r = runFx({"apply", "wind", "-", "--frames", "all", "-o",
                                   output == std::string("-") ? "-" : (dir / output).string(), "--seed", "2"},
                                  streams);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(fileBytes(dir / (output == std::string("-") ? "piped.webp" : output)), fileBytes(dir / "file.webp"));
    }
}

// Pages of two sizes cannot be written as the frames of one file.
TEST(ApplyFramesTest, AllFramesOfPagesOfTwoSizesIsRefused)
{
    TempFolder dir;
    // An outside tool makes this input because framesImage can only build frames of one size.
    ASSERT_EQ(runTool({"convert", "-size", "10x8", "xc:red", "-size", "12x6", "xc:blue", dir / "in.tif"}), 0);
    const auto names = dir.names();
    const RunResult r =
        runFx({"apply", "threshold", dir / "in.tif", "--frames", "all", "-o", dir / "out.tif", "--quiet"});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("its frame 1 is 12 x 6 pixels and frame 0 10 x 8"), std::string::npos) << r.err;
    EXPECT_EQ(dir.names(), names);
}

// The results held count with each frame's read: at the least limit that
// reads one frame (to the KiB), all three are refused, and a limit of a
// few times that takes them.
TEST(ApplyFramesTest, AllFramesCountAgainstTheMemoryLimit)
{
    TempFolder dir;
    writeFrames(dir / "in.gif", 3);
    // Runs the effect with a limit of `kib` KiB; the input and its frame choice come in `more`.
    const auto run = [&](const std::vector<std::string>& more, int kib) {
        return runFx(
            with({"apply", "threshold", "-o", dir / "out.gif", "--quiet", "--limit-memory", std::to_string(kib) + "K"},
                 more));
    };
    // The limit goes up one KiB at a time until frame 0 alone can be processed. The bound of 1024
    // ends the search if that doesn't happen, and the assertion below then stops the test.
    int least = 1;
    while (least < 1024 && run({(dir / "in.gif").string() + "[0]"}, least).exitCode != 0) ++least;
    ASSERT_LT(least, 1024);
    // The successful search run wrote this file, which would spoil the check that the refused run
    // leaves none.
    fs::remove(dir / "out.gif");
    const RunResult all = run({dir / "in.gif", "--frames", "all"}, least);
    EXPECT_EQ(all.exitCode, 1) << all.err;
    EXPECT_NE(all.err.find("its 3 frames need more memory than the limit of"), std::string::npos) << all.err;
    EXPECT_FALSE(fs::exists(dir / "out.gif"));
    // Four times the least limit has to be enough for all three frames: if one frame took 200 KiB,
    // this run would get 800.
    EXPECT_EQ(run({dir / "in.gif", "--frames", "all"}, least * 4).exitCode, 0);
}

// ---- frame counts ----

// A GIF of `frames` 1 x 1 frames, black and white by turns, by hand: a
// header, a two-colour table, and per frame a delay and the frame's codes.
std::string tinyGif(int frames)
{
    // The bytes are given as lists of chars because a plain string literal would end at its first
    // zero. Start and end take 20 bytes and each frame 23, so 4097 frames make a file of 94251
    // bytes.
    std::string bytes = "GIF89a";
    bytes += std::string{1, 0, 1, 0, char(0x80), 0, 0};
    bytes += std::string{0, 0, 0, char(255), char(255), char(255)};
    for (int k = 0; k < frames; ++k) {
        bytes += std::string{0x21, char(0xF9), 4, 0, 5, 0, 0, 0};
        bytes += std::string{0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0};
        // Code size 2: clear, the colour, end.
        bytes += std::string{2, 2, char(k % 2 == 0 ? 0x44 : 0x4C), 1, 0};
    }
    return bytes + ";";
}

// A TIFF of `pages` 1 x 1 grey pages, page k of value k % 256, made once.
fs::path tinyTiff(int pages)
{
    // The folder is static, so it outlives the single tests and the cases with 10000 pages share
    // one file. They must therefore not write to it.
    static TempFolder dir;
    const auto path = dir / ("pages" + std::to_string(pages) + ".tif");
    if (fs::exists(path)) return path;
    startVips();
    // xyz gives each pixel its coordinates, and band 1 is the row number, so row k holds k % 256.
    // The last of 10000 rows holds 9999 - 39 * 256 = 15.
    VImage rows = VImage::xyz(1, pages).extract_band(1).remainder_const({256}).cast(VIPS_FORMAT_UCHAR);
    rows = rows.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W));
    // With a page height of 1 each row becomes a page of its own.
    rows.set(VIPS_META_PAGE_HEIGHT, 1);
    rows.write_to_file(path.c_str());
    return path;
}

struct CountCase {
    const char* name;
    // A function and not a path, because the cases are built when the tests are registered, before
    // any test has a folder. The file is made only when its test runs.
    std::function<fs::path(const TempFolder&)> make;
    std::vector<std::string> options;
    int exitCode;
    std::string said;  // exit 1: in the message; exit 0: the output's one grey value
};

void PrintTo(const CountCase& c, std::ostream* os)
{
    *os << c.name;
}

std::function<fs::path(const TempFolder&)> gifOf(int frames)
{
    // `frames` is captured by value, since the lambda is called long after gifOf has returned.
    return [frames](const TempFolder& d) {
        writeBytes(d / "in.gif", tinyGif(frames));
        return d / "in.gif";
    };
}

std::function<fs::path(const TempFolder&)> tiffOf(int pages)
{
    // The test's own folder is ignored in favour of the shared one in tinyTiff.
    return [pages](const TempFolder&) { return tinyTiff(pages); };
}

class FrameCountTest : public testing::TestWithParam<CountCase> {};

TEST_P(FrameCountTest, IsTheFilesOwnOrRefusedSayingSo)
{
    const CountCase& c = GetParam();
    TempFolder dir;
    const fs::path input = c.make(dir);
    const RunResult r = runFx(with({"apply", "threshold", input, "-o", dir / "out.pgm", "--quiet"}, c.options));
    ASSERT_EQ(r.exitCode, c.exitCode) << r.err;
    if (c.exitCode != 0) {
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        return;
    }
    const Pixels out = readImage(dir / "out.pgm");
    // Checked before the first sample is read: a 1 x 1 grey image must hold exactly one.
    ASSERT_EQ(out.data.size(), 1u);
    EXPECT_EQ(std::to_string(out.data[0]), c.said);
}

// The cases sit on both sides of each limit. With 4097 GIF frames the last, 4096, can still be
// read; with 4098 even frame 0 is refused. The TIFF of 10000 pages is still counted in full, and
// page 9999 must give 15, its row number modulo 256.
INSTANTIATE_TEST_SUITE_P(
    Frames, FrameCountTest,
    testing::Values(
        CountCase{"GifAtTheLoadersCount", gifOf(4097), {}, 1, "it holds 4097 frames and fx reads one"},
        CountCase{"GifLastFrameTheLoaderReads", gifOf(4097), {"--page", "4096"}, 0, "0"},
        CountCase{"GifPastTheLoadersCount", gifOf(4098), {"--page", "0"}, 1, "it holds 4098 frames, more than fx can"},
        CountCase{"GifOfTwentyThousand", gifOf(20000), {}, 1, "it holds 20000 frames, more than fx can read"},
        CountCase{"TiffBelowTheLibrarysCap", tiffOf(9999), {}, 1, "it holds 9999 frames and fx reads one"},
        CountCase{"TiffAtTheLibrarysCap", tiffOf(10000), {}, 1, "it holds 10000 frames and fx reads one"},
        CountCase{"TiffLastPage", tiffOf(10000), {"--page", "9999"}, 0, "15"},
        CountCase{"TiffPastTheLastPage",
                  tiffOf(10000),
                  {"--page", "10000"},
                  1,
                  "it has no frame 10000 (it holds 10000, 0..9999)"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- standard input's frames ----

TEST(ApplyFramesTest, StandardInputTakesAFrameAsAFileDoes)
{
    TempFolder dir;
    writeFrames(dir / "in.gif", 3);
    ASSERT_EQ(
        runFx({"apply", "threshold", (dir / "in.gif").string() + "[1]", "-o", dir / "want.png", "--quiet"}).exitCode,
        0);
    Streams streams;
    streams.inPath = dir / "in.gif";
    // "-[1]" starts with a dash but has to be taken as an input, both before the options and after
    // "--". The failures are a name and --page that disagree, a frame past the last one, and a
    // folder as output for standard input, which is a usage error.
    const struct {
        std::vector<std::string> args;
        int exitCode;
        std::string said;
    } cases[] = {
        {{"-[1]", "-o", dir / "out.png"}, 0, {}},
        {{"-o", dir / "out.png", "--", "-[1]"}, 0, {}},
        {{"-[1]", "--page", "2", "-o", dir / "out.png"}, 1, "it names frame 1, and --page 2 another"},
        {{"-[5]", "-o", dir / "out.png"}, 1, "'-': it has no frame 5 (it holds 3, 0..2)"},
        {{"-[1]", "--out-dir", dir.path()}, 2, "standard input"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front());
        // Removed before each run, so that a picture from an earlier case can't pass for this
        // one's result.
        fs::remove(dir / "out.png");
        const RunResult r = runFx(with({"apply", "threshold", "--quiet"}, c.args), streams);
        ASSERT_EQ(r.exitCode, c.exitCode) << r.err;
        if (c.exitCode != 0) {
            EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
            continue;
        }
        EXPECT_EQ(readImage(dir / "out.png").data, readImage(dir / "want.png").data);
    }
}

}  // namespace
}  // namespace fxtest
