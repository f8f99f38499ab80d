// Page sessions through the HTTP API: each effect in a worker of its own,
// actions answered with the panel's new state, renders with progress,
// cancel and download, two sessions side by side, a worker that dies, and
// sessions that end when unused.
#include <gtest/gtest.h>

#include <signal.h>

#include <thread>

#include <vips/vips8>

#include "host/web/session_manager.h"
#include "tests/host/cli/fx_runner.h"
#include "tests/host/web/server_fixture.h"
#include "tests/host/web/state_probe.h"
#include "tests/support/proc_text.h"

namespace fx::web::test {
namespace {

using Form = httplib::Params;

// The page's side of the API as the tests play it: open starts a session and gives its id, post
// and get then work on paths under /api/s/ID, and the helpers below turn a started job into its
// path and read its events to the end. The server is held by reference, so a test declares its
// RunningServer before the Api and lets it live longer. `server` stands before `client` because
// members are initialised in that order and the client is made from the server.
struct Api {
    const RunningServer& server;
    httplib::Client client = server.client();

    // Sends the form URL-encoded, an empty one by default, for actions that take no fields. The
    // result tests false when no answer came at all, so callers check it before they read a
    // status.
    httplib::Result post(const std::string& path, const Form& form = {})
    {
        return client.Post(path, server.pageHeaders(), form);
    }
    httplib::Result get(const std::string& path) { return client.Get(path, server.pageHeaders()); }

    // Starts a session and gives its bare id, or an empty string when the answer holds no id of
    // the expected length. The field comes back as it stands in the JSON, quotes included: 32
    // characters of id and 2 quotes make 34, and substr(1, 32) drops the quotes.
    std::string open(const std::string& effect)
    {
        auto res = post("/api/sessions", {{"effect", effect}});
        EXPECT_TRUE(res);
        EXPECT_EQ(res->status, 201) << res->body;
        const std::string value = fieldOf(res->body, "session");
        return value.size() == 34 ? value.substr(1, 32) : "";
    }
};

// Gives the position as the text in the state, so it is compared with "25" and not 25. "(none)"
// tells a panel without that control from one whose slider has some other position.
std::string sliderPosition(const std::string& state, int id)
{
    const std::string item = itemOf(state, id);
    return item.empty() ? "(none)" : fieldOf(item, "position");
}

// Runs the same checks on each effect against one server, and leaves the sessions open as it goes,
// so the server holds four at once by the end of the loop.
TEST(SessionApiTest, EachEffectOpensWithItsPanelFilesAndImage)
{
    RunningServer server;
    Api api{server};
    for (const std::string effect : {"wave", "stucco", "threshold", "wind"}) {
        auto res = api.post("/api/sessions", {{"effect", effect}});
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 201) << res->body;
        // The answer is searched as text, not parsed, so the order of the keys and the absence of
        // spaces count here as much as the values.
        EXPECT_NE(res->body.find(R"("image":{"width":451,"height":300)"), std::string::npos) << effect;
        EXPECT_NE(res->body.find(R"("cursors":[{"file":"cursor_30000.cur","x":3,"y":28}])"), std::string::npos);
        // The id is cut out by position: {"session":" is 12 characters, and the 32 after it are
        // the id. This holds as long as "session" is the first field of the answer.
        const std::string id = res->body.substr(12, 32);
        auto cursor = api.get("/api/s/" + id + "/files/cursor_30000.cur");
        ASSERT_TRUE(cursor);
        EXPECT_EQ(cursor->status, 200);
        EXPECT_EQ(cursor->get_header_value("Content-Type"), "image/x-icon");
        // A file that the session does not have is a plain 404. The session itself is there, so
        // this is not the 410 that an ended session gives.
        auto missing = api.get("/api/s/" + id + "/files/bitmap_1.bmp");
        ASSERT_TRUE(missing);
        EXPECT_EQ(missing->status, 404);
    }
    // A name that is really a path is answered like an unknown effect, and with 409, the status
    // the API also uses for refused actions.
    auto unknown = api.post("/api/sessions", {{"effect", "../wave"}});
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 409);
    EXPECT_NE(unknown->body.find("no effect named"), std::string::npos);
}

