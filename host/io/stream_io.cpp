/*
 * Lets the image reader and writer, which work on paths, serve file descriptors. Input is copied
 * in full into a memory file (for BMP, on into a private folder) and opened by path; the opened
 * image then shares ownership of that storage. Output is encoded into a file in a private folder
 * and copied to the descriptor afterwards. Error texts that name these inner paths are renamed to
 * the stream's name.
 */
#include "host/io/stream_io.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "host/io/format_allow_list.h"
#include "host/io/memory_text.h"
#include "host/io/write_fully.h"

namespace fx::io {
namespace {

std::string errnoText(int error)
{
    return std::generic_category().message(error);
}

// A file descriptor closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        // -1 stands for no descriptor: a failed open, or one that release has given away.
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        // Without this check, assigning an object to itself would close the descriptor and keep
        // its number.
        if (this != &other) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = other.release();
        }
        return *this;
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

// A folder of our own under the system's temporary folder, removed with
// what is in it.
class PrivateFolder {
public:
    // `doing` ("read" or "write") is what a failure's message says fx could not do.
    explicit PrivateFolder(std::string_view doing)
    {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "fx-XXXXXX").string();
        // mkdtemp creates the folder and writes its name over the X's in `pattern`. It is not
        // called when there is no temporary folder, so the message takes its reason from `ec` in
        // that case and from errno otherwise.
        if (ec || ::mkdtemp(pattern.data()) == nullptr)
            throw Error(fmt::format("cannot {} '{}': no temporary folder ({})", doing, kStreamName,
                                    errnoText(ec ? ec.value() : errno)));
        path_ = pattern;
    }
    ~PrivateFolder()
    {
        // The error_code form reports a failed removal without throwing, as a destructor must not
        // throw.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Where standard input is kept while it is read: a file in memory, or for a
// BMP a copy in a private folder, since ImageMagick (which reads BMP)
// refuses a memory file opened through its /proc path.
struct KeptInput {
    // Members are destroyed in reverse order, so `file` is closed before `folder` removes it from
    // disk.
    Descriptor memory{-1};
    std::optional<PrivateFolder> folder;
    Descriptor file{-1};
    std::filesystem::path path;
};

// Copies the `size` bytes of `kept.memory` into a file of a private folder,
// which `kept.path` then names.
void keepInAFile(KeptInput& kept, std::uint64_t size)
{
    kept.folder.emplace("read");
    kept.path = kept.folder->path() / "input.bmp";
    // O_EXCL makes the open fail if the name exists already, and mode 0600 gives access to the
    // owner only.
    kept.file = Descriptor(::open(kept.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (kept.file.get() < 0) throw Error(fmt::format("cannot read '{}': {}", kStreamName, errnoText(errno)));
    off_t offset = 0;
    while (static_cast<std::uint64_t>(offset) < size) {
        // sendfile reads from `offset` and moves it on by what it sent, so a partial copy resumes
        // at the right byte. The memory file's own position, which stands at its end after the
        // writes, plays no part.
        const ssize_t sent = ::sendfile(kept.file.get(), kept.memory.get(), &offset,
                                        static_cast<std::size_t>(size - static_cast<std::uint64_t>(offset)));
        if (sent < 0 && errno == EINTR) continue;
        // Nothing sent before `size` is reached counts as an I/O error; going on would loop
        // without end.
        if (sent <= 0) throw Error(fmt::format("cannot read '{}': {}", kStreamName, errnoText(sent < 0 ? errno : EIO)));
    }
}

}  // namespace

OpenedImage openImageFromStream(int fd, const ReadOptions& options, const ReadHooks& hooks)
{
    if (::isatty(fd) != 0)
        throw Error(fmt::format("cannot read '{}': standard input is a terminal (pipe an image into fx)", kStreamName));
    auto kept = std::make_shared<KeptInput>();
    kept->memory = Descriptor(::memfd_create("fx-input", MFD_CLOEXEC));
    if (kept->memory.get() < 0) throw Error(fmt::format("cannot read '{}': {}", kStreamName, errnoText(errno)));
    // The path is good only while this descriptor stays open. Opening it gives a new file position
    // at 0, although the descriptor itself stands at the end of what was written.
    kept->path = fmt::format("/proc/self/fd/{}", kept->memory.get());
    std::array<char, 1 << 16> buffer{};
    std::uint64_t total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw Error(fmt::format("cannot read '{}': {}", kStreamName, errnoText(errno)));
        if (got == 0) break;
        total += static_cast<std::uint64_t>(got);
        // Checked before the write, so the memory file never grows past the limit. Input of
        // exactly the limit is accepted.
        if (total > options.limits.maxBytes)
            throw Error(fmt::format("cannot read '{}': more than the limit of {} came on standard input",
                                    kStreamName, memoryLimit(options.limits.maxBytes)));
        if (const int error = writeFully(kept->memory.get(), buffer.data(), static_cast<std::size_t>(got)); error != 0)
            throw Error(fmt::format("cannot read '{}': {}", kStreamName, errnoText(error)));
    }
    if (total == 0) throw Error(fmt::format("cannot read '{}': standard input is empty", kStreamName));
    // pread takes its own offset, so the position left at the end by the writes does not matter. A
    // failure gives -1, which becomes an empty head below.
    const ssize_t headSize = ::pread(kept->memory.get(), buffer.data(), buffer.size(), 0);
    const auto head = std::span(reinterpret_cast<const unsigned char*>(buffer.data()),
                                static_cast<std::size_t>(std::max<ssize_t>(headSize, 0)));
    // Needs the whole input in memory, and replaces `path` before openImage uses it.
    if (formatBySignature(head) == "BMP") keepInAFile(*kept, total);
    try {
        OpenedImage opened = openImage(kept->path, options, hooks);
        opened.shownAs_ = std::string(kStreamName);
        // The image may be decoded after this function returns, so it keeps the descriptor and the
        // folder alive. `kept` is moved last because the handler below still needs its path if
        // openImage throws.
        opened.held_ = std::move(kept);
        return opened;
    } catch (const Error& e) {
        throw Error(renamed(e.what(), kept->path.string(), kStreamName));
    }
}

LoadedImage readImageFromStream(int fd, const ReadOptions& options, const ReadHooks& hooks)
{
    OpenedImage opened = openImageFromStream(fd, options, hooks);
    // openImageFromStream only opens the image; the pixels are decoded here, with the hook told of
    // the rows.
    opened.decode(hooks.onRows);
    return std::move(opened.loaded());
}

void writeImageToStream(int fd, const std::string& extension, const Image& image, const LoadedImage& source,
                        const WriteOptions& options, const std::function<bool()>& cancelled,
                        const std::function<void(int percent)>& onProgress)
{
    WholeImageRows rows(image, source.alpha);
    WriteOptions withSource = options;
    // Set from the source itself, whatever the caller's options said, on a copy that leaves those
    // options alone.
    withSource.losslessSource = !source.storedLossily;
    writeImageToStream(fd, extension, rows, source.metadata, withSource, cancelled, onProgress);
}

void writeImageToStream(int fd, const std::string& extension, RowSource& rows, const Metadata& metadata,
                        const WriteOptions& options, const std::function<bool()>& cancelled,
                        const std::function<void(int percent)>& onProgress)
{
    // Declared before `encoded`, so the file is closed before the folder is removed.
    const PrivateFolder folder("write");
    const auto file = folder.path() / ("output" + extension);
    try {
        // The whole file is encoded before the first byte is sent, so a failure here leaves `fd`
        // without partial output. `cancelled` is not asked again once the copying below starts.
        writeImage(file, rows, metadata, options, cancelled, onProgress);
    } catch (const Error& e) {
        throw Error(renamed(e.what(), file.string(), kStreamName));
    }
    const Descriptor encoded(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (encoded.get() < 0) throw Error(fmt::format("cannot write '{}': {}", kStreamName, errnoText(errno)));
    std::array<char, 1 << 16> buffer{};
    for (;;) {
        const ssize_t got = ::read(encoded.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw Error(fmt::format("cannot write '{}': {}", kStreamName, errnoText(errno)));
        if (got == 0) break;
        // A read may give fewer bytes than the buffer holds, so `got` bytes are passed on, not the
        // buffer's size.
        if (const int error = writeFully(fd, buffer.data(), static_cast<std::size_t>(got)); error != 0)
            throw Error(fmt::format("cannot write '{}': {}", kStreamName, errnoText(error)));
    }
}

std::string extensionForFormat(const std::string& format)
{
    std::string name = format;
    // tolower is defined only for unsigned char values and EOF, hence the lambda's parameter type.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    constexpr std::pair<const char*, const char*> kExtensions[] = {
        {"png", ".png"},   {"jpeg", ".jpg"},  {"tiff", ".tif"},  {"webp", ".webp"}, {"gif", ".gif"},
        {"bmp", ".bmp"},   {"pnm", ".pnm"},   {"pbm", ".pnm"},   {"pgm", ".pgm"},   {"ppm", ".ppm"},
        {"heif", ".heic"}, {"heic", ".heic"}, {"avif", ".avif"},
    };
    // Compares whole names: "JPEG" becomes "jpeg" and gives ".jpg", while "jpg" is not in the
    // table and gives an empty string, as any unknown name does.
    for (const auto& [known, extension] : kExtensions)
        if (name == known) return extension;
    return {};
}

}  // namespace fx::io
