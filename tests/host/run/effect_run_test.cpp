// The run component on the real plug-ins: each source and sink against the
// file-to-file run, cancelling at each phase, and the progress it reports.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <mutex>

#include "host/io/image_file.h"
#include "host/run/effect_run.h"
#include "host/run/pixel_layouts.h"
#include "tests/host/cli/fx_runner.h"

namespace fx::run {
namespace {

// One effect with the panel actions that set it up. The seed is fixed per case, so two runs of it
// draw the same random numbers and can be compared byte for byte.
struct EffectCase {
    const char* effect;
    // Control id and value, applied in this order. {206, 25} drags a slider to 25; {202, -1}
    // clicks a button.
    std::vector<std::pair<WORD, int>> actions;  // value -1: a click
    std::int32_t seed = 1;
};

// Moves pixels (so alpha moves too), stores rows in order, draws random
// numbers, and leaves every pixel where it is.
const EffectCase kEffects[] = {
    {"wave", {{206, 25}}},
    {"wind", {{202, -1}, {211, -1}}, 4242},
    {"stucco", {{222, 6}}, 77},
    {"threshold", {{11301, 40}}},
};

RunRequest requestFor(const EffectCase& c)
{
    RunRequest request;
    request.plugin = std::filesystem::path(FX_PLUGIN_DIR) / (std::string(c.effect) + ".so");
    request.effect = c.effect;
    request.seed = c.seed;
    request.sourceName = "input";
    for (const auto& [id, value] : c.actions) {
        // The sign decides, so 0 is still a slider value. A slider also carries its number as
        // text, 25 as "25".
        if (value < 0)
            request.settings.actions.push_back({PanelAction::Kind::Click, id, 0, {}, "click"});
        else
            request.settings.actions.push_back({PanelAction::Kind::Slider, id, value, std::to_string(value), "drag"});
    }
    return request;
}

// Turns chars into unsigned bytes; the conversion is modulo 256, so a negative char such as -1
// becomes 255.
std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return {text.begin(), text.end()};
}

// A run's temporary files go to the test's own folder, so that none left
// behind goes unseen.
class EffectRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = std::getenv("TMPDIR");
        // Copied, because setenv may invalidate the pointer from getenv. An unset variable is kept
        // apart from an empty one, so TearDown can unset it again.
        oldTmp_ = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("TMPDIR", temporaries.path().c_str(), 1);
    }
    // The environment belongs to the whole process, so later tests in it would otherwise inherit
    // this fixture's folder.
    void TearDown() override
    {
        if (oldTmp_)
            ::setenv("TMPDIR", oldTmp_->c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }

    std::filesystem::path input(int bands, int width = 96, int height = 64)
    {
        // The name holds only the band count, so a second call with the same count writes to the
        // same path, whatever the size.
        const auto path = folder / ("input-" + std::to_string(bands) + ".png");
        fxtest::writeImage(path, fxtest::pattern(width, height, bands));
        return path;
    }

    fxtest::TempFolder folder;
    fxtest::TempFolder temporaries;

private:
    std::optional<std::string> oldTmp_;
};

// The file run is the reference. The input file's bytes then go in from memory, and the encoded
// result has to match the output file byte for byte, for each effect, band count and format.
TEST_F(EffectRunTest, BytesInMemoryGiveTheBytesOfTheFileRun)
{
    const char* formats[] = {".png", ".jpg", ".tif"};
    for (const auto& c : kEffects) {
        for (const int bands : {3, 4}) {
            for (const char* format : formats) {
                SCOPED_TRACE(std::string(c.effect) + " " + std::to_string(bands) + " bands " + format);
                const auto in = input(bands);
                const auto out = folder / (std::string("out") + format);
                const RunOutcome fileRun = runEffect(requestFor(c), FileSource{in}, FileSink{out, {}});
                ASSERT_FALSE(fileRun.cancelled);
                EXPECT_EQ(fileRun.format, format);
                // JPEG has no alpha channel, so only the four-band input to .jpg loses one.
                EXPECT_EQ(fileRun.alphaDropped, bands == 4 && std::string(format) == ".jpg");

                const auto encoded = bytesOf(fxtest::fileBytes(in));
                std::vector<std::uint8_t> bytes;
                const RunOutcome memoryRun =
                    runEffect(requestFor(c), MemorySource{encoded}, MemorySink{format, &bytes});
                ASSERT_FALSE(memoryRun.cancelled);
                EXPECT_EQ(bytes, bytesOf(fxtest::fileBytes(out)));
                EXPECT_EQ(memoryRun.unchanged, fileRun.unchanged);
                // Each effect and band count reuses this name, so a stale file must not stand in
                // for the next output.
                std::filesystem::remove(out);
            }
        }
    }
    EXPECT_TRUE(temporaries.names().empty());
}

