#include "host/cli/file_kind.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include <fmt/format.h>

#include "host/io/format_allow_list.h"

namespace fx::cli {
namespace {

// A 64-bit ELF file that asks for a program interpreter, or is of the
// executable type, is a program.
bool isProgram(int fd, std::span<const unsigned char> head)
{
    if (head.size() < sizeof(Elf64_Ehdr) || std::memcmp(head.data(), ELFMAG, SELFMAG) != 0 ||
        head[EI_CLASS] != ELFCLASS64)
        return false;
    Elf64_Ehdr header;
    std::memcpy(&header, head.data(), sizeof header);
    if (header.e_type == ET_EXEC) return true;
    if (header.e_type != ET_DYN || header.e_phentsize != sizeof(Elf64_Phdr)) return false;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        const auto at = static_cast<off_t>(header.e_phoff + i * sizeof segment);
        if (::pread(fd, &segment, sizeof segment, at) != static_cast<ssize_t>(sizeof segment)) return false;
        if (segment.p_type == PT_INTERP) return true;
    }
    return false;
}

// What a file that is no regular one is, from its status alone: opening a
// FIFO to read would wait for a writer.
std::string specialKind(mode_t mode)
{
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return {};
}

}  // namespace

std::string fileKind(const std::filesystem::path& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return {};
    if (!S_ISREG(st.st_mode)) return specialKind(st.st_mode);
    // Opened without blocking, and only read while it is a regular file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};
    std::string kind;
    std::array<unsigned char, 64> bytes{};
    const ssize_t got = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::pread(fd, bytes.data(), bytes.size(), 0) : -1;
    const std::span<const unsigned char> head(bytes.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
    if (const auto format = io::formatBySignature(head))
        kind = fmt::format("a {} image", *format);
    else if (isProgram(fd, head))
        kind = "a program";
    ::close(fd);
    return kind;
}

}  // namespace fx::cli
