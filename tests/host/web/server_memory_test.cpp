// fx serve itself, as a process, after many full runs on an image whose
// results do not compress: once their sessions have ended, the server holds
// about what it held before (the workers had the images).
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <future>
#include <random>

#include "tests/host/cli/fx_runner.h"
#include "tests/host/web/server_fixture.h"

namespace fx::web::test {
namespace {

long residentMiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6)) / 1024;
    return -1;
}

// The job a POST started ("/api/s/ID/jobs/N"), once it is over; empty when
// it did not start.
std::string finished(httplib::Client& client, const httplib::Headers& headers, const std::string& session,
                     const std::string& token, const httplib::Result& started)
{
    if (!started || started->status != 200) return "";
    const std::string job = session + "/jobs/" + started->body.substr(7, started->body.size() - 8);
    std::string events;
    client.Get((job + "/events?token=" + token).c_str(), headers, [&](const char* data, std::size_t n) {
        events.append(data, n);
        return events.find("event: done") == std::string::npos;
    });
    return job;
}

// A session of its own: a run, its download as PNG, and the end.
bool fullRun(int port, const std::string& token)
{
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(120, 0);
    const httplib::Headers headers{{"Host", "127.0.0.1:" + std::to_string(port)}, {"X-FX-Token", token}};
    auto opened = client.Post("/api/sessions", headers, "effect=wave", "application/x-www-form-urlencoded");
    if (!opened || opened->status != 201) return false;
    const std::string s = "/api/s/" + opened->body.substr(12, 32);
    const auto run = finished(client, headers, s, token, client.Post(s + "/render", headers, "", "text/plain"));
    if (run.empty()) return false;
    const auto encoding = finished(client, headers, s, token,
                                   client.Post(run + "/download", headers, "format=png",
                                               "application/x-www-form-urlencoded"));
    auto image = client.Get(encoding + "/image", headers);
    const bool downloaded = image && image->status == 200 && image->body.size() > (std::size_t{4} << 20);
    client.Post(s + "/end", headers, "", "text/plain");
    return downloaded;
}

TEST(ServerMemoryTest, EndedSessionsLeaveTheServerNoLarger)
{
    fxtest::TempFolder folder;
    // Noise, so that every result's PNG is as large as its pixels.
    constexpr int kWidth = 2000;
    constexpr int kHeight = 1500;
    std::string noise = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    std::mt19937 random(7);
    for (int i = 0; i < kWidth * kHeight * 3; ++i) noise += static_cast<char>(random() & 0xFF);
    fxtest::writeBytes(folder / "noise.ppm", noise);

    const int port = [] {
        WebServer probe(testOptions());
        return probe.bind(0);
    }();
    fxtest::FxProcess serve({"serve", (folder / "noise.ppm").string(), "--port", std::to_string(port)});
    httplib::Client client("127.0.0.1", port);
    std::string page;
    for (int i = 0; i < 500 && page.empty(); ++i) {
        if (auto res = client.Get("/", {{"Host", "127.0.0.1:" + std::to_string(port)}}); res && res->status == 200)
            page = res->body;
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const auto at = page.find("name=\"fx-token\" content=\"");
    ASSERT_NE(at, std::string::npos);
    const std::string token = page.substr(at + 25, 32);
    const long before = residentMiB(serve.pid());

    // 24 sessions, 8 at a time.
    for (int round = 0; round < 3; ++round) {
        std::vector<std::future<bool>> runs;
        for (int i = 0; i < 8; ++i) runs.push_back(std::async(std::launch::async, fullRun, port, token));
        for (auto& run : runs) EXPECT_TRUE(run.get());
    }
    const long after = residentMiB(serve.pid());
    serve.signal(SIGTERM);
    serve.wait();
    // Each result is 9 MB: holding even a few would show.
    EXPECT_LT(after, before + 48) << "before " << before << " MiB, after " << after << " MiB";
}

}  // namespace
}  // namespace fx::web::test
