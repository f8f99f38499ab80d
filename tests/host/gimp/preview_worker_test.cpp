// The preview's process without GIMP: the worker over a socket in this
// process, and the built plug-in program started as the dialog starts it.
#include "host/gimp/preview_worker.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/gimp/preview_channel.h"
#include "host/gimp/preview_process.h"

namespace fx::gimp {
namespace {

// Fills the picture with a fixed pattern, so two runs on it can be compared byte by byte. i * 7
// alone would repeat after 256 bytes; i / 97 shifts it, so byte 256 is 2 where byte 0 is 0.
run::Pixels picture(int width, int height, run::PixelLayout layout)
{
    run::Pixels pixels{width, height, layout, {}};
    pixels.bytes.resize(static_cast<std::size_t>(width) * height * run::channelsOf(layout));
    for (std::size_t i = 0; i < pixels.bytes.size(); ++i)
        pixels.bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 97) % 256);
    return pixels;
}

// The test keeps channel[0] and cancel[1]; the worker is given channel[1] and cancel[0].
struct Ends {
    Ends()
    {
        ::setenv("FX_PLUGIN_PATH", FX_PLUGIN_DIR, 1);
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, channel), 0);
        EXPECT_EQ(::pipe2(cancel, O_CLOEXEC), 0);
    }
    ~Ends()
    {
        for (const int fd : {channel[0], channel[1], cancel[0], cancel[1]})
            if (fd >= 0) ::close(fd);
    }
    // Closing the write end is the signal to cancel, as the read end then sees end of file. The -1
    // left behind keeps the destructor from closing the same number twice, when it might already
    // belong to another file.
    void closeCancel() { ::close(std::exchange(cancel[1], -1)); }

    int channel[2];
    int cancel[2];
};

// The worker serving one request in a thread, as the process does.
struct Served {
    explicit Served(Ends& ends) : worker([&] { status = servePreview(ends.channel[1], ends.cancel[0]); }) {}
    // The status is read only after the join, so the thread has finished writing it. A joinable
    // std::thread must not be destroyed, so a test joins before Served goes out of scope.
    int join()
    {
        worker.join();
        return status;
    }
    // Declared before the thread, so that it is set to -1 before the worker starts; the other way
    // round this could overwrite the worker's result.
    int status = -1;
    std::thread worker;
};

struct Case {
    FilterRun filter;
    run::PixelLayout layout;
};

// Four effects, each with a different pixel layout; the second one's rectangle covers only part of
// the 90 by 60 picture.
const Case kCases[] = {
    {{"wave", {{"vertical", "square", "30"}, 0}, {0, 0, 90, 60}, "picture"}, run::PixelLayout::Rgb},
    {{"stucco", {{"top", "7", "20", "4"}, 4321}, {10, 5, 50, 40}, "picture"}, run::PixelLayout::Rgba},
    {{"threshold", {{"60", "0", "0", "0"}, 0}, {0, 0, 90, 60}, "picture"}, run::PixelLayout::Grey},
    {{"wind", {{"blast", "right"}, 77}, {0, 0, 90, 60}, "picture"}, run::PixelLayout::GreyAlpha},
};

TEST(PreviewWorker, RepliesWithTheRunsResult)
{
    for (const auto& c : kCases) {
        Ends ends;
        Served served(ends);
        const auto source = picture(90, 60, c.layout);
        ASSERT_TRUE(sendRequest(ends.channel[0], c.filter, source));
        // The reply is read before the join. A reply larger than the socket's buffer keeps the
        // worker writing until somebody reads, and a join placed first would then never return.
        const auto reply = receiveReply(ends.channel[0]);
        EXPECT_EQ(served.join(), 0);
        ASSERT_TRUE(reply && std::holds_alternative<run::Pixels>(*reply)) << c.filter.effect;
        const auto& shown = std::get<run::Pixels>(*reply);
        const auto expected = runFilter(c.filter, source);
        ASSERT_TRUE(expected);
        EXPECT_EQ(shown.width, 90);
        EXPECT_EQ(shown.layout, c.layout);
        EXPECT_EQ(shown.bytes, expected->bytes) << c.filter.effect;
        // Guards against a run that hands the picture back untouched, which the comparison with
        // runFilter alone would not notice.
        EXPECT_NE(shown.bytes, source.bytes) << c.filter.effect;
    }
}

TEST(PreviewWorker, RefusedValuesReplyWithFxsMessage)
{
    Ends ends;
    Served served(ends);
    const FilterRun filter{"threshold", {{"40", "10", "0", "0"}, 0}, {0, 0, 8, 8}, "picture"};
    ASSERT_TRUE(sendRequest(ends.channel[0], filter, picture(8, 8, run::PixelLayout::Rgb)));
    const auto reply = receiveReply(ends.channel[0]);
    // A refusal still counts as a request served: status 0, with text in place of the pixels.
    EXPECT_EQ(served.join(), 0);
    ASSERT_TRUE(reply && std::holds_alternative<std::string>(*reply));
    EXPECT_EQ(std::get<std::string>(*reply), "--level and --red-cyan cannot be used together");
}

