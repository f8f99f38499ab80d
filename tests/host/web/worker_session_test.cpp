// A session's worker state on the real plug-ins, in this process: panel
// actions as the CLI works them, the panel's answers, help boxes, refusals,
// seeds, uploads, cancelled runs, and full runs that give fx apply's image.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "host/web/worker_session.h"
#include "tests/host/cli/fx_runner.h"
#include "tests/host/web/state_probe.h"

namespace fx::web {
namespace {

using test::fieldOf;

std::string pluginOf(const std::string& effect)
{
    return std::string(FX_PLUGIN_DIR) + "/" + effect + ".so";
}

struct Fixture {
    fxtest::TempFolder folder;
};

TEST(WorkerSessionTest, ALockedThresholdSliderMovesItsSiblingsAndTheirReadOuts)
{
    Fixture f;
    WorkerSession session(pluginOf("threshold"), f.folder.path());
    session.drag(11301, 40);
    const auto state = session.stateJson();
    for (int slider : {11301, 11303, 11305}) EXPECT_EQ(fieldOf(state, slider, "position"), "40") << slider;
    for (int readOut : {11300, 11302, 11304}) EXPECT_EQ(fieldOf(state, readOut, "text"), "\"40%\"") << readOut;

    session.click(11600);  // Unlock
    session.drag(11303, 70);
    const auto unlocked = session.stateJson();
    EXPECT_EQ(fieldOf(unlocked, 11600, "checked"), "true");
    EXPECT_EQ(fieldOf(unlocked, 11601, "checked"), "false");
    EXPECT_EQ(fieldOf(unlocked, 11301, "position"), "40");
    EXPECT_EQ(fieldOf(unlocked, 11303, "position"), "70");
    EXPECT_EQ(fieldOf(unlocked, 11302, "text"), "\"70%\"");
    EXPECT_EQ(fieldOf(unlocked, 11305, "position"), "40");
}

TEST(WorkerSessionTest, PictureButtonsCheckOneOfTheirGroup)
{
    Fixture f;
    WorkerSession session(pluginOf("wave"), f.folder.path());
    session.click(209);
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
    struct Case {
        const char* effect;
        bool drag;
        WORD id;
        int position;
        const char* why;
    };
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
        EXPECT_EQ(session.stateJson(), before);
    }
}

TEST(WorkerSessionTest, AGreyImageDisablesUnlockAndItsClickIsRefused)
{
    Fixture f;
    const auto grey = f.folder / "grey.png";
    fxtest::writeImage(grey, fxtest::pattern(16, 8, 1));
    WorkerSession session(pluginOf("threshold"), f.folder.path());
    session.loadImage(grey);
    EXPECT_EQ(fieldOf(session.stateJson(), 11600, "enabled"), "false");
    EXPECT_THROW(session.click(11600), Refused);
    EXPECT_NE(session.stateJson().find(R"("kind":"grey")"), std::string::npos);
}

TEST(WorkerSessionTest, AnUploadThatIsNoImageIsRefusedAndTheImageStays)
{
    Fixture f;
    WorkerSession session(pluginOf("wave"), f.folder.path());
    session.loadImage(SAMPLE_IMAGE);
    const std::string text = "this is no image";
    try {
        session.loadUpload(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        ADD_FAILURE() << "not refused";
    } catch (const Refused& e) {
        // Nothing of the machine's folders in what the page shows.
        EXPECT_EQ(std::string(e.what()).find(f.folder.path().string()), std::string::npos) << e.what();
    }
    EXPECT_NE(session.stateJson().find(R"("width":451,"height":300)"), std::string::npos);
}

TEST(WorkerSessionTest, AnUploadReplacesTheImageAndKeepsTheSettings)
{
    Fixture f;
    const auto file = f.folder / "small.png";
    fxtest::writeImage(file, fxtest::pattern(40, 30, 3));
    const auto bytes = fxtest::fileBytes(file);
    WorkerSession session(pluginOf("wave"), f.folder.path());
    session.drag(206, 12);
    session.loadUpload(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    const auto state = session.stateJson();
    EXPECT_NE(state.find(R"("image":{"width":40,"height":30,"kind":"24-bit colour","previewWidth":40)"),
              std::string::npos)
        << state;
    EXPECT_EQ(fieldOf(state, 206, "position"), "12");
}

TEST(WorkerSessionTest, APreviewFitsItsSquareAndARunWithoutAnImageIsRefused)
{
    Fixture f;
    WorkerSession session(pluginOf("wave"), f.folder.path());
    EXPECT_THROW(session.render(false, {}), Refused);
    session.loadImage(SAMPLE_IMAGE);
    const auto preview = session.render(false, {});
    EXPECT_FALSE(preview.cancelled);
    EXPECT_EQ(preview.width, 451);  // 451 x 300 fits 480
    EXPECT_EQ(preview.height, 300);
    ASSERT_GT(preview.png.size(), 8u);
    EXPECT_EQ(std::string(preview.png.begin(), preview.png.begin() + 4), "\x89PNG");
}

TEST(WorkerSessionTest, ACancelledRunStopsAndThePanelGoesOn)
{
    Fixture f;
    WorkerSession session(pluginOf("stucco"), f.folder.path());
    session.loadImage(SAMPLE_IMAGE);
    int calls = 0;
    const auto outcome = session.render(true, [&](int, int) { return ++calls >= 2; });
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_TRUE(outcome.png.empty());
    EXPECT_EQ(calls, 2);
    session.drag(224, 3);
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
    const auto first = session.render(false, {});
    const auto again = session.render(false, {});
    EXPECT_EQ(first.png, again.png);
    EXPECT_NE(session.stateJson().find(R"("seed":1234)"), std::string::npos);
    session.rerollSeed();
    EXPECT_NE(session.seed(), 1234);
    EXPECT_GE(session.seed(), 0);
    EXPECT_LE(session.seed(), 65535);
    EXPECT_NE(session.render(false, {}).png, first.png);
    session.setSeed(1234);
    EXPECT_EQ(session.render(false, {}).png, first.png);
    // The seeds fx apply takes, so that a page's seed makes the same picture there.
    for (const std::int32_t beyond : {65536, -1, 70000}) {
        EXPECT_THROW(session.setSeed(beyond), Refused) << beyond;
        EXPECT_EQ(session.seed(), 1234);
    }
}

struct SameAsApplyCase {
    const char* effect;
    std::vector<std::string> applyOptions;
    std::vector<std::pair<WORD, int>> actions;  // position -1: a click
    int seed;
};

// The page's actions, worked by the worker, against the CLI's options.
TEST(WorkerSessionTest, AFullRunGivesFxApplysImageForTheSameSettings)
{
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.effect) + " seed " + std::to_string(c.seed));
        Fixture f;
        std::vector<std::string> args{"apply",   c.effect, SAMPLE_IMAGE,          "-o", (f.folder / "cli.png").string(),
                                      "--quiet", "--seed", std::to_string(c.seed)};
        args.insert(args.end(), c.applyOptions.begin(), c.applyOptions.end());
        const auto run = fxtest::runFx(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;

        WorkerSession session(pluginOf(c.effect), f.folder.path());
        session.loadImage(SAMPLE_IMAGE);
        session.setSeed(c.seed);
        for (const auto& [id, position] : c.actions) {
            if (position < 0)
                session.click(id);
            else
                session.drag(id, position);
        }
        const auto outcome = session.render(true, {});
        ASSERT_FALSE(outcome.cancelled);
        const auto cli = fxtest::fileBytes(f.folder / "cli.png");
        EXPECT_EQ(std::string(outcome.png.begin(), outcome.png.end()), cli);
        // Not the untouched image either.
        EXPECT_NE(cli, fxtest::fileBytes(SAMPLE_IMAGE));
    }
}

}  // namespace
}  // namespace fx::web
