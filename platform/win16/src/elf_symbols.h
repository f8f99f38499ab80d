// Reads an ELF shared library of this machine as data (its sections, dynamic
// symbols and relocations), so that a file can be recognised and checked as
// a plug-in before any of its code runs (opening a library runs its
// constructors). Every read is bounded by the file's bytes.
#pragma once

#include <elf.h>
#include <link.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace win16::detail {

class ElfImage {
public:
    // "" when `file` is an ELF shared object of this machine with a section
    // table and a dynamic symbol table; otherwise why not, in words.
    std::string open(std::span<const std::byte> file);

    // A defined symbol of the dynamic symbol table, by name and type
    // (STT_OBJECT, STT_FUNC).
    const ElfW(Sym) * symbol(std::string_view name, unsigned type) const;

    // The file's bytes at [address, address + size) of the loaded image, when
    // they lie inside one allocated section that has bytes in the file.
    std::optional<std::span<const std::byte>> bytesAt(std::uint64_t address, std::uint64_t size) const;
    // A NUL-terminated text at `address`, ending inside its section.
    std::optional<std::string> textAt(std::uint64_t address) const;
    // The pointer stored at `address` as the loader relocates it, as an
    // address of the image: 0 for a null pointer; nullopt when it is not one
    // the loader would make point into the module.
    std::optional<std::uint64_t> pointerAt(std::uint64_t address) const;

private:
    struct Relocation {
        std::uint64_t offset;
        std::uint64_t value;  // the relocated value; 0 when it is not inside the module
        bool inModule;
    };

    std::span<const std::byte> file_;
    std::vector<ElfW(Shdr)> sections_;
    std::vector<ElfW(Sym)> symbols_;
    std::vector<char> names_;
    std::vector<Relocation> relocations_;  // sorted by offset
};

}  // namespace win16::detail
