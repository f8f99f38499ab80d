/*
 * Starts a child program with its stdout and stderr on pipes or files, gathers what it prints, and
 * makes and reads back the images and folders used around such runs. The constructor spawns the
 * child, and drain moves pipe data into result_ for the waiting methods. wait loops until both
 * pipes have ended and only then collects the exit status. The image helpers go through libvips,
 * which startVips sets up before its first use.
 */
#include "tests/host/cli/fx_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vips/vips8>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace fxtest {
namespace {

void startVips()
{
    // A static initialised by a lambda runs once, even with several threads calling; if it throws,
    // the next call tries again.
    static const bool started = [] {
        if (VIPS_INIT("fx_apply_test") != 0) throw std::runtime_error("cannot start libvips");
        // Tests read files again after fx rewrote them: no open may come from the cache.
        vips_cache_set_max(0);
        return true;
    }();
    (void)started;
}

}  // namespace

FxProcess::FxProcess(const std::vector<std::string>& args, const Streams& streams, const std::string& binary)
{
    // argv points into these strings, so the vector must stay unchanged until the spawn. The
    // program's own path comes first as argv[0], and a null pointer ends the list.
    std::vector<std::string> all{binary};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    int err[2];
    // Close-on-exec keeps the child from holding spare copies of the pipe ends. The copies made by
    // dup2 onto 1 and 2 lose that flag and stay open in the child.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (streams.outPath.empty())
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, streams.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    if (streams.errPath.empty())
        posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, streams.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    if (!streams.inPath.empty())
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, streams.inPath.c_str(), O_RDONLY, 0);
    // The child gets the test's current environment, so a variable set with setenv before the
    // start reaches it.
    const int rc = ::posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv.data(), environ);
    // The parent's write ends must go, or the reads would never see the end of the stream and wait
    // would not finish. A stream sent to a file leaves its pipe without a writer, so the first
    // read ends it and its text stays empty.
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    outFd_ = out[0];
    errFd_ = err[0];
    if (rc != 0) throw std::runtime_error("cannot start " + binary);
}

FxProcess::~FxProcess()
{
    // pid_ is positive only while the child has not been collected. Killing it first keeps waitpid
    // from blocking, and waitpid leaves no zombie.
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    if (outFd_ >= 0) ::close(outFd_);
    if (errFd_ >= 0) ::close(errFd_);
}

// Takes at most one read of 4096 bytes from each open pipe, waiting up to timeoutMs for the first
// to be ready. Both are served even when only stderr is of interest, as a child blocked on a full
// stdout pipe would get no further.
void FxProcess::drain(int timeoutMs)
{
    std::vector<pollfd> fds;
    if (outFd_ >= 0) fds.push_back({outFd_, POLLIN, 0});
    if (errFd_ >= 0) fds.push_back({errFd_, POLLIN, 0});
    if (fds.empty()) return;
    if (::poll(fds.data(), fds.size(), timeoutMs) <= 0) return;
    for (const auto& p : fds) {
        // A hang-up without data also sets revents; the read then returns 0, and the descriptor
        // becomes -1, which marks that stream as finished.
        if (p.revents == 0) continue;
        char buffer[4096];
        const ssize_t got = ::read(p.fd, buffer, sizeof buffer);
        const bool isOut = p.fd == outFd_;
        if (got > 0) {
            (isOut ? result_.out : result_.err).append(buffer, static_cast<std::size_t>(got));
        } else {
            ::close(p.fd);
            (isOut ? outFd_ : errFd_) = -1;
        }
    }
}

bool FxProcess::waitForErr(const std::string& text, int timeoutMs)
{
    return waitForErrUntil([&text](const std::string& err) { return err.find(text) != std::string::npos; }, timeoutMs);
}

bool FxProcess::waitForErrUntil(const std::function<bool(const std::string& err)>& seen, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The test comes before the deadline, so text already gathered counts even with a timeout of
    // 0. It sees all of stderr so far, so a match may span two reads.
    while (!seen(result_.err)) {
        if (errFd_ < 0 || std::chrono::steady_clock::now() >= end) return false;
        drain(20);
    }
    return true;
}

void FxProcess::signal(int sig)
{
    ::kill(pid_, sig);
}

RunResult FxProcess::wait()
{
    return wait(std::chrono::milliseconds::max());
}

RunResult FxProcess::wait(std::chrono::milliseconds limit)
{
    const auto start = std::chrono::steady_clock::now();
    while (outFd_ >= 0 || errFd_ >= 0) {
        const auto ran = std::chrono::steady_clock::now() - start;
        // The elapsed time is cast down to milliseconds because comparing in nanoseconds would
        // overflow for milliseconds::max(), the limit that stands for none.
        if (!result_.timedOut && std::chrono::duration_cast<std::chrono::milliseconds>(ran) > limit) {
            ::kill(pid_, SIGKILL);
            result_.timedOut = true;
        }
        drain(result_.timedOut ? 1000 : 100);
    }
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // A child ended by SIGKILL (9) gives 128 + 9 = 137.
    result_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result_;
}