TEST(SessionApiTest, ActionsAnswerThePanelsNewStateAndRefusalsSayWhy)
{
    RunningServer server;
    Api api{server};
    const std::string s = "/api/s/" + api.open("threshold");
    // The sliders 11301, 11303 and 11305 move together in this effect: only 11303 is set, and the
    // state in the same answer must show 25 for all three.
    auto moved = api.post(s + "/slider", {{"id", "11303"}, {"position", "25"}});
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->status, 200);
    for (int id : {11301, 11303, 11305}) EXPECT_EQ(sliderPosition(moved->body, id), "25");

    struct Case {
        std::string path;
        Form form;
        const char* why;
    };
    // Each entry is refused for one reason of its own. 101 is one past the end of 0..100; a
    // missing position and "5x" give the same message, so trailing characters are not dropped to
    // make a 5; 11301 exists but is a slider. For the gif, no render was started in this session,
    // and still the answer is about the format.
    const Case cases[] = {
        {"/slider", {{"id", "11303"}, {"position", "101"}}, "outside slider 11303's range 0..100"},
        {"/slider", {{"id", "11303"}}, "'position' must be a whole number"},
        {"/slider", {{"id", "11303"}, {"position", "5x"}}, "'position' must be a whole number"},
        {"/click", {{"id", "11301"}}, "not a button"},
        {"/click", {{"id", "70000"}}, "no control id"},
        {"/jobs/1/download", {{"format", "gif"}}, "format must be png, jpeg, webp or tiff"},
        {"/seed", {{"seed", "many"}}, "must be a whole number"},
    };
    for (const auto& c : cases) {
        auto res = api.post(s + c.path, c.form);
        ASSERT_TRUE(res) << c.why;
        EXPECT_EQ(res->status, 409) << c.why;
        EXPECT_NE(res->body.find(c.why), std::string::npos) << res->body;
    }
    // Read afresh after the refusals: the position must still be the 25 set before them, as a
    // refused action leaves the panel as it was.
    auto state = api.get(s + "/state");
    ASSERT_TRUE(state);
    EXPECT_EQ(sliderPosition(state->body, 11305), "25");
}

TEST(SessionApiTest, TwoSessionsOnTwoEffectsAtOnceKeepTheirOwnSettings)
{
    RunningServer server;
    Api api{server};
    // Two of the three sessions run the same effect, so settings kept per effect and not per
    // session would show up as well as settings shared by all.
    const std::string wave = "/api/s/" + api.open("wave");
    const std::string other = "/api/s/" + api.open("wave");
    const std::string stucco = "/api/s/" + api.open("stucco");
    api.post(wave + "/slider", {{"id", "206"}, {"position", "17"}});
    api.post(other + "/slider", {{"id", "206"}, {"position", "83"}});
    api.post(stucco + "/slider", {{"id", "220"}, {"position", "44"}});
    // The states are read only after all three moves. Were the two wave sessions to share their
    // settings, the later 83 would have replaced this 17.
    EXPECT_EQ(sliderPosition(api.get(wave + "/state")->body, 206), "17");
    EXPECT_EQ(sliderPosition(api.get(other + "/state")->body, 206), "83");
    EXPECT_EQ(sliderPosition(api.get(stucco + "/state")->body, 220), "44");
    // Slider 206 belongs to the wave panel. The stucco state must not have gained it from its
    // neighbours.
    EXPECT_EQ(sliderPosition(api.get(stucco + "/state")->body, 206), "(none)");
}

// The events of one job, until the stream closes; `onFirstProgress` runs
// once, when `mark` first shows.
std::string readEvents(Api& api, const std::string& path, const std::function<void()>& onFirstProgress = {},
                       const char* mark = "event: progress")
{
    std::string events;
    bool called = false;
    // The stream keeps its connection busy until the job is over, so it gets a client of its own
    // and api.client stays free for other requests.
    auto client = api.server.client();
    // The token goes in the query here and no page headers are passed, unlike in post and get.
    client.Get((path + "?token=" + api.server.token()).c_str(), [&](const char* data, std::size_t n) {
        events.append(data, n);
        // The mark is looked for in all the text so far, not in the new piece alone, since a piece
        // may end in the middle of it. `called` then keeps the later pieces, which still contain
        // the mark, from running the callback again.
        if (!called && onFirstProgress && events.find(mark) != std::string::npos) {
            called = true;
            onFirstProgress();
        }
        // Returning false would break off the request. Reading on after the callback is what lets
        // a caller see the event that ends the job, such as "event: cancelled" after its own
        // cancel.
        return true;
    });
    return events;
}

// The path of the job a POST started: "/api/s/ID/jobs/N".
std::string jobPath(const std::string& session, const httplib::Result& started)
{
    // A job is started with 200, even one that will fail: its failure comes later, in its events.
    // The job is a number without quotes, so {"job":3} gives .../jobs/3 with nothing to strip.
    EXPECT_TRUE(started);
    EXPECT_EQ(started->status, 200) << started->body;
    return session + "/jobs/" + fieldOf(started->body, "job");
}

