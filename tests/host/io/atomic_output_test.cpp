#include "host/io/atomic_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host/io/error.h"
#include "tests/support/non_regular_files.h"
#include "tests/support/unprivileged.h"

namespace fx::io {
namespace {

namespace fs = std::filesystem;

class AtomicOutputTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string templ = (fs::temp_directory_path() / "fx-atomic-XXXXXX").string();
        // mkdtemp replaces the X's in the string itself, so templ holds the real folder name only
        // after this call.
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
    static void put(AtomicOutput& out, const std::string& text)
    {
        out.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    }
    static std::string get(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir_;
};

constexpr AtomicOutput::Temporary kBothTemporaries[] = {AtomicOutput::Temporary::Unnamed,
                                                        AtomicOutput::Temporary::Named};

std::string nameOf(AtomicOutput::Temporary temporary)
{
    return temporary == AtomicOutput::Temporary::Unnamed ? "unnamed" : "named";
}

// What a FIFO's writers send, read on a thread of its own from before the
// write until the last writer closes (or a minute passes: then `finished`
// stays false rather than the test hanging).
class FifoReader {
public:
    explicit FifoReader(const fs::path& fifo) : fd_(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC))
    {
        thread_ = std::thread([this] { run(); });
    }
    ~FifoReader()
    {
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    FifoReader(const FifoReader&) = delete;
    FifoReader& operator=(const FifoReader&) = delete;

    // Waits for the end; what came.
    const std::string& bytes()
    {
        if (thread_.joinable()) thread_.join();
        return bytes_;
    }
    bool finished() const { return finished_; }

private:
    void run()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (fd_ >= 0 && std::chrono::steady_clock::now() < end) {
            // A FIFO hangs up only once a writer came and went.
            pollfd ready{fd_, POLLIN, 0};
            if (::poll(&ready, 1, 100) <= 0) continue;
            char buffer[4096];
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got > 0) {
                bytes_.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 && (ready.revents & POLLHUP) != 0) {
                finished_ = true;
                return;
            }
        }
    }

    int fd_;
    std::string bytes_;
    bool finished_ = false;
    std::thread thread_;
};

// Whether a writer ever opened the FIFO that `reader` (opened without
// blocking) reads: it would have hung up or left bytes.
bool writerCame(int reader)
{
    pollfd ready{reader, POLLIN, 0};
    return ::poll(&ready, 1, 0) > 0;
}

TEST_F(AtomicOutputTest, NamedTemporarySitsBesideTheTargetWithItsExtension)
{
    AtomicOutput out(dir_ / "result.png", AtomicOutput::Temporary::Named);
    const std::string name = out.tempPath().filename().string();
    EXPECT_EQ(out.tempPath().parent_path(), dir_);
    EXPECT_TRUE(name.starts_with(".result.tmp-")) << name;
    EXPECT_TRUE(name.ends_with(".png")) << name;
    EXPECT_TRUE(fs::exists(out.tempPath()));
}

// Nothing a killed writer could leave: the bytes have no name until the
// commit, yet lie in the target's folder (so the rename stays in one file
// system).
TEST_F(AtomicOutputTest, UnnamedTemporaryHasNoNameUntilTheCommit)
{
    {
        AtomicOutput out(dir_ / "result.png");
        put(out, "new");
        EXPECT_TRUE(out.tempPath().empty()) << out.tempPath();
        EXPECT_EQ(names(), std::set<std::string>{});
        const fs::path kept = fs::read_symlink("/proc/self/fd/" + std::to_string(out.fd()));
        EXPECT_EQ(kept.parent_path(), dir_) << kept;
        out.commit();
    }
    EXPECT_EQ(get(dir_ / "result.png"), "new");
    EXPECT_EQ(names(), std::set<std::string>{"result.png"});
}

