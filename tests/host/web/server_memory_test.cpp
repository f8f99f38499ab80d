// fx serve itself, as a process, after many full runs on an image whose
// results do not compress: once their sessions have ended, the server holds
// about what it held before (the workers had the images).
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <random>

#include "tests/host/cli/fx_runner.h"
#include "tests/host/web/server_fixture.h"

// AddressSanitizer's allocator keeps freed memory in quarantine and gives
// none back: what this test measures is then its, not the server's.
#if defined(__SANITIZE_ADDRESS__)
#define FX_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FX_ADDRESS_SANITIZER 1
#endif
#endif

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
std::string finished(httplib::Client& client, const ServeProcess& serve, const std::string& session,
                     const httplib::Result& started)
{
    if (!started || started->status != 200) return "";
    const std::string job = session + "/jobs/" + started->body.substr(7, started->body.size() - 8);
    std::string events;
    client.Get((job + "/events?token=" + serve.token()).c_str(), serve.pageHeaders(),
               [&](const char* data, std::size_t n) {
                   events.append(data, n);
                   return events.find("event: done") == std::string::npos;
               });
    return job;
}

// A session of its own: a run, its download as PNG, and the end.
bool fullRun(const ServeProcess& serve)
{
    auto client = serve.client();
    const auto headers = serve.pageHeaders();
    auto opened = client.Post("/api/sessions", headers, "effect=wave", "application/x-www-form-urlencoded");
    if (!opened || opened->status != 201) return false;
    const std::string s = "/api/s/" + opened->body.substr(12, 32);
    const auto run = finished(client, serve, s, client.Post(s + "/render", headers, "", "text/plain"));
    if (run.empty()) return false;
    const auto encoding = finished(
        client, serve, s, client.Post(run + "/download", headers, "format=png", "application/x-www-form-urlencoded"));
    auto image = client.Get(encoding + "/image", headers);
    const bool downloaded = image && image->status == 200 && image->body.size() > (std::size_t{4} << 20);
    client.Post(s + "/end", headers, "", "text/plain");
    return downloaded;
}

TEST(ServerMemoryTest, EndedSessionsLeaveTheServerNoLarger)
{
#ifdef FX_ADDRESS_SANITIZER
    GTEST_SKIP() << "the sanitizer's allocator holds what the server frees";
#endif
    fxtest::TempFolder folder;
    // Noise, so that every result's PNG is as large as its pixels.
    constexpr int kWidth = 2000;
    constexpr int kHeight = 1500;
    std::string noise = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
    std::mt19937 random(7);
    for (int i = 0; i < kWidth * kHeight * 3; ++i) noise += static_cast<char>(random() & 0xFF);
    fxtest::writeBytes(folder / "noise.ppm", noise);

    ServeProcess serve({(folder / "noise.ppm").string()});
    ASSERT_FALSE(serve.token().empty());
    const long before = residentMiB(serve.pid());
    // 24 sessions, 8 at a time.
    for (int round = 0; round < 3; ++round) {
        std::vector<std::future<bool>> runs;
        for (int i = 0; i < 8; ++i) runs.push_back(std::async(std::launch::async, fullRun, std::cref(serve)));
        for (auto& run : runs) EXPECT_TRUE(run.get());
    }
    const long after = residentMiB(serve.pid());
    // Each result is 9 MB: holding even a few would show.
    EXPECT_LT(after, before + 48) << "before " << before << " MiB, after " << after << " MiB";
}

}  // namespace
}  // namespace fx::web::test