// Takes one run through the whole chain: render, events, encoding, file, and a view of the same
// result. The files are compared byte for byte with those of fx apply, so both ways must use the
// same settings and the same encoder options.
TEST(SessionApiTest, ARunStreamsItsStagesItsResultIsViewedAndDownloadedAsFxApplyWritesIt)
{
    RunningServer server;
    Api api{server};
    const std::string s = "/api/s/" + api.open("wind");
    // This seed and the click on 202 have to match the --seed 99 --method blast given to fx apply
    // below. Change one side alone and the bytes differ.
    api.post(s + "/seed", {{"seed", "99"}});
    api.post(s + "/click", {{"id", "202"}});
    const std::string run = jobPath(s, api.post(s + "/render"));
    // The stream gives the job's latest state: a run this short may be done
    // before it opens, so its progress events are the long run's test's.
    const std::string events = readEvents(api, run + "/events");
    EXPECT_NE(events.find(R"("kind":"run","stage":"applying")"), std::string::npos) << events;
    EXPECT_NE(events.find(R"(event: done)"), std::string::npos) << events;
    EXPECT_NE(events.find(R"("width":451,"height":300)"), std::string::npos) << events;

    fxtest::TempFolder folder;
    for (const auto& [format, extension] : {std::pair{"png", "png"}, std::pair{"jpeg", "jpg"}}) {
        SCOPED_TRACE(format);
        // A download is a second job, started on the run's path but with a number of its own. The
        // file is then fetched under the encoding's path, not the run's.
        const std::string encoding = jobPath(s, api.post(run + "/download", {{"format", format}}));
        const std::string encoded = readEvents(api, encoding + "/events");
        EXPECT_NE(encoded.find(R"("kind":"encode","stage":"encoding")"), std::string::npos) << encoded;
        auto file = api.get(encoding + "/image");
        ASSERT_TRUE(file);
        ASSERT_EQ(file->status, 200);
        // The file name is made of the image's name without its extension, a dash, the effect and
        // the extension of the format, which is jpg for jpeg.
        const std::string name = std::string("chelsea-wind.") + extension;
        EXPECT_EQ(file->get_header_value("Content-Disposition"),
                  "attachment; filename=\"" + name + "\"; filename*=UTF-8''" + name);
        // The folder outlives the loop on purpose: cli.png from the first round is read again
        // below, to compare the view with.
        const auto cli = folder / ("cli." + std::string(extension));
        const auto made = fxtest::runFx(
            {"apply", "wind", SAMPLE_IMAGE, "-o", cli.string(), "--seed", "99", "--method", "blast", "--quiet"});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        EXPECT_EQ(file->body, fxtest::fileBytes(cli));
    }

    // A view at 100 % is the download's pixels.
    auto view = api.get(run + "/view?x=40&y=30&width=200&height=100&step=1");
    ASSERT_TRUE(view);
    ASSERT_EQ(view->status, 200) << view->body;
    EXPECT_EQ(view->get_header_value("Content-Type"), "image/png");
    fxtest::writeBytes(folder / "view.png", view->body);
    const auto shown = fxtest::readImage(folder / "view.png");
    // The PNG of fx apply stands in for the download here, as the two were found equal byte for
    // byte above.
    const auto whole = fxtest::readImage(folder / "cli.png");
    // The size is asserted before the pixels are compared, so that the loops stay inside the
    // decoded view.
    ASSERT_EQ(shown.width, 200);
    ASSERT_EQ(shown.height, 100);
    // The view's pixel (0, 0) is the result's (40, 30), and its last, (199, 99), is (239, 129). At
    // step=1 no pixel is skipped or averaged, so the values must be equal and not just close.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            for (int band = 0; band < 3; ++band)
                ASSERT_EQ(shown.at(x, y, band), whole.at(x + 40, y + 30, band)) << x << "," << y;
    // From x 400, a width of 100 would reach to 500, beyond the 451 of the image. Such a view is
    // refused, not cut down to what fits.
    auto outside = api.get(run + "/view?x=400&y=0&width=100&height=10&step=1");
    ASSERT_TRUE(outside);
    EXPECT_EQ(outside->status, 409);
}

