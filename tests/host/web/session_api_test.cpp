// Page sessions through the HTTP API: each effect in a worker of its own,
// actions answered with the panel's new state, renders with progress,
// cancel and download, two sessions side by side, a worker that dies, and
// sessions that end when unused.
#include <gtest/gtest.h>

#include <signal.h>

#include "host/web/session_manager.h"
#include "tests/host/cli/fx_runner.h"
#include "tests/host/web/server_fixture.h"
#include "tests/host/web/state_probe.h"
#include "tests/support/proc_text.h"

namespace fx::web::test {
namespace {

using Form = httplib::Params;

struct Api {
    const RunningServer& server;
    httplib::Client client = server.client();

    httplib::Result post(const std::string& path, const Form& form = {})
    {
        return client.Post(path, server.pageHeaders(), form);
    }
    httplib::Result get(const std::string& path) { return client.Get(path, server.pageHeaders()); }

    std::string open(const std::string& effect)
    {
        auto res = post("/api/sessions", {{"effect", effect}});
        EXPECT_TRUE(res);
        EXPECT_EQ(res->status, 201) << res->body;
        const std::string value = fieldOf(res->body, "session");
        return value.size() == 34 ? value.substr(1, 32) : "";
    }
};

std::string sliderPosition(const std::string& state, int id)
{
    const std::string item = itemOf(state, id);
    return item.empty() ? "(none)" : fieldOf(item, "position");
}

TEST(SessionApiTest, EachEffectOpensWithItsPanelFilesAndImage)
{
    RunningServer server;
    Api api{server};
    for (const std::string effect : {"wave", "stucco", "threshold", "wind"}) {
        auto res = api.post("/api/sessions", {{"effect", effect}});
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 201) << res->body;
        EXPECT_NE(res->body.find(R"("image":{"width":451,"height":300)"), std::string::npos) << effect;
        EXPECT_NE(res->body.find(R"("cursors":[{"file":"cursor_30000.cur","x":3,"y":28}])"), std::string::npos);
        const std::string id = res->body.substr(12, 32);
        auto cursor = api.get("/api/s/" + id + "/files/cursor_30000.cur");
        ASSERT_TRUE(cursor);
        EXPECT_EQ(cursor->status, 200);
        EXPECT_EQ(cursor->get_header_value("Content-Type"), "image/x-icon");
        auto missing = api.get("/api/s/" + id + "/files/bitmap_1.bmp");
        ASSERT_TRUE(missing);
        EXPECT_EQ(missing->status, 404);
    }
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
    auto moved = api.post(s + "/slider", {{"id", "11303"}, {"position", "25"}});
    ASSERT_TRUE(moved);
    ASSERT_EQ(moved->status, 200);
    for (int id : {11301, 11303, 11305}) EXPECT_EQ(sliderPosition(moved->body, id), "25");

