// A worker's title rewrites the arguments it was started with, in place
// and within their room, as /proc shows a command line: NUL-ended strings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/cli/process_title.h"

namespace fx::cli {
namespace {

// An argument area as exec lays it out: the strings end to end.
struct Arguments {
    explicit Arguments(const std::vector<std::string>& args)
    {
        for (const auto& arg : args) {
            offsets.push_back(area.size());
            area += arg;
            area += '\0';
        }
        area += "ENVIRONMENT";  // what follows it is never touched
        for (const auto offset : offsets) argv.push_back(area.data() + offset);
        argv.push_back(nullptr);
    }
    int argc() const { return static_cast<int>(argv.size()) - 1; }
    std::string shown() const { return area; }

    std::string area;
    std::vector<std::size_t> offsets;
    std::vector<char*> argv;
};

// The strings as a command line: each ended by a NUL.
std::string commandLine(const std::vector<std::string>& args)
{
    std::string line;
    for (const auto& arg : args) line += arg + '\0';
    return line;
}

TEST(ProcessTitle, ShowsEachTitleInTheArgumentsRoomBlankingTheRest)
{
    const std::vector<std::string> first{"apply", "--output=out/first.png", "--", "wave", "first.png", "", "", ""};
    std::vector<std::string> given{"fx"};
    given.insert(given.end(), first.begin(), first.end());
    Arguments started(given);
    ProcessTitle title(started.argc(), started.argv.data());
    const std::size_t room = titleBytes(first);

    for (const std::vector<std::string>& shown :
         {std::vector<std::string>{"apply", "--output=o/b.png", "--", "wave", "b.png"}, first,
          std::vector<std::string>{"apply", "--output=out/second-image.png", "--", "wave", "c.png"}}) {
        ASSERT_LE(titleBytes(shown), room);
        EXPECT_TRUE(title.show(shown));
        const std::string line = commandLine(shown);
        EXPECT_EQ(started.shown(),
                  "fx" + std::string(1, '\0') + line + std::string(room - line.size(), '\0') + "ENVIRONMENT");
    }
}

TEST(ProcessTitle, ATitleThatDoesNotFitLeavesTheOldOne)
{
    Arguments started({"fx", "apply", "a.png"});
    ProcessTitle title(started.argc(), started.argv.data());
    const std::string before = started.shown();
    EXPECT_FALSE(title.show(std::vector<std::string>{"apply", "ab.png"}));
    EXPECT_EQ(started.shown(), before);
    EXPECT_TRUE(title.show(std::vector<std::string>{"apply", "b.png"}));
}

TEST(ProcessTitle, ArgumentsNotEndToEndGiveNoRoom)
{
    Arguments started({"fx", "apply", "a.png"});
    std::string elsewhere = "b.png";
    started.argv[2] = elsewhere.data();
    ProcessTitle title(started.argc(), started.argv.data());
    const std::string before = started.shown();
    EXPECT_FALSE(title.show(std::vector<std::string>{"x"}));
    EXPECT_EQ(started.shown(), before);
    EXPECT_EQ(elsewhere, "b.png");
}

}  // namespace
}  // namespace fx::cli