// Uploads an image, then something that is none, then an image with an awkward name, all in one
// session, so that each step also shows what the one before it left.
TEST(SessionApiTest, AnUploadIsReadAsAJobAndOneThatIsNoImageFailsWithWhy)
{
    RunningServer server;
    Api api{server};
    const std::string s = "/api/s/" + api.open("threshold");
    fxtest::TempFolder folder;
    // The fourth band is the alpha. The state below reports it apart from the colour, as "24-bit
    // colour" with "alpha":true.
    fxtest::writeImage(folder / "small.png", fxtest::pattern(60, 40, 4));
    // The file's bytes are the whole body and the name travels in the query, so a caller has to
    // pass the name percent-encoded.
    const auto post = [&](const std::string& bytes, const std::string& name = "small.png") {
        return api.client.Post(s + "/image?name=" + name, server.pageHeaders(), bytes, "application/octet-stream");
    };
    const std::string read = jobPath(s, post(fxtest::fileBytes(folder / "small.png")));
    // Reading the events to the end is also the wait for the job: only after "done" is the state
    // sure to tell of the new image.
    const std::string events = readEvents(api, read + "/events");
    EXPECT_NE(events.find(R"(event: done)"), std::string::npos) << events;
    EXPECT_NE(events.find(R"("kind":"read")"), std::string::npos) << events;
    auto state = api.get(s + "/state");
    ASSERT_TRUE(state);
    EXPECT_NE(state->body.find(R"("width":60,"height":40,"kind":"24-bit colour","alpha":true,"name":"small.png")"),
              std::string::npos)
        << state->body;

    // The POST itself is accepted, which jobPath checks. That the bytes are no image is found out
    // by the job and told in its events.
    const std::string refused = jobPath(s, post("no image at all"));
    const std::string failed = readEvents(api, refused + "/events");
    EXPECT_NE(failed.find("event: failed"), std::string::npos) << failed;
    EXPECT_NE(failed.find("the upload"), std::string::npos) << failed;
    // A failed upload does not take the place of the image before it: small.png is still the one
    // worked on.
    EXPECT_NE(api.get(s + "/state")->body.find(R"("name":"small.png")"), std::string::npos);

    // A name beyond ASCII downloads as itself where the browser reads UTF-8.
    const std::string named = jobPath(s, post(fxtest::fileBytes(folder / "small.png"), "Caf%C3%A9%20%22x%22.png"));
    // Each job here needs what the one before it made, the image, the result and then the file, so
    // the test stops at the first that is not done.
    ASSERT_NE(readEvents(api, named + "/events").find("event: done"), std::string::npos);
    const std::string run = jobPath(s, api.post(s + "/render"));
    ASSERT_NE(readEvents(api, run + "/events").find("event: done"), std::string::npos);
    const std::string encoding = jobPath(s, api.post(run + "/download", {{"format", "png"}}));
    ASSERT_NE(readEvents(api, encoding + "/events").find("event: done"), std::string::npos);
    // As sent: the client library would decode the escapes.
    const std::string answer = exchange("127.0.0.1", server.port(),
                                        "GET " + encoding + "/image?token=" + server.token() +
                                            " HTTP/1.1\r\nHost: " + server.host() + "\r\nConnection: close\r\n\r\n");
    // The plain filename is the fallback in ASCII: the two UTF-8 bytes of é become two
    // underscores, each quote becomes one, and the space stays. filename* carries the same name
    // whole, with %C3%A9 for é, %20 for the space and %22 for each quote.
    EXPECT_NE(answer.find("Content-Disposition: attachment; filename=\"Caf__ _x_-threshold.png\"; "
                          "filename*=UTF-8''Caf%C3%A9%20%22x%22-threshold.png\r\n"),
              std::string::npos)
        << answer.substr(0, 400);
}