TEST(PreviewWorker, ClosedCancelStopsTheRunWithoutAReply)
{
    Ends ends;
    Served served(ends);
    // Large enough that the run cannot end before its hook is first asked.
    const FilterRun filter{"stucco", {{"left", "5", "4", "8"}, 11}, {0, 0, 2000, 2000}, "picture"};
    // Cancelled before the request is even sent, so the outcome does not depend on how the threads
    // are timed.
    ends.closeCancel();
    ASSERT_TRUE(sendRequest(ends.channel[0], filter, picture(2000, 2000, run::PixelLayout::Rgb)));
    EXPECT_EQ(served.join(), 0);
    ::shutdown(ends.channel[1], SHUT_WR);
    // The worker's end of the socket is still open in this process. The shutdown above is what
    // gives receiveReply an end of file instead of an endless wait.
    EXPECT_FALSE(receiveReply(ends.channel[0]));
}

TEST(PreviewWorker, BrokenRequestsRunNothing)
{
    // A request starts with a length, lowest byte first, and the effect's name: 5 and then
    // "paint". The third one announces 200 and stops there.
    const std::vector<std::vector<std::uint8_t>> requests{
        {},
        {5, 0, 0, 0, 'p', 'a', 'i', 'n', 't'},           // an effect fx does not know
        {4, 0, 0, 0, 'w', 'a', 'v', 'e', 200, 0, 0, 0},  // values cut short
    };
    for (const auto& bytes : requests) {
        Ends ends;
        Served served(ends);
        ASSERT_EQ(::write(ends.channel[0], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::shutdown(ends.channel[0], SHUT_WR);
        // Status 1 sets an unreadable request apart from a refused or cancelled run, which both
        // end with 0.
        EXPECT_EQ(served.join(), 1);
        ::shutdown(ends.channel[1], SHUT_WR);
        EXPECT_FALSE(receiveReply(ends.channel[0]));
    }
}

// How many processes (zombies too) `parent` has.
int childrenOf(pid_t parent)
{
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        // Only the entries of /proc whose names are all digits are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), {});
        // The program's name stands in parentheses and may itself hold spaces or a ")". Reading on
        // from the last one is reliable: "12 (a) b) S 7" leaves " S 7", state S and parent 7.
        const auto end = text.rfind(')');
        // A process that ended since the directory was listed gives no text and is skipped.
        if (end == std::string::npos) continue;
        std::istringstream fields(text.substr(end + 1));
        std::string state;
        pid_t ppid = 0;
        if (fields >> state >> ppid && ppid == parent) ++found;
    }
    return found;
}

// The reply once the process has ended, waited for generously.
PreviewReply awaited(PreviewProcess& process)
{
    // 6000 waits of 10 ms make one minute.
    for (int i = 0; i < 6000; ++i) {
        if (auto reply = process.takeReply()) return std::move(*reply);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "no reply within a minute";
    return std::string();
}

TEST(PreviewProcess, TheProgramStartedAgainReplies)
{
    ::setenv("FX_PLUGIN_PATH", FX_PLUGIN_DIR, 1);
    const auto& c = kCases[1];
    const auto source = picture(90, 60, c.layout);
    PreviewProcess process(FX_GIMP_PROGRAM, c.filter, source);
    const auto reply = awaited(process);
    // The text is fetched only if the assertion fails, and the reply is then the other
    // alternative, a message.
    ASSERT_TRUE(std::holds_alternative<run::Pixels>(reply)) << std::get<std::string>(reply);
    EXPECT_EQ(std::get<run::Pixels>(reply).bytes, runFilter(c.filter, source)->bytes);
    // A reply is handed out once; asking again gives nothing.
    EXPECT_FALSE(process.takeReply());
}

TEST(PreviewProcess, EndedWithoutAReplySaysHow)
{
    const auto source = picture(8, 8, run::PixelLayout::Rgb);
    // /bin/false exits with status 1 and writes nothing, so the message has to be made from the
    // exit status.
    PreviewProcess process("/bin/false", kCases[0].filter, source);
    const auto reply = awaited(process);
    ASSERT_TRUE(std::holds_alternative<std::string>(reply));
    EXPECT_EQ(std::get<std::string>(reply), "the preview's process exited with status 1 without a result");
}

TEST(PreviewProcess, EndingItCancelsARunGoingOn)
{
    ::setenv("FX_PLUGIN_PATH", FX_PLUGIN_DIR, 1);
    const FilterRun filter{"stucco", {{"left", "5", "4", "8"}, 11}, {0, 0, 3000, 3000}, "picture"};
    const auto source = picture(3000, 3000, run::PixelLayout::Rgb);
    auto process = std::make_unique<PreviewProcess>(FX_GIMP_PROGRAM, filter, source);
    // A child that had already ended would still be counted as a zombie until waited for, so this
    // does not hang on how far the run has got.
    EXPECT_EQ(childrenOf(::getpid()), 1);
    process.reset();
    EXPECT_EQ(childrenOf(::getpid()), 0);  // gone, not left a zombie
}

TEST(PreviewProcess, NoProgramIsARunError)
{
    const auto source = picture(8, 8, run::PixelLayout::Rgb);
    // A program that cannot be started is reported by the constructor itself, not by a later
    // reply.
    EXPECT_THROW(PreviewProcess("/nonexistent/fx", kCases[0].filter, source), run::RunError);
}

}  // namespace
}  // namespace fx::gimp
