// A session's worker state on the real plug-ins, in this process: panel
// actions as the CLI works them, the panel's answers, help boxes, refusals,
// seeds, uploads, cancelled runs, and full runs that give fx apply's image.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>

#include "host/web/worker_session.h"
#include "tests/host/cli/fx_runner.h"
#include "tests/host/web/state_probe.h"

namespace fx::web {
namespace {

using test::fieldOf;

// Drives a WorkerSession directly, without a process or a server between. A test loads a plug-in
// into a session, works its panel with click and drag, and reads the outcome from the state's
// JSON. For pictures the order is fixed: load an image, render it under a job number, then fetch
// that job's result as a view or an encoded download. The helpers turn those bytes into pixels or
// strings to compare. The last test works the same settings through fx apply and expects identical
// files.
std::string pluginOf(const std::string& effect)
{
    return std::string(FX_PLUGIN_DIR) + "/" + effect + ".so";
}

// Declare it before the session that works in its folder: locals are destroyed in reverse order,
// so the folder then outlives the session.
struct Fixture {
    fxtest::TempFolder folder;
};

std::string bytesOf(const std::vector<std::uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// Run `job`'s result as the page downloads it.
std::string download(WorkerSession& session, int job, const char* format = "png")
{
    // The two empty functions leave out progress and the question whether to stop, so this
    // encoding has nothing that could cancel it.
    const auto outcome = session.encode(job, format, "fx", {}, {});
    EXPECT_FALSE(outcome.cancelled);
    return bytesOf(outcome.bytes);
}

// Pixels of a PNG, as libvips reads them.
fxtest::Pixels pixelsOf(const Fixture& f, const std::vector<std::uint8_t>& png)
{
    // The name is fixed, so each call overwrites the file of the one before.
    const auto file = f.folder / "pixels-of.png";
    fxtest::writeBytes(file, bytesOf(png));
    return fxtest::readImage(file);
}

// Does not check its bounds: the area must lie inside the image.
fxtest::Pixels crop(const fxtest::Pixels& image, int x, int y, int width, int height)
{
    fxtest::Pixels out{width, height, image.bands, {}};
    // The factors are widened before they are multiplied, so the product is not computed in int.
    out.data.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                    static_cast<std::size_t>(image.bands));
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            for (int band = 0; band < image.bands; ++band) out.at(col, row, band) = image.at(x + col, y + row, band);
    return out;
}

TEST(WorkerSessionTest, ALockedThresholdSliderMovesItsSiblingsAndTheirReadOuts)
{
    Fixture f;
    WorkerSession session(pluginOf("threshold"), f.folder.path());
    // Nothing was clicked before, so this relies on the panel starting locked: moving one slider
    // to 40 takes the other two along.
    session.drag(11301, 40);
    const auto state = session.stateJson();
    for (int slider : {11301, 11303, 11305}) EXPECT_EQ(fieldOf(state, slider, "position"), "40") << slider;
    // The expected text has its own quotes because fieldOf gives a value as written in the JSON.
    for (int readOut : {11300, 11302, 11304}) EXPECT_EQ(fieldOf(state, readOut, "text"), "\"40%\"") << readOut;

    session.click(11600);  // Unlock
    session.drag(11303, 70);
    const auto unlocked = session.stateJson();
    EXPECT_EQ(fieldOf(unlocked, 11600, "checked"), "true");
    EXPECT_EQ(fieldOf(unlocked, 11601, "checked"), "false");
    EXPECT_EQ(fieldOf(unlocked, 11301, "position"), "40");
    EXPECT_EQ(fieldOf(unlocked, 11303, "position"), "70");
    EXPECT_EQ(fieldOf(unlocked, 11302, "text"), "\"70%\"");
    // The third slider keeps the 40 it got while locked; unlocking resets nothing.
    EXPECT_EQ(fieldOf(unlocked, 11305, "position"), "40");
}

TEST(WorkerSessionTest, PictureButtonsCheckOneOfTheirGroup)
{
    Fixture f;
    WorkerSession session(pluginOf("wave"), f.folder.path());
    session.click(209);
    // Direction (209, 210) and shape (211 to 213) are separate groups. This click clears 211, the
    // default shape, but must leave 209 checked.
    session.click(213);
    const auto state = session.stateJson();
    EXPECT_EQ(fieldOf(state, 209, "checked"), "true");
    EXPECT_EQ(fieldOf(state, 210, "checked"), "false");
    EXPECT_EQ(fieldOf(state, 211, "checked"), "false");
    EXPECT_EQ(fieldOf(state, 213, "checked"), "true");
}

TEST(WorkerSessionTest, TheHelpButtonShowsItsBoxOnceWithCaptionAndText)
{
    Fixture f;
    WorkerSession session(pluginOf("wave"), f.folder.path());
    EXPECT_NE(session.stateJson().find(R"("messages":[])"), std::string::npos);
    session.click(30000);
    const auto state = session.stateJson();
    const std::string box =
        R"("messages":[{"caption":"Wave","text":"The Wave effect creates the impression of a ripple through the image.)";
    // The long help text is checked by its start and its end. The "[{" before the caption makes
    // this the first box in the list, and the "}]" after the style makes the one ending there the
    // last.
    EXPECT_NE(state.find(box), std::string::npos) << state;
    EXPECT_NE(state.find(R"(Amplitude area to specify the amplitude of the effect.","style":8256}])"),
              std::string::npos);
    // The next action has boxes of its own (none).
    session.drag(206, 20);
    EXPECT_NE(session.stateJson().find(R"("messages":[])"), std::string::npos);
}