// Each layout, its rows apart by more than they hold.
TEST_F(EffectRunTest, APixelBufferGivesThePixelsOfTheFileRun)
{
    const std::pair<PixelLayout, int> layouts[] = {
        {PixelLayout::Grey, 1}, {PixelLayout::GreyAlpha, 2}, {PixelLayout::Rgb, 3}, {PixelLayout::Rgba, 4}};
    for (const auto& c : kEffects) {
        for (const auto& [layout, bands] : layouts) {
            SCOPED_TRACE(std::string(c.effect) + " " + std::to_string(bands) + " bands");
            const auto in = input(bands, 75, 50);
            const auto out = folder / "out.png";
            // PNG loses nothing, so the file read back holds the effect's exact pixels and can
            // serve as the expected result.
            ASSERT_FALSE(runEffect(requestFor(c), FileSource{in}, FileSink{out, {}}).cancelled);
            const fxtest::Pixels expected = fxtest::readImage(out);

            const fxtest::Pixels source = fxtest::pattern(75, 50, bands);
            const std::size_t row = 75 * static_cast<std::size_t>(bands);
            // For RGB a row is 225 bytes and the stride 238. Taking the rows as packed would shift
            // each further row by 13 bytes and pull the 0xA5 filler into the picture.
            const std::size_t stride = row + 13;
            std::vector<std::uint8_t> padded(stride * 50, 0xA5);
            for (std::size_t y = 0; y < 50; ++y)
                std::copy_n(source.data.begin() + static_cast<std::ptrdiff_t>(y * row), row,
                            padded.begin() + static_cast<std::ptrdiff_t>(y * stride));
            Pixels result;
            const RunOutcome outcome =
                runEffect(requestFor(c), PixelView{75, 50, stride, layout, padded}, PixelSink{&result});
            ASSERT_FALSE(outcome.cancelled);
            EXPECT_EQ(result.layout, layout);
            ASSERT_EQ(result.width, expected.width);
            ASSERT_EQ(result.height, expected.height);
            ASSERT_EQ(expected.bands, bands);
            EXPECT_EQ(result.bytes, expected.data);
            // The layouts of two and four bands end in alpha. Matching the file run does not show
            // that Wave reached it, as both runs could leave the alpha still, so it is also
            // compared with the input's.
            if (bands % 2 == 0 && std::string(c.effect) == "wave") {
                // The alpha moved with the pixels.
                std::vector<std::uint8_t> alphaIn;
                std::vector<std::uint8_t> alphaOut;
                for (std::size_t i = static_cast<std::size_t>(bands) - 1; i < source.data.size(); i += bands) {
                    alphaIn.push_back(source.data[i]);
                    alphaOut.push_back(result.bytes[i]);
                }
                EXPECT_NE(alphaIn, alphaOut);
            }
        }
    }
}

TEST_F(EffectRunTest, APixelBufferItsBytesCannotHoldIsRefused)
{
    // One byte short: 10 rows of 300 need 3000 and this holds 2999.
    const std::vector<std::uint8_t> bytes(100 * 3 * 10 - 1);
    Pixels result;
    EXPECT_THROW(
        runEffect(requestFor(kEffects[0]), PixelView{100, 10, 300, PixelLayout::Rgb, bytes}, PixelSink{&result}),
        RunError);
    // Here the size would do, as the last row ends at 9 * 299 + 300 = 2991. The stride of 299 is
    // itself too small for a row of 300 bytes.
    EXPECT_THROW(
        runEffect(requestFor(kEffects[0]), PixelView{100, 10, 299, PixelLayout::Rgb, bytes}, PixelSink{&result}),
        RunError);
}

struct Heard {
    Phase phase;
    int done;
    int total;
};

