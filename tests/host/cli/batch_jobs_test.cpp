// The channel between a batch and its workers, over a real socket pair:
// jobs and answers arrive as sent, and a closed, torn or garbled channel
// ends the worker's reading with nothing or an error, never a job.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <vector>

#include "host/cli/batch_jobs.h"
#include "host/cli/command.h"

namespace fx::cli {
namespace {

class BatchJobsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // As fx does: a peer gone is a failed write.
        std::signal(SIGPIPE, SIG_IGN);
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    }
    void TearDown() override
    {
        for (int& fd : fds)
            if (fd >= 0) ::close(fd);
    }
    void closeBatchEnd()
    {
        ::close(fds[0]);
        fds[0] = -1;
    }
    void sendRaw(const std::string& bytes)
    {
        ASSERT_EQ(::send(fds[0], bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    }

    int fds[2] = {-1, -1};  // the batch's end, the worker's
};

std::string word(std::uint32_t value)
{
    return {reinterpret_cast<const char*>(&value), sizeof value};
}

TEST_F(BatchJobsTest, JobsAndAnswersArriveAsSent)
{
    const std::vector<std::vector<std::string>> jobs{
        {"apply", "--seed=7", "--output=out/a b.png", "--", "wave", "in/a b.png"},
        {"apply", "--", "wind", "a\nname\twith\x01 control bytes", ""},
        {"apply", std::string(70000, 'x')}};
    for (const auto& job : jobs) ASSERT_TRUE(sendJob(fds[0], job));
    for (const auto& job : jobs) EXPECT_EQ(receiveJob(fds[1], {}), job);
    for (const int code : {0, 1, 2, 130, 143}) {
        ASSERT_TRUE(sendOutcome(fds[1], code));
        EXPECT_EQ(receiveOutcome(fds[0]), code);
    }
}

TEST_F(BatchJobsTest, AClosedChannelEndsReadingWithNothing)
{
    ASSERT_TRUE(sendJob(fds[0], std::vector<std::string>{"apply", "x"}));
    closeBatchEnd();
    // What was sent before the close still arrives.
    EXPECT_TRUE(receiveJob(fds[1], {}).has_value());
    EXPECT_EQ(receiveJob(fds[1], {}), std::nullopt);
    EXPECT_FALSE(sendOutcome(fds[1], 0));
}

TEST_F(BatchJobsTest, AWorkerGoneGivesNoAnswer)
{
    ::close(fds[1]);
    fds[1] = -1;
    EXPECT_EQ(receiveOutcome(fds[0]), std::nullopt);
    EXPECT_FALSE(sendJob(fds[0], std::vector<std::string>{"apply"}));
}

struct TornCase {
    const char* name;
    std::string bytes;  // sent, then the channel closed
};

void PrintTo(const TornCase& c, std::ostream* os)
{
    *os << c.name;
}

class TornJobTest : public BatchJobsTest, public ::testing::WithParamInterface<TornCase> {};

TEST_P(TornJobTest, IsAnErrorAndNoJob)
{
    sendRaw(GetParam().bytes);
    closeBatchEnd();
    EXPECT_THROW(receiveJob(fds[1], {}), CommandError);
}

INSTANTIATE_TEST_SUITE_P(Cases, TornJobTest,
                         ::testing::Values(TornCase{"InsideTheCount", "\x02\x00"}, TornCase{"NoArguments", word(0)},
                                           TornCase{"TooManyArguments", word(1u << 20) + word(1) + "x"},
                                           TornCase{"InsideALength", word(2) + word(5) + "apply" + "\x01"},
                                           TornCase{"InsideAnArgument", word(1) + word(5) + "app"},
                                           TornCase{"ArgumentTooLong", word(1) + word(1u << 30)},
                                           TornCase{"FewerArgumentsThanCounted", word(3) + word(1) + "a"}),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace fx::cli
