/*
 * Parses a 64-bit ELF shared library purely as bytes and answers questions about it by symbol name
 * and by image address. A successful open comes first: it checks the header, copies the section
 * headers, dynamic symbols and names, and collects the relocations. A symbol's value is an image
 * address, which bytesAt and textAt map to file bytes through the sections, while pointerAt
 * follows a stored pointer to the next address. The image holds a span of the file, not a copy, so
 * the caller's bytes must outlive it.
 */
#include "platform/win16/src/elf_symbols.h"

#include <algorithm>
#include <cstring>

namespace win16::detail {
namespace {

// The relocations that make a pointer of a library point into itself.
#if defined(__x86_64__)
constexpr unsigned kMachine = EM_X86_64;
// A relative relocation carries its target in the addend alone; the other two also name a symbol,
// whose value open adds.
constexpr unsigned kRelative = R_X86_64_RELATIVE;
constexpr unsigned kAbsolute = R_X86_64_64;
constexpr unsigned kGlobalData = R_X86_64_GLOB_DAT;
#elif defined(__aarch64__)
constexpr unsigned kMachine = EM_AARCH64;
constexpr unsigned kRelative = R_AARCH64_RELATIVE;
constexpr unsigned kAbsolute = R_AARCH64_ABS64;
constexpr unsigned kGlobalData = R_AARCH64_GLOB_DAT;
#else
#error "libwin16 reads ELF files of x86-64 and AArch64 only"
#endif
static_assert(sizeof(void*) == 8, "plug-ins are 64-bit ELF files");

template <typename T>
bool readAt(std::span<const std::byte> file, std::uint64_t offset, T& out)
{
    // Comparing against the room left, not offset + sizeof(T), keeps a huge offset from wrapping
    // past the check.
    if (offset > file.size() || sizeof(T) > file.size() - offset) return false;
    std::memcpy(&out, file.data() + offset, sizeof(T));
    return true;
}

// `count` entries of T at `offset`, when they lie inside the file.
template <typename T>
bool readArray(std::span<const std::byte> file, std::uint64_t offset, std::uint64_t count, std::vector<T>& out)
{
    // Dividing the room avoids overflow in count * sizeof(T). With 100 bytes, offset 40 and
    // 24-byte entries, 60 / 24 gives 2, so a count of 3 is refused before anything is allocated.
    if (offset > file.size() || count > (file.size() - offset) / sizeof(T)) return false;
    out.resize(static_cast<std::size_t>(count));
    if (count != 0) std::memcpy(out.data(), file.data() + offset, static_cast<std::size_t>(count) * sizeof(T));
    return true;
}

bool insideFile(std::span<const std::byte> file, const ElfW(Shdr) & section)
{
    // A NOBITS section such as .bss occupies no file bytes, so its size may exceed the file.
    return section.sh_type == SHT_NOBITS ||
           (section.sh_offset <= file.size() && section.sh_size <= file.size() - section.sh_offset);
}

}  // namespace

std::string ElfImage::open(std::span<const std::byte> file)
{
    file_ = file;
    ElfW(Ehdr) header;
    if (!readAt(file, 0, header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return "not an ELF shared library";
    if (header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32))
        return "an ELF file of another word size";
    if (header.e_ident[EI_DATA] != ELFDATA2LSB || header.e_type != ET_DYN)
        return "an ELF file but not a shared library";
    if (header.e_machine != kMachine) return "an ELF file for another machine";
    if (header.e_shentsize != sizeof(ElfW(Shdr)) || header.e_shnum == 0) return "no section table";
    if (!readArray(file, header.e_shoff, header.e_shnum, sections_)) return "a damaged section table";

    const auto dynsym = std::ranges::find(sections_, static_cast<ElfW(Word)>(SHT_DYNSYM), &ElfW(Shdr)::sh_type);
    if (dynsym == sections_.end()) return "no dynamic symbol table";
    // sh_link is the index of the symbol names' string table, so it is bounded before it is used.
    if (dynsym->sh_link >= sections_.size() || dynsym->sh_entsize != sizeof(ElfW(Sym))) return "a damaged symbol table";
    const auto& strings = sections_[dynsym->sh_link];
    if (strings.sh_type != SHT_STRTAB ||
        !readArray(file, dynsym->sh_offset, dynsym->sh_size / sizeof(ElfW(Sym)), symbols_) ||
        !readArray(file, strings.sh_offset, strings.sh_size, names_))
        return "a damaged symbol table";

    for (const auto& section : sections_) {
        // bytesAt and textAt rely on this check when they take subspans without testing the file's
        // size again.
        if (!insideFile(file, section)) return "a section lies outside the file";
        if (section.sh_type != SHT_RELA) continue;
        std::vector<ElfW(Rela)> entries;
        if (section.sh_entsize != sizeof(ElfW(Rela)) ||
            !readArray(file, section.sh_offset, section.sh_size / sizeof(ElfW(Rela)), entries))
            return "a damaged relocation table";
        for (const auto& entry : entries) {
            const unsigned type = ELF64_R_TYPE(entry.r_info);
            const std::uint64_t index = ELF64_R_SYM(entry.r_info);
            const auto addend = static_cast<std::uint64_t>(entry.r_addend);
            // Kept even when the target is outside the module, so that pointerAt refuses the slot
            // instead of reading its zero bytes as a null pointer.
            Relocation r{entry.r_offset, 0, false};
            if (type == kRelative) {
                r = {entry.r_offset, addend, true};
            } else if ((type == kAbsolute || type == kGlobalData) && index < symbols_.size() &&
                       symbols_[index].st_shndx != SHN_UNDEF) {
                r = {entry.r_offset, symbols_[index].st_value + addend, true};
            }
            relocations_.push_back(r);
        }
    }
    // pointerAt finds relocations by binary search, which needs this order.
    std::ranges::sort(relocations_, {}, &Relocation::offset);
    return {};
}

const ElfW(Sym) * ElfImage::symbol(std::string_view name, unsigned type) const
{
    for (const auto& s : symbols_) {
        if (s.st_shndx == SHN_UNDEF || ELF64_ST_TYPE(s.st_info) != type || s.st_name >= names_.size()) continue;
        const char* text = names_.data() + s.st_name;
        const std::size_t room = names_.size() - s.st_name;
        // strnlen stops at the table's end if the last name has no NUL; equal lengths keep a
        // prefix from matching.
        if (strnlen(text, room) == name.size() && std::memcmp(text, name.data(), name.size()) == 0) return &s;
    }
    return nullptr;
}

std::optional<std::span<const std::byte>> ElfImage::bytesAt(std::uint64_t address, std::uint64_t size) const
{
    for (const auto& s : sections_) {
        // Sections that are not loaded usually have address 0 and could match a low address by
        // mistake.
        if ((s.sh_flags & SHF_ALLOC) == 0 || s.sh_type == SHT_NOBITS) continue;
        // Testing size first keeps the last subtraction from wrapping. In a section at 0x1000 of
        // size 0x20, 8 bytes at 0x1018 fit exactly; at 0x1019 they do not.
        if (address < s.sh_addr || size > s.sh_size || address - s.sh_addr > s.sh_size - size) continue;
        return file_.subspan(static_cast<std::size_t>(s.sh_offset + (address - s.sh_addr)),
                             static_cast<std::size_t>(size));
    }
    return std::nullopt;
}

std::optional<std::string> ElfImage::textAt(std::uint64_t address) const
{
    for (const auto& s : sections_) {
        if ((s.sh_flags & SHF_ALLOC) == 0 || s.sh_type == SHT_NOBITS) continue;
        if (address < s.sh_addr || address - s.sh_addr >= s.sh_size) continue;
        const auto rest = file_.subspan(static_cast<std::size_t>(s.sh_offset + (address - s.sh_addr)),
                                        static_cast<std::size_t>(s.sh_size - (address - s.sh_addr)));
        const auto nul = std::ranges::find(rest, std::byte{0});
        // Without a NUL inside the section the text is refused, not cut short.
        if (nul == rest.end()) return std::nullopt;
        return std::string(reinterpret_cast<const char*>(rest.data()), static_cast<std::size_t>(nul - rest.begin()));
    }
    return std::nullopt;
}

std::optional<std::uint64_t> ElfImage::pointerAt(std::uint64_t address) const
{
    const auto stored = bytesAt(address, sizeof(void*));
    if (!stored) return std::nullopt;
    // The first relocation at or after the address; only an exact match applies to this slot.
    const auto it = std::ranges::lower_bound(relocations_, address, {}, &Relocation::offset);
    if (it != relocations_.end() && it->offset == address) {
        if (!it->inModule) return std::nullopt;
        // The relocation's value wins over the stored bytes, since RELA entries keep the addend
        // themselves.
        return it->value;
    }
    // Without a relocation only a null pointer stays what it is.
    std::uint64_t raw = 0;
    std::memcpy(&raw, stored->data(), sizeof raw);
    if (raw != 0) return std::nullopt;
    return 0;
}

}  // namespace win16::detail
