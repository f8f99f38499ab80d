// What fx apply's output file carries besides its pixels: the input's XMP
// packet (unless --strip) and, when the file is new, the mode the umask
// gives; an existing file keeps its own. Outputs that are no regular file:
// devices and FIFOs written into, anything else refused; FIFOs as inputs;
// and what a run killed while writing leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/cli/fx_runner.h"
#include "tests/support/non_regular_files.h"

namespace fxtest {
namespace {

// Checks what accompanies the pixels in a file that fx writes: this metadata packet and the
// permission bits. One test embeds the packet in an input and looks for it in outputs of several
// formats, with and without --strip. The other changes the process's umask for a short scope, runs
// fx on new and existing outputs, and compares the resulting modes after the old umask is back.
const std::string kXmp =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
    "<dc:title>fx test packet</dc:title></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

TEST(ApplyOutputFile, XmpIsKeptUnlessStripped)
{
    TempFolder dir;
    writeImageWithXmp(dir / "in.png", pattern(9, 7, 3), kXmp);
    // Confirms that the input really carries the packet, so that a failure below points at fx and
    // not at the set-up.
    ASSERT_EQ(xmpOf(dir / "in.png"), kXmp);
    for (const char* extension : {".png", ".tif", ".jpg", ".webp"}) {
        SCOPED_TRACE(extension);
        const auto out = dir / (std::string("out") + extension);
        auto r = runFx({"apply", "threshold", dir / "in.png", "-o", out, "--seed", "1", "--level", "50"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(xmpOf(out), kXmp);
        // Writes over the output of the run before, so the packet must also vanish from a path
        // that held one.
        r = runFx({"apply", "threshold", dir / "in.png", "-o", out, "--seed", "1", "--level", "50", "--strip"});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(xmpOf(out), "");
    }
}

// The process's umask for as long as the object lives; fx started meanwhile
// inherits it.
class Umask {
public:
    // umask sets the new mask and returns the old one, which the destructor puts back. Copying is
    // disabled because a copy would restore it a second time.
    explicit Umask(mode_t mask) : before_(::umask(mask)) {}
    ~Umask() { ::umask(before_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

private:
    mode_t before_;
};

// Drops the file type bits and keeps the permission and special bits. When stat fails the test is
// marked failed and the zeroed struct yields 0.
mode_t modeOf(const std::filesystem::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) ADD_FAILURE() << "no " << path;
    return st.st_mode & 07777;
}

TEST(ApplyOutputFile, NewFilesFollowTheUmaskExistingOnesKeepTheirMode)
{
    const struct {
        mode_t umask;
        // The usual 0666 for a new file less the umask's bits: 022 gives 0644, 077 gives 0600 and
        // 002 gives 0664.
        mode_t fresh;
    } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "umask 0" << std::oct << c.umask);
        TempFolder dir;
        writeImage(dir / "in.png", pattern(6, 5, 3));
        std::filesystem::create_directory(dir / "batch");
        writeBytes(dir / "kept.png", "old");
        // Set with chmod so that the mode does not depend on the current umask. 0640 matches none
        // of the fresh modes, so a replaced mode would show.
        ASSERT_EQ(::chmod((dir / "kept.png").c_str(), 0640), 0);
        {
            // The block limits the mask to the fx runs; the set-up before it is made under the
            // usual one.
            const Umask mask(c.umask);
            for (const char* name : {"fresh.png", "kept.png"}) {
                const auto r = runFx({"apply", "threshold", dir / "in.png", "-o", dir / name, "--seed", "1"});
                ASSERT_EQ(r.exitCode, 0) << r.err;
            }
            const auto r =
                runFx({"apply", "threshold", dir / "in.png", "--out-dir", dir / "batch", "-j", "1", "--seed", "1"});
            ASSERT_EQ(r.exitCode, 0) << r.err;
        }
        EXPECT_EQ(modeOf(dir / "fresh.png"), c.fresh);
        EXPECT_EQ(modeOf(dir / "batch" / "in.png"), c.fresh);
        EXPECT_EQ(modeOf(dir / "kept.png"), 0640u);
        // Shows that the file was rewritten, without which an unchanged mode would mean nothing.
        EXPECT_NE(fileBytes(dir / "kept.png"), "old");
    }
}

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What fx writes into FIFO `fifo` while `fx` runs (opened first, without
// blocking, so that a run that never writes ends at its own exit).
std::string readFifoWhileRunning(const fs::path& fifo, FxProcess& fx, RunResult& result)
{
    const int fd = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        ADD_FAILURE() << "cannot open " << fifo;
        return {};
    }
    std::string bytes;
    const auto end = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < end) {
        // A FIFO hangs up only once a writer came and went.
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        char buffer[65536];
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0) bytes.append(buffer, static_cast<std::size_t>(got));
        if (got == 0 && (ready.revents & POLLHUP) != 0) break;
    }
    result = fx.wait(60s);
    ::close(fd);
    return bytes;
}

std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t typeOf(const fs::path& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) ADD_FAILURE() << "no " << path;
    return st.st_mode & S_IFMT;
}