// Goes through three ways for a job to stop: a cancel in the middle of a run, an action that
// changes the panel during a run, and a cancel in the middle of an encoding.
TEST(SessionApiTest, ALongRunIsCancelledFromItsStreamAndSoIsTheEncodingOfItsResult)
{
    fxtest::TempFolder folder;
    const auto big = folder / "big.png";
    // At 7.2 million pixels, where the sample has 135300, a run and its encoding last long enough
    // for a cancel to reach them while they are going on.
    fxtest::writeImage(big, fxtest::pattern(3000, 2400, 3));
    auto options = testOptions();
    options.image = big;
    RunningServer server(std::move(options));
    Api api{server};
    const std::string s = "/api/s/" + api.open("stucco");
    api.post(s + "/slider", {{"id", "222"}, {"position", "10"}});
    // Cancels a job from inside its own event stream. The cancel is sent when `mark` shows, so the
    // job has surely got that far, and the stream is then read to its end, so the text returned
    // holds the outcome. The request goes out on a new client while the stream is still open.
    const auto cancelAt = [&](const std::string& job, const char* mark) {
        return readEvents(
            api, job + "/events",
            [&] {
                auto cancelled = api.server.client().Post(job + "/cancel", api.server.pageHeaders(), "", "text/plain");
                EXPECT_TRUE(cancelled && cancelled->status == 200);
            },
            mark);
    };
    const std::string job = jobPath(s, api.post(s + "/render"));
    const std::string events = cancelAt(job, "event: progress");
    EXPECT_NE(events.find("event: cancelled"), std::string::npos) << events;
    // A job ends in one way only. A "done" beside the "cancelled" would mean that the run had
    // finished in spite of the cancel.
    EXPECT_EQ(events.find("event: done"), std::string::npos);
    // No result of that run is kept to download.
    const std::string refused = jobPath(s, api.post(job + "/download", {{"format", "png"}}));
    // The download of a cancelled run is still taken as a job. The refusal is the message of that
    // job, not the status of the POST.
    EXPECT_NE(readEvents(api, refused + "/events").find("no result kept"), std::string::npos);

    // A click while a run is going on is taken: the run stops, and the next one starts.
    const std::string superseded = jobPath(s, api.post(s + "/render"));
    // Sent straight after the render, with no wait for its events. The click must get its 200 and
    // not a refusal because the session is busy.
    auto clicked = api.post(s + "/click", {{"id", "216"}});
    ASSERT_TRUE(clicked);
    EXPECT_EQ(clicked->status, 200);
    // This stream is opened after the click, when the run may be over already. A job's last state
    // can still be read then.
    EXPECT_NE(readEvents(api, superseded + "/events").find("event: cancelled"), std::string::npos);

    // The encoding of a large result stops on Cancel too.
    api.post(s + "/slider", {{"id", "222"}, {"position", "0"}});
    // This run has to finish, unlike the two before it, as there must be a result to encode.
    const std::string run = jobPath(s, api.post(s + "/render"));
    ASSERT_NE(readEvents(api, run + "/events").find("event: done"), std::string::npos);
    const std::string encoding = jobPath(s, api.post(run + "/download", {{"format", "png"}}));
    // The mark is the encoding stage and not a progress event, so the cancel goes out as soon as
    // the stream reports that stage.
    const std::string encoded = cancelAt(encoding, R"("stage":"encoding")");
    EXPECT_NE(encoded.find("event: cancelled"), std::string::npos) << encoded;
    // A cancelled encoding leaves no file, not even a part of one, while its session lives on:
    // hence 404 and not 410.
    auto image = api.get(encoding + "/image");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->status, 404);
}

TEST(SessionApiTest, AWorkerThatDiesEndsItsSessionOnlyAndSaysSo)
{
    RunningServer server;
    Api api{server};
    // The bare id is kept, and not only the path, because the worker's command line is searched
    // for it below.
    const std::string id = api.open("wave");
    const std::string survivor = "/api/s/" + api.open("wind");
    // The session's worker, by the folder its command line names.
    std::vector<pid_t> before;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        // In /proc the folders with all-digit names are the processes; the other entries are
        // passed over.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string text = fxtest::procText(entry.path() / "cmdline");
        // Both texts are required: the option marks a worker, and the id tells this session's
        // worker from the survivor's.
        if (text.find("--worker-dir") != std::string::npos && text.find(id) != std::string::npos)
            before.push_back(std::stoi(name));
    }
    // Exactly one process may match. With none there would be nothing at index 0 to kill, and with
    // two the wrong one might be killed.
    ASSERT_EQ(before.size(), 1u);
    ::kill(before[0], SIGKILL);

    // The first request after the kill already gets 410 with the cause of death: signal 9 is the
    // SIGKILL sent above.
    auto gone = api.post("/api/s/" + id + "/click", {{"id", "209"}});
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->status, 410);
    EXPECT_NE(gone->body.find("The Wave worker stopped (killed by signal 9 (Killed)); this session has ended."),
              std::string::npos)
        << gone->body;
    // The reason is kept after the session is gone, so a later request of another kind hears it as
    // well.
    auto again = api.get("/api/s/" + id + "/state");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 410);
    EXPECT_NE(again->body.find("killed by signal 9"), std::string::npos);

    // The other session has a worker of its own and must take actions as before. The open at the
    // end shows that the server can also start a new worker for the effect whose worker died.
    auto other = api.post(survivor + "/click", {{"id", "203"}});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200);
    EXPECT_TRUE(server.answers());
    api.open("wave");
}

