/*
 * Tells what a file is from its content, not its name. fileKind() reads the first 64 bytes and
 * tries the image signatures, then isProgram() examines the ELF header and, if needed, the program
 * headers further into the file.
 */
#include "host/cli/file_kind.h"

#include <elf.h>

#include <array>
#include <cstring>
#include <fstream>

#include <fmt/format.h>

#include "host/io/format_allow_list.h"

namespace fx::cli {
namespace {

// A 64-bit ELF file that asks for a program interpreter, or is of the
// executable type, is a program.
bool isProgram(std::ifstream& in, std::span<const unsigned char> head)
{
    // The size is tested first, so the comparison and the header copy never read past a short
    // file's bytes.
    if (head.size() < sizeof(Elf64_Ehdr) || std::memcmp(head.data(), ELFMAG, SELFMAG) != 0 ||
        head[EI_CLASS] != ELFCLASS64)
        return false;
    Elf64_Ehdr header;
    std::memcpy(&header, head.data(), sizeof header);
    if (header.e_type == ET_EXEC) return true;
    // Shared libraries and position-independent programs are both ET_DYN; only the interpreter
    // segment tells them apart. The loop steps by sizeof(Elf64_Phdr), so another entry size is
    // refused.
    if (header.e_type != ET_DYN || header.e_phentsize != sizeof(Elf64_Phdr)) return false;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr segment;
        in.clear();
        in.seekg(static_cast<std::streamoff>(header.e_phoff + i * sizeof segment));
        if (!in.read(reinterpret_cast<char*>(&segment), sizeof segment)) return false;
        if (segment.p_type == PT_INTERP) return true;
    }
    return false;
}

}  // namespace

std::string fileKind(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::array<unsigned char, 64> bytes{};
    in.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
    // gcount() is 0 for a file that cannot be opened, which leaves an empty head.
    const std::span<const unsigned char> head(bytes.data(), static_cast<std::size_t>(in.gcount()));
    if (const auto format = io::formatBySignature(head)) return fmt::format("a {} image", *format);
    if (isProgram(in, head)) return "a program";
    return {};
}

}  // namespace fx::cli
