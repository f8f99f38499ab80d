#include "host/io/unmapped_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

namespace fx::io {
namespace {

// What the source reads: the pieces, each placed at `start` in what the
// loader sees, and the position it has reached. The loader's threads call
// in one at a time, handing the source on through locks of their own; the
// mutex makes that hand-off one every thread checker sees.
struct Spliced {
    std::mutex mutex;
    int fd = -1;
    std::vector<SourcePiece> pieces;
    std::vector<std::uint64_t> starts;
    std::uint64_t length = 0;
    std::uint64_t position = 0;

    ~Spliced()
    {
        if (fd >= 0) ::close(fd);
    }
};

Spliced& splicedOf(gpointer data)
{
    return *static_cast<Spliced*>(data);
}

gint64 readSpliced(VipsSourceCustom*, void* buffer, gint64 size, gpointer data)
{
    Spliced& s = splicedOf(data);
    const std::lock_guard lock(s.mutex);
    if (size <= 0 || s.position >= s.length) return 0;
    // The piece that holds the position: the last that starts at or before it.
    const auto at = std::upper_bound(s.starts.begin(), s.starts.end(), s.position) - s.starts.begin() - 1;
    const SourcePiece& piece = s.pieces[static_cast<std::size_t>(at)];
    const std::uint64_t into = s.position - s.starts[static_cast<std::size_t>(at)];
    const std::uint64_t left = (piece.text.empty() ? piece.length : piece.text.size()) - into;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(left, static_cast<std::uint64_t>(size)));
    if (!piece.text.empty()) {
        std::memcpy(buffer, piece.text.data() + into, wanted);
        s.position += wanted;
        return static_cast<gint64>(wanted);
    }
    for (;;) {
        const ssize_t got = ::pread(s.fd, buffer, wanted, static_cast<off_t>(piece.offset + into));
        if (got < 0 && errno == EINTR) continue;
        if (got > 0) s.position += static_cast<std::uint64_t>(got);
        return got;
    }
}

gint64 seekSpliced(VipsSourceCustom*, gint64 offset, int whence, gpointer data)
{
    Spliced& s = splicedOf(data);
    const std::lock_guard lock(s.mutex);
    const auto base = static_cast<gint64>(whence == SEEK_SET ? 0 : whence == SEEK_CUR ? s.position : s.length);
    if ((whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) || base + offset < 0) return -1;
    s.position = static_cast<std::uint64_t>(base + offset);
    return base + offset;
}

void freeSpliced(gpointer data, GClosure*)
{
    std::unique_ptr<Spliced> owned(static_cast<Spliced*>(data));
}

}  // namespace

vips::VSource unmappedSource(const std::filesystem::path& path)
{
    return splicedSource(path, {SourcePiece{{}, 0, kToEnd}});
}

vips::VSource splicedSource(const std::filesystem::path& path, std::vector<SourcePiece> pieces)
{
    auto spliced = std::make_unique<Spliced>();
    spliced->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (spliced->fd < 0 || ::fstat(spliced->fd, &st) != 0) {
        const int error = errno;
        spliced.reset();
        errno = error;
        return vips::VSource(nullptr);
    }
    // Released once the state is complete: the callbacks' locks follow it.
    const std::lock_guard lock(spliced->mutex);
    const auto fileSize = static_cast<std::uint64_t>(st.st_size);
    for (SourcePiece& piece : pieces) {
        if (piece.text.empty()) {
            piece.offset = std::min(piece.offset, fileSize);
            piece.length = std::min(piece.length, fileSize - piece.offset);
            if (piece.length == 0) continue;
        }
        spliced->starts.push_back(spliced->length);
        spliced->length += piece.text.empty() ? piece.length : piece.text.size();
        spliced->pieces.push_back(std::move(piece));
    }
    VipsSourceCustom* source = vips_source_custom_new();
    // The read handler's closure owns the state and its descriptor: they go
    // with the source.
    Spliced* state = spliced.release();
    g_signal_connect_data(source, "read", G_CALLBACK(readSpliced), state, freeSpliced, GConnectFlags{});
    g_signal_connect(source, "seek", G_CALLBACK(seekSpliced), state);
    return vips::VSource(VIPS_SOURCE(source));
}

}  // namespace fx::io