TEST(SessionApiTest, SessionsAreCountedAndUnknownOnesAreGone)
{
    auto options = testOptions();
    // evictAfter keeps its default here, so the two sessions just opened are not given up for a
    // third and the third is refused. The SessionManager test with evictAfter at 0 shows the other
    // outcome.
    options.maxSessions = 2;
    RunningServer server(std::move(options));
    Api api{server};
    api.open("wave");
    api.open("wind");
    auto third = api.post("/api/sessions", {{"effect", "stucco"}});
    ASSERT_TRUE(third);
    EXPECT_EQ(third->status, 409);
    EXPECT_NE(third->body.find("2 sessions are open already"), std::string::npos);
    // The id has the right length but was not handed out by this server. It gets the same 410 as
    // an ended session, with a reason of its own.
    auto unknown = api.get("/api/s/" + std::string(32, 'a') + "/state");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 410);
    EXPECT_NE(unknown->body.find("no such session"), std::string::npos);
}

TEST(SessionApiTest, ThePagesHeartbeatIsAnsweredUntilItsSessionEnds)
{
    RunningServer server;
    Api api{server};
    const std::string s = "/api/s/" + api.open("wave");
    auto alive = api.post(s + "/alive");
    ASSERT_TRUE(alive);
    EXPECT_EQ(alive->status, 200);
    // The session is ended by request here, not by a timeout, and the next heartbeat must give
    // that as the reason.
    api.post(s + "/end");
    auto ended = api.post(s + "/alive");
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->status, 410);
    EXPECT_NE(ended->body.find("This session was closed."), std::string::npos);
}

// A TIFF of `frames` pages of 40 x 10, written by libvips.
void writePages(const std::filesystem::path& path, int frames)
{
    fxtest::writeImage(path.parent_path() / "first.png", fxtest::pattern(40, 10, 3));  // starts libvips
    std::vector<vips::VImage> parts;
    for (int k = 0; k < frames; ++k) {
        const auto p = fxtest::pattern(40, 10, 3);
        // The pixels are copied because `p` goes out of scope at the end of each round, while the
        // image is read only later, when the file is written.
        parts.emplace_back(vips_image_new_from_memory_copy(p.data.data(), p.data.size(), p.width, p.height, p.bands,
                                                           VIPS_FORMAT_UCHAR));
    }
    // With "across" at 1 the frames are stacked in one column: three of them make a single image
    // of 40 x 30.
    vips::VImage all = vips::VImage::arrayjoin(parts, vips::VImage::option()->set("across", 1));
    all = all.copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    // This is what makes it a file of several pages: libvips cuts the 30 rows into pages of 10
    // when it saves. Without it the TIFF would hold one page of 40 x 30.
    all.set("page-height", 10);
    all.write_to_file(path.c_str());
}

httplib::Result postUpload(Api& api, const std::string& path, const std::string& bytes)
{
    return api.client.Post(path, api.server.pageHeaders(), bytes, "application/octet-stream");
}

// The events of the read job an upload started.
std::string uploadEvents(Api& api, const std::string& session, const std::string& query, const std::string& bytes)
{
    // `query` is added behind name=up.tif, so it is either empty or starts with an ampersand, as
    // in "&frame=1".
    return readEvents(api,
                      jobPath(session, postUpload(api, session + "/image?name=up.tif" + query, bytes)) + "/events");
}

TEST(SessionApiTest, AnUploadBeyondTheLimitsSaysWhatThePageLetsOneDo)
{
    struct Case {
        const char* what;
        io::ReadLimits limits;
        const char* says;
    };
    // The sample's 451 x 300 make 135300 pixels, far above 1000. In the other case only the memory
    // is limited, and its 1024 bytes appear in the message as 1 KiB.
    const Case cases[] = {
        {"pixels",
         {.maxPixels = 1000},
         "451 x 300 is 135300 pixels, more than the limit of 1000: upload a smaller image"},
        {"memory", {.maxBytes = 1024}, "more than the limit of 1 KiB: upload a smaller image"},
    };
    const auto sample = fxtest::fileBytes(SAMPLE_IMAGE);
    for (const auto& c : cases) {
        // The limits are options of the server, so each case needs a server of its own.
        auto options = testOptions();
        options.readLimits = c.limits;
        RunningServer server(std::move(options));
        Api api{server};
        // The image the server starts with is the sample too, beyond the same limits, and still
        // the session opens: open expects a 201.
        const std::string s = "/api/s/" + api.open("wave");
        const std::string events = uploadEvents(api, s, "", sample);
        EXPECT_NE(events.find("event: failed"), std::string::npos) << c.what << events;
        EXPECT_NE(events.find("cannot read the upload: "), std::string::npos) << events;
        EXPECT_NE(events.find(c.says), std::string::npos) << events;
        // Nothing the page cannot do: no options of fx's command line.
        EXPECT_EQ(events.find("--"), std::string::npos) << events;
        EXPECT_EQ(events.find("FX_LIMIT"), std::string::npos) << events;
    }
}