RunResult runFx(const std::vector<std::string>& args, const Streams& streams, const std::string& binary)
{
    FxProcess process(args, streams, binary);
    return process.wait();
}

RunResult runFxWithin(std::chrono::milliseconds limit, const std::vector<std::string>& args, const Streams& streams)
{
    FxProcess process(args, streams);
    return process.wait(limit);
}

bool writesInto(pid_t pid, const std::filesystem::path& folder, std::chrono::milliseconds patience)
{
    const auto fds = std::filesystem::path("/proc") / std::to_string(pid) / "fd";
    const auto end = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < end) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(fds, ec)) {
            // An unnamed file shows as "FOLDER/#INODE (deleted)".
            std::error_code linkError;
            const auto file = std::filesystem::read_symlink(entry.path(), linkError);
            // Only direct entries match: an open descriptor of the folder itself has the folder's
            // parent as parent_path. The comparison is textual, so folder must be spelled as /proc
            // shows it.
            if (!linkError && file.parent_path() == folder) return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TempFolder::TempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "fx-apply-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

TempFolder::~TempFolder()
{
    std::error_code ec;
    // Permissions a test took away would stop the removal.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path_, ec))
        if (entry.is_directory(ec))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
}

std::vector<std::string> TempFolder::names() const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
    // Directory iteration has no set order; sorting lets tests compare with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// The same sizes give the same samples. At x=1, y=2, b=1 the sum is 37 + 202 + 59 + 26 = 324,
// stored as 324 - 256 = 68.
Pixels pattern(int width, int height, int bands)
{
    Pixels p{width, height, bands, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * bands))};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int b = 0; b < bands; ++b)
                p.at(x, y, b) = static_cast<std::uint8_t>((x * 37 + y * 101 + b * 59 + x * y * 13) & 0xFF);
    return p;
}

namespace {

// The image refers to the samples in pixels without copying them, so pixels must outlive it.
vips::VImage imageOf(const Pixels& pixels)
{
    startVips();
    auto image = vips::VImage::new_from_memory(const_cast<std::uint8_t*>(pixels.data.data()), pixels.data.size(),
                                               pixels.width, pixels.height, pixels.bands, VIPS_FORMAT_UCHAR);
    return image.copy(vips::VImage::option()->set("interpretation", pixels.bands <= 2 ? VIPS_INTERPRETATION_B_W
                                                                                      : VIPS_INTERPRETATION_sRGB));
}

}  // namespace

void writeImage(const std::filesystem::path& path, const Pixels& pixels)
{
    imageOf(pixels).write_to_file(path.c_str());
}

void writeImageWithXmp(const std::filesystem::path& path, const Pixels& pixels, const std::string& xmp)
{
    auto image = imageOf(pixels);
    vips_image_set_blob_copy(image.get_image(), VIPS_META_XMP_NAME, xmp.data(), xmp.size());
    image.write_to_file(path.c_str());
}

Pixels readImage(const std::filesystem::path& path)
{
    startVips();
    auto image =
        vips::VImage::new_from_file(path.c_str(), vips::VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
    if (image.format() != VIPS_FORMAT_UCHAR) throw std::runtime_error("not 8-bit: " + path.string());
    std::size_t size = 0;
    // The buffer comes from GLib's allocator and belongs to the caller, hence g_free after the
    // copy.
    void* memory = image.write_to_memory(&size);
    Pixels p{image.width(), image.height(), image.bands(), {}};
    const auto* bytes = static_cast<const std::uint8_t*>(memory);
    p.data.assign(bytes, bytes + size);
    g_free(memory);
    return p;
}

bool hasIccProfile(const std::filesystem::path& path)
{
    startVips();
    auto image = vips::VImage::new_from_file(path.c_str());
    return image.get_typeof(VIPS_META_ICC_NAME) == VIPS_TYPE_BLOB;
}

std::string xmpOf(const std::filesystem::path& path)
{
    startVips();
    auto image = vips::VImage::new_from_file(path.c_str());
    // get_blob throws when the field is absent, so the type is checked first.
    if (image.get_typeof(VIPS_META_XMP_NAME) != VIPS_TYPE_BLOB) return {};
    std::size_t length = 0;
    const void* data = image.get_blob(VIPS_META_XMP_NAME, &length);
    return {static_cast<const char*>(data), length};
}

std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeNoisePng(const std::filesystem::path& path, int side)
{
    startVips();
    std::vector<std::uint8_t> noise(static_cast<std::size_t>(side) * side * 3);
    std::uint32_t state = 7;
    // The fixed seed gives the same noise each time. The top byte is used because the low bits of
    // such a generator repeat after short cycles.
    for (auto& b : noise) b = static_cast<std::uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
    vips::VImage::new_from_memory(noise.data(), noise.size(), side, side, 3, VIPS_FORMAT_UCHAR)
        .pngsave(path.c_str(), vips::VImage::option()->set("compression", 0));
}

void writeBytes(const std::filesystem::path& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

}  // namespace fxtest