// What a killed writer left is removed; nothing else is, however alike.
TEST_F(AtomicOutputTest, StaleTemporariesOfATargetAndNothingElseAreRemoved)
{
    std::string left;
    {
        AtomicOutput out(dir_ / "result.png", AtomicOutput::Temporary::Named);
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
    for (const auto temporary : kBothTemporaries) {
        for (std::size_t length : {10u, 243u, 244u, 250u, 255u}) {
            for (const std::string ext : {".png", ".jpeg"}) {
                const std::string name = std::string(length - ext.size(), 'x') + ext;
                SCOPED_TRACE(nameOf(temporary) + " " + std::to_string(name.size()));
                {
                    AtomicOutput out(dir_ / name, temporary);
                    put(out, "new");
                    out.commit();
                    const std::string temp = out.tempPath().filename().string();
                    EXPECT_LE(temp.size(), 255u) << temp;
                    EXPECT_TRUE(temp.ends_with(ext)) << temp;
                    EXPECT_TRUE(temp.starts_with(".")) << temp;
                }
                EXPECT_EQ(get(dir_ / name), "new");
                EXPECT_EQ(names(), std::set<std::string>{name});
                fs::remove(dir_ / name);
            }
        }
    }
}

// Cancelled, not committed, or committed: the target holds the old bytes or
// all the new ones, and nothing else is left.
TEST_F(AtomicOutputTest, TheTargetIsReplacedWholeOnlyByACommit)
{
    const struct {
        const char* name;
        std::function<void(AtomicOutput&)> finish;
        std::string expected;
    } cases[] = {
        {"committed", [](AtomicOutput& out) { out.commit(); }, "new"},
        {"cancelled before the rename",
         [](AtomicOutput& out) { EXPECT_THROW(out.commit([] { return true; }), Cancelled); }, "old"},
        {"never committed", [](AtomicOutput&) {}, "old"},
    };
    for (const auto temporary : kBothTemporaries) {
        for (const auto& c : cases) {
            SCOPED_TRACE(nameOf(temporary) + ", " + c.name);
            put(dir_ / "result.png", "old");
            {
                AtomicOutput out(dir_ / "result.png", temporary);
                put(out, "new");
                c.finish(out);
            }
            EXPECT_EQ(get(dir_ / "result.png"), c.expected);
            EXPECT_EQ(names(), std::set<std::string>{"result.png"});
        }
    }
}

// Written through the output itself, piece by piece, also bytes a text
// stream would stop at.
TEST_F(AtomicOutputTest, WriteAppendsEveryByteToWhatIsCommitted)
{
    const std::vector<std::uint8_t> first{'B', 'M', 0, 0x1A, 0xFF};
    const std::vector<std::uint8_t> second(70000, 0x5A);
    std::string expected(first.begin(), first.end());
    expected.append(second.begin(), second.end());
    for (const auto temporary : kBothTemporaries) {
        SCOPED_TRACE(nameOf(temporary));
        {
            AtomicOutput out(dir_ / "bitmap.bmp", temporary);
            out.write(first);
            out.write({});
            out.write(second);
            out.commit();
        }
        EXPECT_EQ(get(dir_ / "bitmap.bmp"), expected);
        EXPECT_EQ(names(), std::set<std::string>{"bitmap.bmp"});
        fs::remove(dir_ / "bitmap.bmp");
    }
}

TEST_F(AtomicOutputTest, KeepsAnExistingTargetsModeAndGivesANewOneTheUmasks)
{
    for (const auto temporary : kBothTemporaries) {
        SCOPED_TRACE(nameOf(temporary));
        put(dir_ / "kept.png", "old");
        ASSERT_EQ(::chmod((dir_ / "kept.png").c_str(), 0640), 0);
        {
            AtomicOutput out(dir_ / "kept.png", temporary);
            out.commit();
        }
        struct stat st {};
        ASSERT_EQ(::stat((dir_ / "kept.png").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);

        const mode_t mask = ::umask(022);
        {
            AtomicOutput out(dir_ / "fresh.png", temporary);
            out.commit();
        }
        ::umask(mask);
        ASSERT_EQ(::stat((dir_ / "fresh.png").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0644u);
        fs::remove(dir_ / "kept.png");
        fs::remove(dir_ / "fresh.png");
    }
}

TEST_F(AtomicOutputTest, RefusesWhatItCannotWriteOrReplace)
{
    put(dir_ / "plain", "x");
    fs::create_directory(dir_ / "sub");
    fxtest::bindSocket(dir_ / "socket.png");
    std::set<std::string> made{"plain", "sub", "socket.png"};
    struct Case {
        fs::path target;
        const char* message;
    };
    std::vector<Case> cases{
        {dir_ / "missing" / "out.png", "does not exist"},
        {dir_ / "plain" / "out.png", "is not a folder"},
        {dir_ / "sub", "it is a folder"},
        {dir_ / "socket.png", "it is a socket (fx replaces only regular files"},
    };
    // Only root makes device files.
    if (::mknod((dir_ / "disk.png").c_str(), S_IFBLK | 0600, ::makedev(7, 0)) == 0) {
        cases.push_back({dir_ / "disk.png", "it is a block device (fx replaces only regular files"});
        made.insert("disk.png");
    }
    for (const auto& c : cases) {
        try {
            AtomicOutput out(c.target);
            ADD_FAILURE() << "no error for " << c.target;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.target.string()), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(names(), made);
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "socket.png").c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
}

TEST_F(AtomicOutputTest, RefusesAFolderItMayNotWrite)
{
    fs::create_directory(dir_ / "locked");
    // Read and search, but no write. Root is not held back by these bits, which is why the check
    // runs as an unprivileged user.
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
        // Turns any failure noted in the lambda, a missing exception included, into the answer
        // that the outer test checks.
        return !::testing::Test::HasFailure();
    });
    EXPECT_TRUE(refused);
    EXPECT_TRUE(fs::is_empty(dir_ / "locked"));
}

// A character device or a FIFO, named or reached through a link, is
// written into, never replaced, and nothing is made beside it.
TEST_F(AtomicOutputTest, DevicesAndFifosAreWrittenIntoDirectly)
{
    ASSERT_EQ(::mkfifo((dir_ / "pipe.png").c_str(), 0600), 0);
    fs::create_symlink("pipe.png", dir_ / "to-pipe.png");
    const fs::path null = fxtest::nullDevice(dir_);
    fs::create_symlink(null, dir_ / "to-null.png");
    const std::vector<std::uint8_t> bytes(200000, 0xA5);  // more than a pipe holds
    const struct {
        fs::path target;
        bool readBack;  // a FIFO: what its reader gets is the bytes
    } cases[] = {
        {null, false},
        {dir_ / "to-null.png", false},
        {dir_ / "pipe.png", true},
        {dir_ / "to-pipe.png", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const std::set<std::string> before = names();
        std::optional<FifoReader> reader;
        if (c.readBack) reader.emplace(dir_ / "pipe.png");
        {
            AtomicOutput out(c.target);
            EXPECT_TRUE(out.direct());
            out.write(bytes);
            EXPECT_EQ(names(), before);
            out.commit();
        }
        if (reader) {
            EXPECT_EQ(reader->bytes(), std::string(bytes.begin(), bytes.end()));
            EXPECT_TRUE(reader->finished());
        }
        EXPECT_EQ(names(), before);
    }
    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "pipe.png").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(::stat(null.c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    EXPECT_EQ(fs::read_symlink(dir_ / "to-null.png"), null);
}

// Nothing reaches a FIFO before the commit, nothing after a cancel; a
// commit waiting for a reader that never comes ends at a cancel.
TEST_F(AtomicOutputTest, ACancelledFifoOutputIsNeverOpened)
{
    ASSERT_EQ(::mkfifo((dir_ / "pipe.png").c_str(), 0600), 0);
    {
        const int reader = ::open((dir_ / "pipe.png").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0);
        {
            AtomicOutput out(dir_ / "pipe.png");
            put(out, "new");
            EXPECT_FALSE(writerCame(reader));
            EXPECT_THROW(out.commit([] { return true; }), Cancelled);
        }
        EXPECT_FALSE(writerCame(reader));
        ::close(reader);
    }
    AtomicOutput out(dir_ / "pipe.png");
    put(out, "new");
    int asked = 0;
    EXPECT_THROW(out.commit([&asked] { return ++asked == 5; }), Cancelled);
    EXPECT_EQ(asked, 5);
}

}  // namespace
}  // namespace fx::io