TEST(WorkerSessionTest, ActionsThePanelDoesNotTakeAreRefused)
{
    Fixture f;
    // A click does not use the position, so those cases leave it 0. The reason is only a part of
    // the message, enough to tell one refusal from another.
    struct Case {
        const char* effect;
        bool drag;
        WORD id;
        int position;
        const char* why;
    };
    // 0 and 101 lie one step outside the range 1..100 on either side. 70000 does not fit in 16
    // bits and gets a message of its own, not the one about the range.
    const Case cases[] = {
        {"wave", false, 4242, 0, "no control 4242"},
        {"wave", false, 207, 0, "not a button"},
        {"wave", true, 209, 3, "not a slider"},
        {"wave", true, 206, 0, "outside slider 206's range 1..100"},
        {"wave", true, 206, 101, "outside slider 206's range 1..100"},
        {"wave", true, 206, 70000, "no slider position"},
        {"stucco", true, 224, 11, "range 1..10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // A new session for each case, so that one refused action cannot influence the next.
        WorkerSession session(pluginOf(c.effect), f.folder.path());
        const auto before = session.stateJson();
        try {
            if (c.drag)
                session.drag(c.id, c.position);
            else
                session.click(c.id);
            ADD_FAILURE() << "not refused";
        } catch (const Refused& e) {
            EXPECT_NE(std::string(e.what()).find(c.why), std::string::npos) << e.what();
        }
        // The whole state is compared as text, so a refusal may not change a position, a check
        // mark, the seed or anything else the page is told.
        EXPECT_EQ(session.stateJson(), before);
    }
}

TEST(WorkerSessionTest, AGreyImageDisablesUnlockAndItsClickIsRefused)
{
    Fixture f;
    const auto grey = f.folder / "grey.png";
    // One band makes the image grey.
    fxtest::writeImage(grey, fxtest::pattern(16, 8, 1));
    WorkerSession session(pluginOf("threshold"), f.folder.path());
    session.loadImage(grey);
    EXPECT_EQ(fieldOf(session.stateJson(), 11600, "enabled"), "false");
    // A click on a disabled button is refused with an exception, not silently ignored.
    EXPECT_THROW(session.click(11600), Refused);
    EXPECT_NE(session.stateJson().find(R"("kind":"grey")"), std::string::npos);
}

TEST(WorkerSessionTest, AnUploadThatIsNoImageIsRefusedAndTheImageStays)
{
    Fixture f;
    WorkerSession session(pluginOf("wave"), f.folder.path());
    // The upload needs an image before it, or there would be nothing to keep.
    session.loadImage(SAMPLE_IMAGE);
    const std::string text = "this is no image";
    try {
        // The span only looks at the text's bytes, so the string has to live until the call
        // returns.
        session.loadUpload(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        ADD_FAILURE() << "not refused";
    } catch (const Refused& e) {
        // Nothing of the machine's folders in what the page shows.
        EXPECT_EQ(std::string(e.what()).find(f.folder.path().string()), std::string::npos) << e.what();
    }
    // 451 by 300 is the sample's size, so the earlier image is still the one in use.
    EXPECT_NE(session.stateJson().find(R"("width":451,"height":300)"), std::string::npos);
}

TEST(WorkerSessionTest, AReadStoppedKeepsTheImageBefore)
{
    Fixture f;
    const auto file = f.folder / "other.png";
    // The size differs from the sample's 451 by 300, so the state shows which of the two images
    // the session holds.
    fxtest::writeImage(file, fxtest::pattern(300, 200, 3));
    const auto bytes = fxtest::fileBytes(file);
    const std::span upload(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    WorkerSession session(pluginOf("wave"), f.folder.path());
    session.loadImage(SAMPLE_IMAGE);
    int heard = 0;
    EXPECT_FALSE(session.loadUpload(upload, "other.png", [&](int done, int total) {
        EXPECT_GT(total, 0);
        EXPECT_LE(done, total);
        // True means stop. The first report already makes heard 1 and asks for the stop, and the
        // count of 1 checked below shows that no report follows it.
        return ++heard >= 1;
    }));
    EXPECT_EQ(heard, 1);
    EXPECT_NE(session.stateJson().find(R"("width":451,"height":300)"), std::string::npos);
    // The same bytes load once the callback stops objecting, so the stopped read has left nothing
    // behind that blocks a second try.
    EXPECT_TRUE(session.loadUpload(upload, "other.png", [](int, int) { return false; }));
    EXPECT_NE(session.stateJson().find(R"("width":300,"height":200)"), std::string::npos);
}

TEST(WorkerSessionTest, AnUploadReplacesTheImageAndKeepsTheSettings)
{
    Fixture f;
    const auto file = f.folder / "small.png";
    fxtest::writeImage(file, fxtest::pattern(40, 30, 3));
    const auto bytes = fxtest::fileBytes(file);
    WorkerSession session(pluginOf("wave"), f.folder.path());
    // Dragged before any image is loaded: the panel's settings do not need one, and the upload
    // must not reset them.
    session.drag(206, 12);
    // No file name is given, and the state then calls the image "upload".
    session.loadUpload(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    const auto state = session.stateJson();
    EXPECT_NE(state.find(R"("image":{"width":40,"height":30,"kind":"24-bit colour","alpha":false,"name":"upload")"),
              std::string::npos)
        << state;
    EXPECT_EQ(fieldOf(state, 206, "position"), "12");
}

TEST(WorkerSessionTest, AViewAt100PercentIsTheDownloadsPixelsAndZoomedOutItsMeans)
{
    Fixture f;
    WorkerSession session(pluginOf("wave"), f.folder.path());
    // Without an image there is nothing to render, so the run is refused.
    EXPECT_THROW(session.render(1, {}), Refused);
    session.loadImage(SAMPLE_IMAGE);
    session.drag(206, 40);
    // The caller picks the job number, and view and download must name the same one to get this
    // result.
    const auto run = session.render(7, {});
    EXPECT_FALSE(run.cancelled);
    EXPECT_EQ(run.width, 451);  // the whole image, never a reduced copy
    EXPECT_EQ(run.height, 300);
    const auto png = download(session, 7);
    // The downloaded PNG, decoded, is the reference for all the views below.
    const auto whole = pixelsOf(f, std::vector<std::uint8_t>(png.begin(), png.end()));
    // The whole image, a part from its middle, and the last pixel alone: 450 and 299 are the
    // highest column and row of 451 by 300.
    for (const ViewArea area :
         {ViewArea{0, 0, 451, 300, 1}, ViewArea{100, 37, 200, 150, 1}, ViewArea{450, 299, 1, 1, 1}}) {
        SCOPED_TRACE(area.x);
        const auto view = pixelsOf(f, session.view(7, area));
        EXPECT_EQ(view.data, crop(whole, area.x, area.y, area.width, area.height).data);
    }
    // At a quarter, each pixel is the mean of the 4 x 4 it covers (fewer at the edges).
    const auto quarter = pixelsOf(f, session.view(7, {0, 0, 451, 300, 4}));
    // Sizes round up, so the incomplete last column is kept: 451 / 4 = 112.75 gives 113, and 300 /
    // 4 gives exactly 75.
    ASSERT_EQ(quarter.width, 113);
    ASSERT_EQ(quarter.height, 75);
    // The last point, (112, 74), covers columns 448 to 450 and rows 296 to 299. That is 12 pixels
    // and not 16, so a mean that always divided by 16 would come out too dark.
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{57, 40}, std::pair{112, 74}})
        for (int band = 0; band < 3; ++band) {
            int sum = 0;
            int n = 0;
            for (int sy = y * 4; sy < std::min(300, y * 4 + 4); ++sy)
                for (int sx = x * 4; sx < std::min(451, x * 4 + 4); ++sx, ++n) sum += whole.at(sx, sy, band);
            // Adding half of n before the division rounds to the nearest value, halves upward:
            // with n = 12, a sum of 100 gives 106 / 12 = 8 and a sum of 102 gives 108 / 12 = 9.
            EXPECT_EQ(quarter.at(x, y, band), (sum + n / 2) / n) << x << "," << y;
        }
}

TEST(WorkerSessionTest, AViewOrDownloadOfARunNoLongerKeptOrOutsideTheImageIsRefused)
{
    Fixture f;
    WorkerSession session(pluginOf("threshold"), f.folder.path());
    session.loadImage(SAMPLE_IMAGE);
    EXPECT_THROW(session.view(1, {0, 0, 10, 10, 1}), Refused);  // no run yet
    session.render(1, {});
    session.render(2, {});
    // A session keeps one result, so the second run has replaced the first, for views and
    // downloads alike.
    EXPECT_THROW(session.view(1, {0, 0, 10, 10, 1}), Refused);
    EXPECT_THROW(session.encode(1, "png", "threshold", {}, {}), Refused);
    // In turn: one column too wide, a negative start, no width, a step of 0, and a last row beyond
    // the image, since 291 + 10 = 301 and the image has 300.
    for (const ViewArea area : {ViewArea{0, 0, 452, 300, 1}, ViewArea{-1, 0, 10, 10, 1}, ViewArea{0, 0, 0, 10, 1},
                                ViewArea{0, 0, 10, 10, 0}, ViewArea{441, 291, 10, 10, 1}})
        EXPECT_THROW(session.view(2, area), Refused) << area.x << "," << area.width << "," << area.step;
    EXPECT_THROW(session.encode(2, "gif", "threshold", {}, {}), Refused);
    // The same size one row higher is taken: 441 + 10 = 451 and 290 + 10 = 300 end exactly on the
    // edges.
    EXPECT_FALSE(session.view(2, {441, 290, 10, 10, 1}).empty());
    // A new image drops the result of the old one.
    session.loadImage(SAMPLE_IMAGE);
    // This holds even though the same file was loaded again; the session does not compare the
    // images.
    EXPECT_THROW(session.view(2, {0, 0, 10, 10, 1}), Refused);
}

TEST(WorkerSessionTest, AnRgbaUploadKeepsItsAlphaInTheViewAndTheDownloadIsNamedAfterIt)
{
    Fixture f;
    const auto file = f.folder / "photo.png";
    // The fourth band is the alpha.
    const auto source = fxtest::pattern(64, 48, 4);
    fxtest::writeImage(file, source);
    const auto bytes = fxtest::fileBytes(file);
    WorkerSession session(pluginOf("threshold"), f.folder.path());
    session.loadUpload(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "photo.png");
    EXPECT_NE(session.stateJson().find(R"("alpha":true,"name":"photo.png")"), std::string::npos);
    session.render(3, {});
    const auto view = pixelsOf(f, session.view(3, {8, 4, 40, 30, 1}));
    ASSERT_EQ(view.bands, 4);
    const auto sourceArea = crop(source, 8, 4, 40, 30);
    // Threshold does not move pixels, so the alpha in the view must equal the source's at the same
    // place. The assertion ends the test at the first difference instead of reporting up to 1200
    // of them.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(view.at(x, y, 3), sourceArea.at(x, y, 3)) << x << "," << y;
    const auto encoded = session.encode(3, "webp", "threshold", {}, {});
    // The name is the upload's name without its extension, then the effect, then the format's
    // extension.
    EXPECT_EQ(encoded.name, "photo-threshold.webp");
}

TEST(WorkerSessionTest, AnEncodingReportsItsPercentAndStopsWhenAsked)
{
    Fixture f;
    // Large enough that the encoder reports its progress more than once.
    const auto image = f.folder / "large.ppm";
    fxtest::writeImage(image, fxtest::pattern(1600, 1200, 3));
    WorkerSession session(pluginOf("wave"), f.folder.path());
    session.loadImage(image);
    session.render(1, {});
    int asked = 0;
    // The question is answered with yes the first time it is asked, so the encoding stops as early
    // as it can.
    const auto stopped = session.encode(1, "png", "wave", {}, [&] { return ++asked >= 1; });
    EXPECT_TRUE(stopped.cancelled);
    EXPECT_TRUE(stopped.bytes.empty());
    EXPECT_GE(asked, 1);
    std::vector<int> heard;
    // Guards the list of percentages, so that reports may arrive on a thread other than the
    // test's.
    std::mutex hearing;
    // The same job is encoded again: stopping an encoding drops its bytes but not the rendered
    // result.
    const auto done = session.encode(
        1, "png", "wave",
        [&](int percent) {
            const std::lock_guard lock(hearing);
            heard.push_back(percent);
        },
        [] { return false; });
    EXPECT_FALSE(done.cancelled);
    EXPECT_EQ(done.name, "large-wave.png");
    // As far as the encoder says, in order.
    ASSERT_FALSE(heard.empty());
    // Sorted allows repeats, so the same percentage may be reported twice but none may go back.
    EXPECT_TRUE(std::ranges::is_sorted(heard));
    EXPECT_GE(heard.front(), 0);
    EXPECT_LE(heard.back(), 100);
    // Nothing of the stopped encoding is left in the session's folder.
    for (const auto& entry : std::filesystem::directory_iterator(f.folder.path()))
        EXPECT_EQ(entry.path().filename().string().find("download"), std::string::npos) << entry.path();
}

TEST(WorkerSessionTest, ACancelledRunStopsAndThePanelGoesOn)
{
    Fixture f;
    WorkerSession session(pluginOf("stucco"), f.folder.path());
    session.loadImage(SAMPLE_IMAGE);
    session.render(1, {});
    int calls = 0;
    // The first report lets the run go on and the second stops it. Exactly two calls therefore
    // means that nothing was reported after the stop.
    const auto outcome = session.render(2, [&](int, int) { return ++calls >= 2; });
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_EQ(calls, 2);
    // The result before stays.
    EXPECT_FALSE(session.view(1, {0, 0, 8, 8, 1}).empty());
    // The cancelled run leaves no partial result under its own number.
    EXPECT_THROW(session.view(2, {0, 0, 8, 8, 1}), Refused);
    session.drag(224, 3);
    // The read-out follows its slider, so the panel still works after the cancelled run.
    EXPECT_EQ(fieldOf(session.stateJson(), 225, "text"), "\"3\"");
}

TEST(WorkerSessionTest, TheSeedIsKeptUntilReRolledAndEveryRunOfOneSeedIsTheSame)
{
    Fixture f;
    WorkerSession session(pluginOf("stucco"), f.folder.path());
    // A fresh session's seed is one fx apply's --seed takes.
    EXPECT_GE(session.seed(), 0);
    EXPECT_LE(session.seed(), 65535);
    session.loadImage(SAMPLE_IMAGE);
    session.setSeed(1234);
    session.render(1, {});
    const auto first = download(session, 1);
    session.render(2, {});
    // Rendering does not use up or change the seed: a second run without a new setSeed gives the
    // same file, byte for byte.
    EXPECT_EQ(download(session, 2), first);
    EXPECT_NE(session.stateJson().find(R"("seed":1234)"), std::string::npos);
    session.rerollSeed();
    // A new roll must differ from the seed before it, or the page's button would seem to do
    // nothing.
    EXPECT_NE(session.seed(), 1234);
    EXPECT_GE(session.seed(), 0);
    EXPECT_LE(session.seed(), 65535);
    session.render(3, {});
    EXPECT_NE(download(session, 3), first);
    session.setSeed(1234);
    session.render(4, {});
    // Two other runs have happened in between, so the picture depends on the seed and not on what
    // was rendered earlier.
    EXPECT_EQ(download(session, 4), first);
    // The seeds fx apply takes, so that a page's seed makes the same picture there.
    for (const std::int32_t beyond : {65536, -1, 70000}) {
        EXPECT_THROW(session.setSeed(beyond), Refused) << beyond;
        EXPECT_EQ(session.seed(), 1234);
    }
}

// One set of settings in two forms: the options for fx apply and the panel actions that should
// amount to the same. Both must be changed together.
struct SameAsApplyCase {
    const char* effect;
    std::vector<std::string> applyOptions;
    // Worked in the order given, each as a control's id and its position.
    std::vector<std::pair<WORD, int>> actions;  // position -1: a click
    int seed;
    // The format is the name encode takes, and the extension is what the file ends in. They differ
    // for some: "jpeg" gives "jpg" and "tiff" gives "tif".
    const char* format = "png";
    const char* extension = "png";
    // The sample photograph, or a pattern of this many bands.
    int bands = 0;
};

// The page's actions, worked by the worker, against the CLI's options.
TEST(WorkerSessionTest, AFullRunGivesFxApplysImageForTheSameSettings)
{
    // The order of actions matters for threshold. Unlock (11600) has to come before the first
    // drag, or 11301 at 30 would take its siblings along and leave 11305 at 30 as well. In the
    // case with --level the sliders stay locked, so one drag to 35 sets all three.
    const SameAsApplyCase cases[] = {
        {"wave",
         {"--direction", "horizontal", "--shape", "square", "--amplitude", "30"},
         {{209, -1}, {212, -1}, {206, 30}},
         1},
        {"wave", {"--click", "213", "--slider", "206=7"}, {{213, -1}, {206, 7}}, 1},
        {"threshold", {"--level", "35"}, {{11601, -1}, {11301, 35}}, 1},
        {"threshold",
         {"--red-cyan", "30", "--green-magenta", "60"},
         {{11600, -1}, {11301, 30}, {11600, -1}, {11303, 60}},
         1},
        {"stucco",
         {"--light", "top", "--brightness", "5", "--spacing", "20", "--depth", "8"},
         {{211, -1}, {224, 5}, {220, 20}, {222, 8}},
         4321},
        {"wind", {"--method", "blast", "--direction", "right"}, {{202, -1}, {211, -1}}, 99},
        {"wind", {"--method", "stagger"}, {{203, -1}}, 65535},
        // Each format a download takes, as fx apply writes it.
        {"wave", {"--amplitude", "12"}, {{206, 12}}, 1, "jpeg", "jpg"},
        {"stucco", {"--depth", "3"}, {{222, 3}}, 77, "webp", "webp"},
        {"threshold", {"--level", "60"}, {{11301, 60}}, 1, "tiff", "tif"},
        // Alpha moved with the pixels by the effects that move them.
        {"wave", {"--amplitude", "20"}, {{206, 20}}, 1, "png", "png", 4},
        {"wind", {"--method", "blast", "--direction", "left"}, {{202, -1}, {210, -1}}, 4242, "png", "png", 4},
        {"wave", {"--amplitude", "9"}, {{206, 9}}, 1, "tiff", "tif", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.effect) + " seed " + std::to_string(c.seed) + " " + c.format);
        Fixture f;
        std::string input = SAMPLE_IMAGE;
        // A case with bands gets a generated 160 by 120 image: 4 bands are colour with alpha, 2
        // are grey with alpha.
        if (c.bands != 0) {
            input = (f.folder / "input.png").string();
            fxtest::writeImage(input, fxtest::pattern(160, 120, c.bands));
        }
        // No option names the format to fx apply, so the extension of the output file is all that
        // tells it.
        const auto cliFile = f.folder / (std::string("cli.") + c.extension);
        std::vector<std::string> args{"apply",          c.effect,  input,    "-o",
                                      cliFile.string(), "--quiet", "--seed", std::to_string(c.seed)};
        args.insert(args.end(), c.applyOptions.begin(), c.applyOptions.end());
        const auto run = fxtest::runFx(args);
        // A failed fx apply ends the whole test, and the cases after it do not run, since there
        // would be no file to compare with.
        ASSERT_EQ(run.exitCode, 0) << run.err;

        WorkerSession session(pluginOf(c.effect), f.folder.path());
        session.loadImage(input);
        // Both sides must use the same seed, or the effects that draw on it would give different
        // pictures.
        session.setSeed(c.seed);
        for (const auto& [id, position] : c.actions) {
            // A negative position marks a click.
            if (position < 0)
                session.click(id);
            else
                session.drag(id, position);
        }
        ASSERT_FALSE(session.render(1, {}).cancelled);
        const auto cli = fxtest::fileBytes(cliFile);
        const auto outcome = session.encode(1, c.format, c.effect, {}, {});
        // Whole files are compared and not just pixels, so the encoder's settings and whatever
        // else the file carries must agree as well.
        EXPECT_EQ(bytesOf(outcome.bytes), cli);
        const auto stem = std::filesystem::path(input).stem().string();
        EXPECT_EQ(outcome.name, stem + "-" + c.effect + "." + c.extension);
        // Not the untouched image either.
        EXPECT_NE(cli, fxtest::fileBytes(input));
    }
}

}  // namespace
}  // namespace fx::web
