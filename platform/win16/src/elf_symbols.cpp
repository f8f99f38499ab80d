/*
 * Finds a named data object in a shared library by reading the file, without loading the library
 * or running its code. `findExportedObject` goes from the ELF header to the section table, then to
 * the dynamic symbols and their strings, and copies the start of the matching object into `head`.
 * An empty answer means success; otherwise it is a short reason in words. Every read goes through
 * `FileReader`, which refuses ranges outside the file.
 */
#include "platform/win16/src/elf_symbols.h"

#include <elf.h>
#include <link.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace win16::detail {
namespace {

// Tables larger than this are not read: no plug-in comes near it.
constexpr std::uint64_t kMaxTableBytes = 64u << 20;

class FileReader {
public:
    explicit FileReader(const std::filesystem::path& path) : in_(path, std::ios::binary)
    {
        std::error_code ec;
        size_ = std::filesystem::file_size(path, ec);
        // Without a known size no range can be judged, so the stream is marked failed and every
        // later read is refused.
        if (ec) in_.setstate(std::ios::failbit);
    }

    // Reads `count` bytes at `offset` when they lie inside the file.
    bool read(std::uint64_t offset, void* out, std::uint64_t count)
    {
        // `offset` is compared first, so the subtraction cannot wrap. In a file of 100 bytes, 20
        // bytes at offset 90 are refused because only 10 remain.
        if (!in_ || offset > size_ || count > size_ - offset || count > kMaxTableBytes) return false;
        in_.seekg(static_cast<std::streamoff>(offset));
        return static_cast<bool>(in_.read(static_cast<char*>(out), static_cast<std::streamsize>(count)));
    }

private:
    std::ifstream in_;
    std::uint64_t size_ = 0;
};

}  // namespace

std::string findExportedObject(const std::filesystem::path& path, std::string_view name, std::span<std::byte> head)
{
    FileReader file(path);
    ElfW(Ehdr) header;
    if (!file.read(0, &header, sizeof header)) return "not an ELF shared library";
    // The entries are read straight into an array of the native struct, so their size in the file
    // must match it.
    if (header.e_shentsize != sizeof(ElfW(Shdr)) || header.e_shnum == 0) return "no section table";
    std::vector<ElfW(Shdr)> sections(header.e_shnum);
    if (!file.read(header.e_shoff, sections.data(), sections.size() * sizeof(ElfW(Shdr))))
        return "a damaged section table";

    for (const auto& table : sections) {
        if (table.sh_type != SHT_DYNSYM) continue;
        if (table.sh_link >= sections.size() || table.sh_entsize != sizeof(ElfW(Sym))) return "a damaged symbol table";
        // A symbol table's `sh_link` is the index of the section that holds its names.
        const auto& strings = sections[table.sh_link];
        std::vector<ElfW(Sym)> symbols(table.sh_size / sizeof(ElfW(Sym)));
        std::vector<char> text(strings.sh_size);
        if (!file.read(table.sh_offset, symbols.data(), symbols.size() * sizeof(ElfW(Sym))) ||
            !file.read(strings.sh_offset, text.data(), text.size()))
            return "a damaged symbol table";
        for (const auto& symbol : symbols) {
            // An undefined symbol is an import, not something this library provides. The low four
            // bits of `st_info` hold the symbol's type.
            if (symbol.st_shndx == SHN_UNDEF || (symbol.st_info & 0xF) != STT_OBJECT) continue;
            if (symbol.st_name >= text.size()) continue;
            const char* symbolName = text.data() + symbol.st_name;
            const std::size_t room = text.size() - symbol.st_name;
            // `room` stops the scan at the end of the string table even if the last name has no
            // terminator. Comparing lengths first rules out names that merely begin with `name`.
            if (strnlen(symbolName, room) != name.size() || std::memcmp(symbolName, name.data(), name.size()) != 0)
                continue;
            if (symbol.st_size < head.size() || symbol.st_shndx >= sections.size())
                return "a damaged module descriptor";
            const auto& holder = sections[symbol.st_shndx];
            // A section without bytes in the file has nothing to read. The subtraction wraps when
            // the section is smaller than `head`, and the last test catches that case.
            if (holder.sh_type == SHT_NOBITS || symbol.st_value < holder.sh_addr ||
                symbol.st_value - holder.sh_addr > holder.sh_size - head.size() || holder.sh_size < head.size())
                return "a damaged module descriptor";
            // Turns the symbol's address into a file offset: with the section at address 0x4000
            // and offset 0x3000, a symbol at 0x4020 is read from 0x3020. These are the stored
            // bytes, so pointers among them have not been relocated.
            if (!file.read(holder.sh_offset + (symbol.st_value - holder.sh_addr), head.data(), head.size()))
                return "a damaged module descriptor";
            return {};
        }
    }
    return "no module descriptor";
}

}  // namespace win16::detail
