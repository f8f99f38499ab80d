/*
 * Checks how chooseFrame splits a name such as "a.gif[2]" into a file and a frame number, and
 * which loaders loaderHasFrames accepts. The fixture fills a fresh folder with three small files,
 * because the answer depends on which names exist there as well as on how a name is spelled. One
 * test walks a table of accepted and untouched names, another expects an Error, and the last needs
 * no folder.
 */
#include "host/io/frames.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "host/io/error.h"

namespace fx::io {
namespace {

namespace fs = std::filesystem;

class ChooseFrameTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string templ = (fs::temp_directory_path() / "fx-frames-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir_ = templ;
        // The content is one letter, not a picture, so the choice has to come from the names
        // alone. Two of the names hold brackets themselves, to set a real file against a frame
        // number.
        for (const char* name : {"a.gif", "b[1].png", "c.tif[x]"}) std::ofstream(dir_ / name) << "x";
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(ChooseFrameTest, ANameEndingInANumberInBracketsChoosesThatFrame)
{
    const struct {
        std::string given;
        std::optional<int> page;
        std::string file;
        std::optional<int> chosen;
    } cases[] = {
        {"a.gif", std::nullopt, "a.gif", std::nullopt},
        {"a.gif", 3, "a.gif", 3},
        {"a.gif[2]", std::nullopt, "a.gif", 2},
        {"a.gif[02]", std::nullopt, "a.gif", 2},
        {"a.gif[2]", 2, "a.gif", 2},
        {"a.gif[0]", std::nullopt, "a.gif", 0},
        // A file of that very name is that file.
        {"b[1].png", std::nullopt, "b[1].png", std::nullopt},
        {"c.tif[x]", std::nullopt, "c.tif[x]", std::nullopt},
        // Anything else is taken as a name, which the read then misses.
        {"a.gif[-1]", std::nullopt, "a.gif[-1]", std::nullopt},
        {"a.gif[]", std::nullopt, "a.gif[]", std::nullopt},
        {"a.gif[+1]", std::nullopt, "a.gif[+1]", std::nullopt},
        {"a.gif[1x]", std::nullopt, "a.gif[1x]", std::nullopt},
        {"a.gif[99999999999]", std::nullopt, "a.gif[99999999999]", std::nullopt},
        {"missing.gif[1]", std::nullopt, "missing.gif[1]", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given);
        const FrameChoice choice = chooseFrame(dir_ / c.given, c.page);
        EXPECT_EQ(choice.file, dir_ / c.file);
        // Comparing optionals keeps frame 0 apart from no frame: "a.gif[0]" must give 0, while
        // "a.gif" gives nullopt.
        EXPECT_EQ(choice.page, c.chosen);
    }
}

TEST_F(ChooseFrameTest, ANameAndAPageThatDisagreeAreRefused)
{
    try {
        chooseFrame(dir_ / "a.gif[1]", 2);
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // Both numbers must show up in the message, the 1 from the brackets and the 2 passed as
        // page.
        EXPECT_NE(std::string(e.what()).find("it names frame 1, and --page 2 another"), std::string::npos) << e.what();
    }
}

TEST(LoaderHasFrames, TheLoadersOfAnimatedAndMultiPageFormats)
{
    for (const char* loader : {"gifload", "tiffload", "webpload", "heifload"}) EXPECT_TRUE(loaderHasFrames(loader));
    for (const char* loader : {"pngload", "jpegload", "ppmload", "magickload"}) EXPECT_FALSE(loaderHasFrames(loader));
}

}  // namespace
}  // namespace fx::io
