#include "host/io/unmapped_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace fx::io {
namespace {

int descriptorOf(gpointer data)
{
    return GPOINTER_TO_INT(data);
}

gint64 readFile(VipsSourceCustom*, void* buffer, gint64 size, gpointer data)
{
    for (;;) {
        const ssize_t got = ::read(descriptorOf(data), buffer, static_cast<std::size_t>(size));
        if (got >= 0 || errno != EINTR) return got;
    }
}

gint64 seekFile(VipsSourceCustom*, gint64 offset, int whence, gpointer data)
{
    return ::lseek(descriptorOf(data), offset, whence);
}

void closeFile(gpointer data, GClosure*)
{
    ::close(descriptorOf(data));
}

}  // namespace

vips::VSource unmappedSource(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return vips::VSource(nullptr);
    VipsSourceCustom* source = vips_source_custom_new();
    // The read handler's closure owns the descriptor: it goes with the source.
    g_signal_connect_data(source, "read", G_CALLBACK(readFile), GINT_TO_POINTER(fd), closeFile, GConnectFlags{});
    g_signal_connect(source, "seek", G_CALLBACK(seekFile), GINT_TO_POINTER(fd));
    return vips::VSource(VIPS_SOURCE(source));
}

}  // namespace fx::io