// A FIFO or a character device, named or through a link, gets the very
// bytes a file would, written into it: it stays what it was, and nothing
// appears beside it. Anything else that is no regular file is refused.
TEST(ApplyOutputFile, DevicesAndFifosAreWrittenIntoOtherFilesRefused)
{
    TempFolder dir;
    writeImage(dir / "in.png", pattern(40, 30, 3));
    const std::vector<std::string> settings{"--level", "50", "--seed", "1"};
    auto run = [&](const fs::path& output) {
        std::vector<std::string> args{"apply", "threshold", dir / "in.png", "-o", output};
        args.insert(args.end(), settings.begin(), settings.end());
        return args;
    };
    ASSERT_EQ(runFx(run(dir / "file.png")).exitCode, 0);
    const std::string expected = fileBytes(dir / "file.png");

    ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    fs::create_symlink("pipe.png", dir / "to-pipe.png");
    const fs::path null = fxtest::nullDevice(dir.path(), "null.png");
    fs::create_symlink(null, dir / "to-null.png");
    fxtest::bindSocket(dir / "socket.png");
    const bool root = ::mknod((dir / "disk.png").c_str(), S_IFBLK | 0600, ::makedev(7, 0)) == 0;

    struct Case {
        fs::path output;
        bool fifo;            // its bytes are read back
        std::string refusal;  // in the message; "" for a success
    };
    std::vector<Case> cases{
        {dir / "pipe.png", true, ""},
        {dir / "to-pipe.png", true, ""},
        {null, false, ""},
        {dir / "to-null.png", false, ""},
        {dir / "socket.png", false, "': it is a socket (fx replaces only regular files"},
    };
    if (root) cases.push_back({dir / "disk.png", false, "': it is a block device (fx replaces only regular files"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const auto before = dir.names();
        std::vector<mode_t> types;
        for (const auto& name : before) types.push_back(typeOf(dir / name));
        FxProcess fx(run(c.output));
        RunResult r;
        if (c.fifo) {
            EXPECT_EQ(readFifoWhileRunning(dir / "pipe.png", fx, r), expected);
        } else {
            r = fx.wait(60s);
        }
        ASSERT_FALSE(r.timedOut);
        if (c.refusal.empty()) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
        } else {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.err, "fx: error: '" + c.output.string() + c.refusal +
                                 ", and writes into character devices and FIFOs)\n");
        }
        EXPECT_EQ(dir.names(), before);
        for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(typeOf(dir / before[i]), types[i]) << before[i];
    }
    EXPECT_EQ(typeOf(null), S_IFCHR);
}

