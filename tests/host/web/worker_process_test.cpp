// Workers as processes of their own (the real fx): requests and replies, a
// cancelled run, two workers side by side, and a worker that dies.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include "host/web/worker_process.h"
#include "tests/host/cli/fx_runner.h"

namespace fx::web {
namespace {

// Starts the real fx program as a worker process and talks to it in frames: each call sends an op
// with a packed body and returns the frame that ends it. Most tests first open an effect with an
// image, then send clicks, drags or renders by control number and check the reply's op and text.
// Each worker has a temporary folder of its own, declared before it so that the folder outlives
// the worker. The last test needs no process and checks only how an exit status is put into words.
std::string plugin(const std::string& effect)
{
    return std::string(FX_PLUGIN_DIR) + "/" + effect + ".so";
}

// Reads the first text in the body: the state's JSON in a State reply, the reason in a Refused
// one.
std::string textOf(const Frame& frame)
{
    FrameReader in(frame.body);
    return in.text();
}

Frame open(WorkerProcess& worker, const std::string& effect, const std::string& image = SAMPLE_IMAGE)
{
    // The order counts: the plug-in's path first, then the image's.
    return worker.call(Op::Open, FrameWriter().text(plugin(effect)).text(image).take());
}

TEST(WorkerProcessTest, OpensActsAndAnswersTheState)
{
    fxtest::TempFolder folder;
    WorkerProcess worker(FX_BINARY, folder.path());
    const Frame opened = open(worker, "wave");
    ASSERT_EQ(opened.op, Op::State);
    EXPECT_NE(textOf(opened).find(R"("width":451,"height":300)"), std::string::npos);

    // A drag's body is the control's id in 16 bits, then the position in 32.
    const Frame dragged = worker.call(Op::Drag, FrameWriter().u16(206).i32(77).take());
    ASSERT_EQ(dragged.op, Op::State);
    EXPECT_NE(textOf(dragged).find(R"("text":"77")"), std::string::npos);

    // The request is well formed but the panel cannot take it, which gives Refused; a request that
    // cannot be read gives Failed, as in the next test.
    const Frame refused = worker.call(Op::Click, FrameWriter().u16(999).take());
    ASSERT_EQ(refused.op, Op::Refused);
    EXPECT_EQ(textOf(refused), "the panel has no control 999");

    const Frame files = worker.call(Op::Files);
    ASSERT_EQ(files.op, Op::FileList);
    FrameReader in(files.body);
    // The list begins with its count: 1 + 1 + 1 + 5 = 8.
    EXPECT_EQ(in.i32(), 8);  // template, help text, cursor, five bitmaps
}

TEST(WorkerProcessTest, AMalformedRequestIsAnsweredAndTheWorkerGoesOn)
{
    fxtest::TempFolder folder;
    WorkerProcess worker(FX_BINARY, folder.path());
    EXPECT_EQ(worker.call(Op::Click, FrameWriter().u16(209).take()).op, Op::Failed);  // before Open
    open(worker, "wave");
    // The body holds the two bytes of the id and none of the position's four.
    EXPECT_EQ(worker.call(Op::Drag, FrameWriter().u16(206).take()).op, Op::Failed);  // cut short
    EXPECT_EQ(worker.call(static_cast<Op>(99)).op, Op::Failed);
    // The same click that failed before Open now succeeds, so none of the failures ended the
    // worker or lost its panel.
    EXPECT_EQ(worker.call(Op::Click, FrameWriter().u16(209).take()).op, Op::State);
}

TEST(WorkerProcessTest, ARunReportsProgressAndStopsWhenCancelled)
{
    fxtest::TempFolder folder;
    WorkerProcess worker(FX_BINARY, folder.path());
    open(worker, "stucco");
    int reports = 0;
    // The callback runs while call is still waiting; call returns only with the frame that ends
    // the run.
    const Frame done = worker.call(Op::Render, FrameWriter().i32(1).take(), [&](Stage stage, int, int total) {
        ++reports;
        EXPECT_EQ(stage, Stage::Applying);
        EXPECT_GT(total, 0);
    });
    ASSERT_EQ(done.op, Op::Rendered);
    EXPECT_GT(reports, 1);

    // On an image large enough that the render is still going when the
    // cancel arrives, also on a busy machine (the sample took 10 ms).
    fxtest::writeImage(folder / "large.ppm", fxtest::pattern(2400, 2400, 3));
    open(worker, "stucco", (folder / "large.ppm").string());
    // The cancel is sent from inside the progress callback, and again at each further report. It
    // does not end the call by itself: the worker's Cancelled frame does.
    const Frame stopped =
        worker.call(Op::Render, FrameWriter().i32(2).take(), [&](Stage, int, int) { worker.cancel(); });
    EXPECT_EQ(stopped.op, Op::Cancelled);
    // A Cancel with nothing running changes nothing.
    worker.cancel();
    // A late cancel must not be taken for the next request, so the click gets its normal State.
    EXPECT_EQ(worker.call(Op::Click, FrameWriter().u16(215).take()).op, Op::State);
}

TEST(WorkerProcessTest, TwoWorkersKeepTheirOwnPanels)
{
    fxtest::TempFolder folderA;
    fxtest::TempFolder folderB;
    WorkerProcess a(FX_BINARY, folderA.path());
    WorkerProcess b(FX_BINARY, folderB.path());
    open(a, "wave");
    open(b, "wave");
    a.call(Op::Drag, FrameWriter().u16(206).i32(11).take());
    b.call(Op::Drag, FrameWriter().u16(206).i32(99).take());
    // Only A's shape is changed, so the check on B below would notice a shared panel.
    a.call(Op::Click, FrameWriter().u16(213).take());
    EXPECT_NE(textOf(a.call(Op::Click, FrameWriter().u16(209).take())).find(R"("text":"11")"), std::string::npos);
    const auto stateB = textOf(b.call(Op::Click, FrameWriter().u16(210).take()));
    EXPECT_NE(stateB.find(R"("text":"99")"), std::string::npos);
    // B's shape is still its own default, smooth.
    EXPECT_NE(
        stateB.find(
            R"("id":211,"depth":3,"text":"","rect":[62,88,82,108],"style":1342242822,"window":true,"visible":true,)"
            R"("enabled":true,"checked":true)"),
        std::string::npos);
}

TEST(WorkerProcessTest, AWorkerThatDiesSaysHowOnEveryCall)
{
    fxtest::TempFolder folder;
    WorkerProcess worker(FX_BINARY, folder.path());
    open(worker, "wind");
    // Uncatchable, so that a sanitizer's handler cannot turn it into an exit.
    ::kill(worker.pid(), SIGKILL);
    // The second call finds a worker already known to be dead and must give the same reason as the
    // first.
    for (int call = 0; call < 2; ++call) {
        try {
            worker.call(Op::Click, FrameWriter().u16(202).take());
            ADD_FAILURE() << "no WorkerGone";
        } catch (const WorkerGone& e) {
            EXPECT_EQ(std::string(e.what()), "killed by signal 9 (Killed)");
        }
    }
}

TEST(WorkerProcessTest, EndingsInWords)
{
    struct Case {
        int status;
        const char* text;
    };
    // These are wait statuses as waitpid reports them: the exit code sits in the second byte, so 3
    // << 8 is an exit with 3, while a bare signal number in the low bits means death by that
    // signal.
    const Case cases[] = {
        {0, "exited with status 0"},
        {3 << 8, "exited with status 3"},
        {SIGKILL, "killed by signal 9 (Killed)"},
        {SIGABRT, "killed by signal 6 (Aborted)"},
    };
    for (const auto& c : cases) EXPECT_EQ(endedText(c.status), c.text);
}

}  // namespace
}  // namespace fx::web