TEST(SessionApiTest, AnImageOfSeveralFramesOffersThemToChooseFrom)
{
    fxtest::TempFolder folder;
    const auto tiff = folder / "pages.tif";
    writePages(tiff, 3);
    auto options = testOptions();
    options.image = tiff;
    RunningServer server(std::move(options));
    Api api{server};

    // The image the server started with: a notice, and its frames.
    auto opened = api.post("/api/sessions", {{"effect", "wave"}});
    // An image that cannot be read as it stands does not keep the session from opening. What is
    // wrong comes as a notice in the state.
    ASSERT_TRUE(opened && opened->status == 201);
    EXPECT_NE(opened->body.find("cannot read 'pages.tif': it holds 3 frames and fx reads one: choose one of its "
                                "frames, 0 to 2, to work on"),
              std::string::npos)
        << opened->body;
    EXPECT_NE(opened->body.find(R"("noticeFrames":3)"), std::string::npos) << opened->body;
    const std::string s = "/api/s/" + opened->body.substr(12, 32);
    // The body is empty and only a frame is named: this picks frame 1 of the image the server
    // started with, without sending the file again.
    EXPECT_NE(uploadEvents(api, s, "&frame=1", "").find("event: done"), std::string::npos);
    auto state = api.get(s + "/state");
    ASSERT_TRUE(state);
    // A height of 10 shows that one frame was taken; the three stacked would be 30.
    EXPECT_NE(state->body.find(R"("image":{"width":40,"height":10)"), std::string::npos) << state->body;

    // An upload of them: refused with its frames, then taken with one chosen.
    const auto bytes = fxtest::fileBytes(tiff);
    const std::string refused = uploadEvents(api, s, "", bytes);
    EXPECT_NE(refused.find("event: failed"), std::string::npos) << refused;
    EXPECT_NE(refused.find("the upload: it holds 3 frames and fx reads one: choose one of its frames, 0 to 2"),
              std::string::npos)
        << refused;
    // The count comes as a field of the failed event as well as in the message, so the page can
    // offer the frames without reading the text.
    EXPECT_NE(refused.find(R"("frames":3)"), std::string::npos) << refused;
    EXPECT_EQ(refused.find("--page"), std::string::npos) << refused;
    EXPECT_NE(uploadEvents(api, s, "&frame=2", bytes).find("event: done"), std::string::npos);
    // Frames count from 0, so with three of them 3 is the first number outside and the 2 just
    // before was the last one inside.
    const std::string beyond = uploadEvents(api, s, "&frame=3", bytes);
    EXPECT_NE(beyond.find("it has no frame 3 (it holds 3, 0..2)"), std::string::npos) << beyond;
}