// A cancel asked from the progress callback at each phase leaves nothing:
// no output, no temporary file.
TEST_F(EffectRunTest, ACancelLeavesNothing)
{
    struct CancelCase {
        Phase phase;
        int bands;
        bool toMemory;
    };
    const CancelCase cases[] = {
        {Phase::Reading, 3, false},  {Phase::Applying, 3, false}, {Phase::Writing, 3, false},
        {Phase::Applying, 4, false},  // in Wave's pass over the alpha
        {Phase::Reading, 4, true},   {Phase::Applying, 3, true},  {Phase::Writing, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.phase)) + " " + std::to_string(c.bands) + " bands" +
                     (c.toMemory ? " to memory" : ""));
        const auto outputs = folder / "outputs";
        std::filesystem::create_directory(outputs);
        const auto in = input(c.bands, 1200, 900);
        // One hook writes it and the other reads it, so it must hold even if they are called from
        // different threads.
        std::atomic<bool> stop{false};
        RunHooks hooks;
        hooks.progress = [&](Phase phase, int, int) {
            if (phase == c.phase) stop = true;
        };
        hooks.cancelled = [&] { return stop.load(); };
        std::vector<std::uint8_t> bytes;
        const Sink sink = c.toMemory ? Sink(MemorySink{".png", &bytes}) : Sink(FileSink{outputs / "out.png", {}});
        const RunOutcome outcome = runEffect(requestFor(kEffects[0]), FileSource{in}, sink, hooks);
        // If the phase was never reported, nothing was cancelled there and the case would prove
        // nothing.
        EXPECT_TRUE(stop);
        EXPECT_TRUE(outcome.cancelled);
        EXPECT_TRUE(std::filesystem::is_empty(outputs));
        // remove takes only an empty folder and throws on a filled one; the next case makes it
        // anew.
        std::filesystem::remove(outputs);
        EXPECT_TRUE(bytes.empty());
        EXPECT_TRUE(temporaries.names().empty());
    }
}

// Each phase counts up to its end. (The write may end before the effect
// says it is done: its last rows were final before it returned.)
TEST_F(EffectRunTest, ProgressReachesTheEndInOrder)
{
    for (const auto& c : kEffects) {
        for (const int bands : {3, 4}) {
            SCOPED_TRACE(std::string(c.effect) + " " + std::to_string(bands) + " bands");
            const auto in = input(bands, 800, 600);
            // Guards heard against progress calls from more than one thread. The checks below read
            // it without the lock, so no call may come after runEffect has returned.
            std::mutex hearing;
            std::vector<Heard> heard;
            RunHooks hooks;
            hooks.progress = [&](Phase phase, int done, int total) {
                const std::lock_guard lock(hearing);
                heard.push_back({phase, done, total});
            };
            ASSERT_FALSE(runEffect(requestFor(c), FileSource{in}, FileSink{folder / "out.png", {}}, hooks).cancelled);
            std::map<Phase, double> last;
            for (const auto& h : heard) {
                ASSERT_GT(h.total, 0);
                ASSERT_LE(h.done, h.total);
                // Shares are compared rather than counts, so a phase may repeat a value or change
                // its total but never fall back.
                const double fraction = static_cast<double>(h.done) / h.total;
                if (last.contains(h.phase)) {
                    EXPECT_GE(fraction, last[h.phase]);
                }
                last[h.phase] = fraction;
            }
            for (const Phase phase : {Phase::Reading, Phase::Applying, Phase::Writing}) {
                ASSERT_TRUE(last.contains(phase));
                EXPECT_EQ(last[phase], 1.0);
            }
            // Reading is done before the effect is.
            const auto readDone = std::find_if(heard.begin(), heard.end(), [](const Heard& h) {
                return h.phase == Phase::Reading && h.done == h.total;
            });
            const auto applyDone = std::find_if(heard.begin(), heard.end(), [](const Heard& h) {
                return h.phase == Phase::Applying && h.done == h.total;
            });
            EXPECT_LT(readDone - heard.begin(), applyDone - heard.begin());
        }
    }
}

// Bad settings give SettingRefused, a bad region or input RunError. The shared output path is
// checked once at the end, after all four refusals.
TEST_F(EffectRunTest, RefusalsComeBeforeAnyPixelIsRead)
{
    const auto in = input(3);
    const auto out = folder / "out.png";
    RunRequest outOfRange = requestFor(kEffects[0]);
    // The control exists and takes 25 elsewhere; only the value is out of its range.
    outOfRange.settings.actions = {{PanelAction::Kind::Slider, 206, 5000, "5000", "drag"}};
    EXPECT_THROW(runEffect(outOfRange, FileSource{in}, FileSink{out, {}}), SettingRefused);
    RunRequest noSuchControl = requestFor(kEffects[0]);
    noSuchControl.settings.actions = {{PanelAction::Kind::Click, 9999, 0, {}, "click"}};
    EXPECT_THROW(runEffect(noSuchControl, FileSource{in}, FileSink{out, {}}), SettingRefused);
    RunRequest outside = requestFor(kEffects[0]);
    // The input is 96 by 64, so 500 lies outside in both directions.
    outside.region = RegionSpec{10, 10, 500, 500};
    EXPECT_THROW(runEffect(outside, FileSource{in}, FileSink{out, {}}), RunError);
    EXPECT_THROW(runEffect(requestFor(kEffects[0]), FileSource{folder / "none.png"}, FileSink{out, {}}), RunError);
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace fx::run