// A FIFO nobody reads keeps fx waiting, as any writer would, until it is
// cancelled; it then never opened the FIFO.
TEST(ApplyOutputFile, WaitingForAFifoReaderEndsAtCtrlC)
{
    TempFolder dir;
    writeImage(dir / "in.png", pattern(40, 30, 3));
    ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    FxProcess fx({"apply", "threshold", dir / "in.png", "-o", dir / "pipe.png", "--progress"});
    ASSERT_TRUE(fx.waitForErr("writing", 30000)) << "never came to write";
    // A small image: by now it is encoded, and fx waits for the reader.
    std::this_thread::sleep_for(200ms);
    fx.signal(SIGINT);
    const RunResult r = fx.wait(60s);
    ASSERT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 130) << r.err;
    EXPECT_NE(r.err.find("fx: cancelled, nothing written"), std::string::npos) << r.err;
    EXPECT_EQ(dir.names(), (std::vector<std::string>{"in.png", "pipe.png"}));
}

// A FIFO named as an input is refused from its status, at once, however it
// is named; standard input may be one.
TEST(ApplyOutputFile, AFifoInputIsRefusedAtOnceUnlessItIsStandardInput)
{
    TempFolder dir;
    writeImage(dir / "in.png", pattern(40, 30, 3));
    ASSERT_EQ(runFx({"apply", "threshold", dir / "in.png", "-o", dir / "file.png", "--level", "50"}).exitCode, 0);
    ASSERT_EQ(::mkfifo((dir / "pipe.png").c_str(), 0600), 0);
    fs::create_directory(dir / "out");
    const std::string refusal = "': not a regular file\n";
    const struct {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"apply", "threshold", dir / "pipe.png", "-o", dir / "out.png"}, (dir / "pipe.png").string()},
        {{"apply", "threshold", dir / "pipe.png[1]", "-o", dir / "out.png"}, (dir / "pipe.png[1]").string()},
        {{"apply", "threshold", dir / "pipe.png", "--out-dir", dir / "out"}, (dir / "pipe.png").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[2]);
        const RunResult r = runFxWithin(60s, c.args);
        ASSERT_FALSE(r.timedOut) << "waited on the FIFO";
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("fx: error: '" + c.said + refusal), std::string::npos) << r.err;
    }
    EXPECT_EQ(namesIn(dir / "out"), std::vector<std::string>{});

    // A writer that opens the FIFO once fx has it as its standard input.
    std::thread writer([&] {
        const std::string bytes = fileBytes(dir / "in.png");
        std::ofstream(dir / "pipe.png", std::ios::binary) << bytes;
    });
    const RunResult r = runFxWithin(
        60s, {"apply", "threshold", "-", "-o", dir / "out.png", "--level", "50"}, {"", "", dir / "pipe.png"});
    writer.join();
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(fileBytes(dir / "out.png"), fileBytes(dir / "file.png"));
}

// SIGKILL leaves a process no time to clean up: while it writes, its output
// has no name beside the target (at most the complete file, when the kill
// came after the rename).
TEST(ApplyOutputFile, ARunKilledWhileWritingLeavesNothingBesideTheOutput)
{
    TempFolder dir;
    fs::create_directory(dir / "out");
    writeNoisePng(dir / "big.png", 3000);
    for (const char* existing : {"", "out.png"}) {
        SCOPED_TRACE(existing);
        std::vector<std::string> expected;
        if (*existing != '\0') {
            writeImage(dir / "out" / existing, pattern(3, 3, 3));
            expected.push_back(existing);
        }
        FxProcess fx({"apply", "threshold", dir / "big.png", "-o", dir / "out" / "out.png", "--level", "50"});
        ASSERT_TRUE(writesInto(fx.pid(), dir / "out", 60s)) << "fx was never seen writing";
        fx.signal(SIGKILL);
        const RunResult r = fx.wait(60s);
        EXPECT_EQ(r.exitCode, 128 + SIGKILL) << r.err;
        const auto left = namesIn(dir / "out");
        EXPECT_TRUE(left == expected || left == std::vector<std::string>{"out.png"}) << left.size();
        fs::remove_all(dir / "out");
        fs::create_directory(dir / "out");
    }
}

}  // namespace
}  // namespace fxtest