TEST(SessionApiTest, FxServeTakesTheReadLimitsOfFxApply)
{
    fxtest::TempFolder folder;
    const auto small = (folder / "small.png").string();
    fxtest::writeImage(small, fxtest::pattern(40, 30, 3));  // 1200 pixels
    struct Case {
        std::vector<std::string> args;
        const char* variable;
        const char* notice;  // the state's, or the error when fx serve stops
    };
    // The image's 1200 pixels lie between the limits: above 1000 and above 1K, which is 1024, but
    // below 2000. The third case sets both, and as 1200 passes, the option must have won over the
    // variable. The last two are no numbers at all, and there fx serve stops instead of opening
    // with a notice.
    const Case cases[] = {
        {{"--limit-pixels", "1000"}, nullptr, "more than the limit of 1000: upload a smaller image"},
        {{}, "FX_LIMIT_PIXELS=1K", "more than the limit of 1024: upload a smaller image"},
        {{"--limit-pixels", "2000"}, "FX_LIMIT_PIXELS=1K", "(no notice)"},
        {{}, "FX_LIMIT_MEMORY=1K", "more than the limit of 1 KiB: upload a smaller image"},
        {{"--limit-pixels", "12x"}, nullptr, "fx: usage: --limit-pixels '12x': expected a whole number"},
        {{}, "FX_LIMIT_MEMORY=lots", "fx: usage: FX_LIMIT_MEMORY 'lots': expected a whole number"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{small};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const std::string variable = c.variable ? c.variable : "";
        // The variable is set in the test's own process, from which fx serve inherits it, and
        // taken away as soon as the server has been started, so that it does not reach the next
        // case.
        if (!variable.empty())
            ::setenv(variable.substr(0, variable.find('=')).c_str(), variable.substr(variable.find('=') + 1).c_str(),
                     1);
        ServeProcess serve(args);
        if (!variable.empty()) ::unsetenv(variable.substr(0, variable.find('=')).c_str());
        // An empty token means that the server's page was not answered. Here that is the expected
        // end for the malformed limits: exit code 2, with the reason on the error output.
        if (serve.token().empty()) {
            const auto run = serve.stop();
            EXPECT_EQ(run.exitCode, 2) << c.notice;
            EXPECT_NE(run.err.find(c.notice), std::string::npos) << run.err;
            continue;
        }
        auto opened = serve.client().Post("/api/sessions", serve.pageHeaders(), "effect=wave",
                                          "application/x-www-form-urlencoded");
        ASSERT_TRUE(opened && opened->status == 201) << c.notice;
        const std::string notice = fieldOf(opened->body, "notice");
        EXPECT_NE(notice.find(c.notice), std::string::npos) << notice;
    }
}

// The reason an ended session gives, or "(still there)".
std::string endedWhy(SessionManager& sessions, const std::string& id)
{
    // find throws for a session that has ended, and the exception's text is the reason, so both
    // outcomes become a string that a test can compare.
    try {
        sessions.find(id);
        return "(still there)";
    } catch (const SessionEnded& e) {
        return e.what();
    }
}

TEST(SessionManagerTest, ASessionWhosePageHasGoneEnds)
{
    auto options = testOptions();
    // Two sessions are made, and after 400 ms both are past these 300. Only the one that calls
    // seen() before the reaping counts as heard from, so the order of the sleep, seen() and
    // reapIdle matters.
    options.goneAfter = std::chrono::milliseconds(300);
    SessionManager sessions(options);
    const auto gone = sessions.create("threshold");
    const auto there = sessions.create("threshold");
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    there->seen();
    sessions.reapIdle(Session::Clock::now());
    EXPECT_EQ(sessions.count(), 1u);
    EXPECT_EQ(endedWhy(sessions, there->id()), "(still there)");
    EXPECT_NE(endedWhy(sessions, gone->id()).find("its page was not heard from"), std::string::npos);
}

TEST(SessionManagerTest, AtTheLimitTheSessionUnusedLongestEndsForANewOne)
{
    auto options = testOptions();
    options.maxSessions = 2;
    // At 0 even a session used a moment ago may be ended for a new one, so the test need not wait.
    options.evictAfter = std::chrono::milliseconds(0);
    SessionManager sessions(options);
    const auto used = sessions.create("threshold");
    const auto unused = sessions.create("threshold");
    // Asking for the state counts as use. `used` was created first and would be the one to go, but
    // this call makes `unused` the session left alone longest.
    used->state();
    const auto fresh = sessions.create("wave");
    EXPECT_EQ(sessions.count(), 2u);
    EXPECT_EQ(endedWhy(sessions, used->id()), "(still there)");
    EXPECT_EQ(endedWhy(sessions, fresh->id()), "(still there)");
    EXPECT_NE(endedWhy(sessions, unused->id()).find("ended for a new one"), std::string::npos);
}

TEST(SessionManagerTest, AnUnusedSessionEndsAfterTheIdleTimeout)
{
    auto options = testOptions();
    options.idleTimeout = std::chrono::seconds(600);
    // Longer than the idle timeout, so that at 601 seconds only the idle rule applies and the
    // reason below is sure to be that one.
    options.goneAfter = std::chrono::seconds(900);
    SessionManager sessions(options);
    const auto session = sessions.create("threshold");
    const std::string id = session->id();
    const auto now = Session::Clock::now();
    // The time is handed in, so ten minutes pass without waiting. One second short of 600 the
    // session must stay, and one second past it must go; the margins absorb the moments between
    // its last use and `now`.
    sessions.reapIdle(now + std::chrono::seconds(599));
    EXPECT_EQ(sessions.find(id)->id(), id);
    sessions.reapIdle(now + std::chrono::seconds(601));
    EXPECT_EQ(sessions.count(), 0u);
    try {
        sessions.find(id);
        ADD_FAILURE() << "still there";
    } catch (const SessionEnded& e) {
        EXPECT_NE(std::string(e.what()).find("after 600 seconds unused"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace fx::web::test