    struct Case {
        std::string path;
        Form form;
        const char* why;
    };
    const Case cases[] = {
        {"/slider", {{"id", "11303"}, {"position", "101"}}, "outside slider 11303's range 0..100"},
        {"/slider", {{"id", "11303"}}, "'position' must be a whole number"},
        {"/slider", {{"id", "11303"}, {"position", "5x"}}, "'position' must be a whole number"},
        {"/click", {{"id", "11301"}}, "not a button"},
        {"/click", {{"id", "70000"}}, "no control id"},
        {"/render", {{"size", "huge"}}, "size must be preview or full"},
        {"/seed", {{"seed", "many"}}, "must be a whole number"},
    };
    for (const auto& c : cases) {
        auto res = api.post(s + c.path, c.form);
        ASSERT_TRUE(res) << c.why;
        EXPECT_EQ(res->status, 409) << c.why;
        EXPECT_NE(res->body.find(c.why), std::string::npos) << res->body;
    }
    auto state = api.get(s + "/state");
    ASSERT_TRUE(state);
    EXPECT_EQ(sliderPosition(state->body, 11305), "25");
}

TEST(SessionApiTest, TwoSessionsOnTwoEffectsAtOnceKeepTheirOwnSettings)
{
    RunningServer server;
    Api api{server};
    const std::string wave = "/api/s/" + api.open("wave");
    const std::string other = "/api/s/" + api.open("wave");
    const std::string stucco = "/api/s/" + api.open("stucco");
    api.post(wave + "/slider", {{"id", "206"}, {"position", "17"}});
    api.post(other + "/slider", {{"id", "206"}, {"position", "83"}});
    api.post(stucco + "/slider", {{"id", "220"}, {"position", "44"}});
    EXPECT_EQ(sliderPosition(api.get(wave + "/state")->body, 206), "17");
    EXPECT_EQ(sliderPosition(api.get(other + "/state")->body, 206), "83");
    EXPECT_EQ(sliderPosition(api.get(stucco + "/state")->body, 220), "44");
    EXPECT_EQ(sliderPosition(api.get(stucco + "/state")->body, 206), "(none)");
}

// The events of one job, until the stream closes; `onFirstProgress` runs once.
std::string readEvents(Api& api, const std::string& path, const std::function<void()>& onFirstProgress = {})
{
    std::string events;
    bool called = false;
    auto client = api.server.client();
    client.Get((path + "?token=" + api.server.token()).c_str(), [&](const char* data, std::size_t n) {
        events.append(data, n);
        if (!called && onFirstProgress && events.find("event: progress") != std::string::npos) {
            called = true;
            onFirstProgress();
        }
        return true;
    });
    return events;
}

TEST(SessionApiTest, ARenderStreamsProgressAndItsImageCanBeDownloaded)
{
    RunningServer server;
    Api api{server};
    const std::string s = "/api/s/" + api.open("wind");
    api.post(s + "/seed", {{"seed", "99"}});
    api.post(s + "/click", {{"id", "202"}});
    auto started = api.post(s + "/render", {{"size", "full"}});
    ASSERT_TRUE(started);
    ASSERT_EQ(started->status, 200);
    const std::string job = s + "/jobs/" + started->body.substr(7, started->body.size() - 8);
    const std::string events = readEvents(api, job + "/events");
    EXPECT_NE(events.find("event: progress"), std::string::npos) << events;
    EXPECT_NE(events.find(R"(event: done)"), std::string::npos) << events;
    EXPECT_NE(events.find(R"("width":451,"height":300)"), std::string::npos) << events;

    auto download = api.get(job + "/image?download=1");
    ASSERT_TRUE(download);
    ASSERT_EQ(download->status, 200);
    EXPECT_EQ(download->get_header_value("Content-Disposition"), "attachment; filename=\"wind-result.png\"");

    fxtest::TempFolder folder;
    const auto run = fxtest::runFx({"apply", "wind", SAMPLE_IMAGE, "-o", (folder / "cli.png").string(), "--seed", "99",
                                    "--method", "blast", "--quiet"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(download->body, fxtest::fileBytes(folder / "cli.png"));
}

TEST(SessionApiTest, ALongRunIsCancelledFromItsStream)
{
    fxtest::TempFolder folder;
    const auto big = folder / "big.png";
    fxtest::writeImage(big, fxtest::pattern(3000, 2400, 3));
    auto options = testOptions();
    options.image = big;
    RunningServer server(std::move(options));
    Api api{server};
    const std::string s = "/api/s/" + api.open("stucco");
    api.post(s + "/slider", {{"id", "222"}, {"position", "10"}});
    auto started = api.post(s + "/render", {{"size", "full"}});
    ASSERT_TRUE(started);
    const std::string job = s + "/jobs/" + started->body.substr(7, started->body.size() - 8);
    const std::string events = readEvents(api, job + "/events", [&] {
        auto cancelled = api.server.client().Post(job + "/cancel", api.server.pageHeaders(), "", "text/plain");
        EXPECT_TRUE(cancelled && cancelled->status == 200);
    });
    EXPECT_NE(events.find("event: cancelled"), std::string::npos) << events;
    EXPECT_EQ(events.find("event: done"), std::string::npos);
    auto image = api.get(job + "/image");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->status, 404);
    // The panel goes on.
    auto clicked = api.post(s + "/click", {{"id", "216"}});
    ASSERT_TRUE(clicked);
    EXPECT_EQ(clicked->status, 200);
}

TEST(SessionApiTest, AWorkerThatDiesEndsItsSessionOnlyAndSaysSo)
{
    RunningServer server;
    Api api{server};
    const std::string id = api.open("wave");
    const std::string survivor = "/api/s/" + api.open("wind");
    // The session's worker, by the folder its command line names.
    std::vector<pid_t> before;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string text = fxtest::procText(entry.path() / "cmdline");
        if (text.find("--worker-dir") != std::string::npos && text.find(id) != std::string::npos)
            before.push_back(std::stoi(name));
    }
    ASSERT_EQ(before.size(), 1u);
    ::kill(before[0], SIGKILL);

    auto gone = api.post("/api/s/" + id + "/click", {{"id", "209"}});
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->status, 410);
    EXPECT_NE(gone->body.find("The Wave worker stopped (killed by signal 9 (Killed)); this session has ended."),
              std::string::npos)
        << gone->body;
    auto again = api.get("/api/s/" + id + "/state");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 410);
    EXPECT_NE(again->body.find("killed by signal 9"), std::string::npos);

    auto other = api.post(survivor + "/click", {{"id", "203"}});
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200);
    EXPECT_TRUE(server.answers());
    api.open("wave");
}

TEST(SessionApiTest, SessionsAreCountedAndUnknownOnesAreGone)
{
    auto options = testOptions();
    options.maxSessions = 2;
    RunningServer server(std::move(options));
    Api api{server};
    api.open("wave");
    api.open("wind");
    auto third = api.post("/api/sessions", {{"effect", "stucco"}});
    ASSERT_TRUE(third);
    EXPECT_EQ(third->status, 409);
    EXPECT_NE(third->body.find("2 sessions are open already"), std::string::npos);
    auto unknown = api.get("/api/s/" + std::string(32, 'a') + "/state");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 410);
    EXPECT_NE(unknown->body.find("no such session"), std::string::npos);
}

TEST(SessionManagerTest, AnUnusedSessionEndsAfterTheIdleTimeout)
{
    auto options = testOptions();
    options.idleTimeout = std::chrono::seconds(600);
    SessionManager sessions(options);
    const auto session = sessions.create("threshold");
    const std::string id = session->id();
    const auto now = Session::Clock::now();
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
