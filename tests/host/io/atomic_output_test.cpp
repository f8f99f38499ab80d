#include "host/io/atomic_output.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "host/io/error.h"
#include "tests/support/unprivileged.h"

namespace fx::io {
namespace {

namespace fs = std::filesystem;

class AtomicOutputTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string templ = (fs::temp_directory_path() / "fx-atomic-XXXXXX").string();
        ASSERT_NE(::mkdtemp(templ.data()), nullptr);
        dir_ = templ;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::set<std::string> names() const
    {
        std::set<std::string> out;
        for (const auto& entry : fs::directory_iterator(dir_)) out.insert(entry.path().filename().string());
        return out;
    }
    static void put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    static std::string get(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir_;
};

TEST_F(AtomicOutputTest, TemporarySitsBesideTheTargetWithItsExtension)
{
    AtomicOutput out(dir_ / "result.png");
    const std::string name = out.tempPath().filename().string();
    EXPECT_EQ(out.tempPath().parent_path(), dir_);
    EXPECT_TRUE(name.starts_with(".result.tmp-")) << name;
    EXPECT_TRUE(name.ends_with(".png")) << name;
    EXPECT_TRUE(fs::exists(out.tempPath()));
}

// What a killed writer left is removed; nothing else is, however alike.
TEST_F(AtomicOutputTest, StaleTemporariesOfATargetAndNothingElseAreRemoved)
{
    std::string left;
    {
        AtomicOutput out(dir_ / "result.png");
        left = out.tempPath().filename().string();
        // As if the process died here: the temporary outlives the object.
        fs::copy_file(out.tempPath(), dir_ / "copy");
    }
    fs::rename(dir_ / "copy", dir_ / left);
    const std::set<std::string> kept{"result.png",
                                     ".result.tmp-abc.png",       // too short
                                     ".result.tmp-ab!def.png",    // not the letters
                                     ".result.tmp-abcdef.jpg",    // another extension
                                     ".other.tmp-abcdef.png",     // another target
                                     "result.tmp-abcdef.png",     // not hidden
                                     ".result.tmp-abcdefg.png"};  // too long
    for (const auto& name : kept) put(dir_ / name, "keep");
    fs::create_directory(dir_ / ".result.tmp-folder.png");  // a folder is never removed

    EXPECT_EQ(removeStaleTemporaries(dir_ / "result.png"), 1);
    std::set<std::string> expected = kept;
    expected.insert(".result.tmp-folder.png");
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(removeStaleTemporaries(dir_ / "result.png"), 0);
}

// The temporary adds to the name; it must still fit, and keep the extension.
TEST_F(AtomicOutputTest, TemporaryOfALongNameFitsAndKeepsTheExtension)
{
    for (std::size_t length : {10u, 243u, 244u, 250u, 255u}) {
        for (const std::string ext : {".png", ".jpeg"}) {
            const std::string name = std::string(length - ext.size(), 'x') + ext;
            SCOPED_TRACE(name.size());
            {
                AtomicOutput out(dir_ / name);
                const std::string temp = out.tempPath().filename().string();
                EXPECT_LE(temp.size(), 255u) << temp;
                EXPECT_TRUE(temp.ends_with(ext)) << temp;
                EXPECT_TRUE(temp.starts_with(".")) << temp;
                put(out.tempPath(), "new");
                out.commit();
            }
            EXPECT_EQ(get(dir_ / name), "new");
            EXPECT_EQ(names(), std::set<std::string>{name});
            fs::remove(dir_ / name);
        }
    }
}

TEST_F(AtomicOutputTest, CancelBeforeTheRenameKeepsTheTarget)
{
    put(dir_ / "result.png", "old");
    {
        AtomicOutput out(dir_ / "result.png");
        put(out.tempPath(), "new");
        EXPECT_THROW(out.commit([] { return true; }), Cancelled);
    }
    EXPECT_EQ(get(dir_ / "result.png"), "old");
    EXPECT_EQ(names(), std::set<std::string>{"result.png"});
}

TEST_F(AtomicOutputTest, CommitReplacesTheTargetAndLeavesNothingElse)
{
    put(dir_ / "result.png", "old");
    {
        AtomicOutput out(dir_ / "result.png");
        put(out.tempPath(), "new");
        out.commit();
    }
    EXPECT_EQ(get(dir_ / "result.png"), "new");
    EXPECT_EQ(names(), std::set<std::string>{"result.png"});
}

// Written through the output itself, piece by piece, also bytes a text
// stream would stop at.
TEST_F(AtomicOutputTest, WriteAppendsEveryByteToWhatIsCommitted)
{
    const std::vector<std::uint8_t> first{'B', 'M', 0, 0x1A, 0xFF};
    const std::vector<std::uint8_t> second(70000, 0x5A);
    {
        AtomicOutput out(dir_ / "bitmap.bmp");
        out.write(first);
        out.write({});
        out.write(second);
        out.commit();
    }
    std::string expected(first.begin(), first.end());
    expected.append(second.begin(), second.end());
    EXPECT_EQ(get(dir_ / "bitmap.bmp"), expected);
    EXPECT_EQ(names(), std::set<std::string>{"bitmap.bmp"});
}

TEST_F(AtomicOutputTest, WithoutCommitTheTemporaryGoesAndTheTargetStays)
{
    put(dir_ / "result.png", "old");
    {
        AtomicOutput out(dir_ / "result.png");
        put(out.tempPath(), "half");
    }
    EXPECT_EQ(get(dir_ / "result.png"), "old");
    EXPECT_EQ(names(), std::set<std::string>{"result.png"});
}

TEST_F(AtomicOutputTest, KeepsAnExistingTargetsModeAndGivesANewOneTheUmasks)
{
    put(dir_ / "kept.png", "old");
    ASSERT_EQ(::chmod((dir_ / "kept.png").c_str(), 0640), 0);
    {
        AtomicOutput out(dir_ / "kept.png");
        out.commit();
    }
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "kept.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);

    const mode_t mask = ::umask(022);
    {
        AtomicOutput out(dir_ / "fresh.png");
        out.commit();
    }
    ::umask(mask);
    ASSERT_EQ(::stat((dir_ / "fresh.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(AtomicOutputTest, RefusesAMissingFolderAFileAsFolderAndAFolderAsTarget)
{
    put(dir_ / "plain", "x");
    fs::create_directory(dir_ / "sub");
    const struct {
        fs::path target;
        const char* message;
    } cases[] = {
        {dir_ / "missing" / "out.png", "does not exist"},
        {dir_ / "plain" / "out.png", "is not a folder"},
        {dir_ / "sub", "it is a folder"},
    };
    for (const auto& c : cases) {
        try {
            AtomicOutput out(c.target);
            ADD_FAILURE() << "no error for " << c.target;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.target.string()), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(names(), (std::set<std::string>{"plain", "sub"}));
}

TEST_F(AtomicOutputTest, RefusesAFolderItMayNotWrite)
{
    fs::create_directory(dir_ / "locked");
    ASSERT_EQ(::chmod((dir_ / "locked").c_str(), 0555), 0);
    fxtest::handToUnprivileged(dir_);
    // Failures inside the check are reported by the process that ran it.
    const bool refused = fxtest::passesUnprivileged([&] {
        try {
            AtomicOutput out(dir_ / "locked" / "out.png");
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find("no permission to write in folder"), std::string::npos) << e.what();
        }
        return !::testing::Test::HasFailure();
    });
    EXPECT_TRUE(refused);
    EXPECT_TRUE(fs::is_empty(dir_ / "locked"));
}

}  // namespace
}  // namespace fx::io
