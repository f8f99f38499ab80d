// Reads an ELF shared library's dynamic symbol table as data, so that a
// file can be recognised as a plug-in before any of its code runs (opening a
// library runs its constructors).
#pragma once

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace win16::detail {

// "" when the file's dynamic symbol table defines the data symbol `name` of
// at least head.size() bytes, whose initial bytes are then copied into
// `head`; otherwise why not, in words.
std::string findExportedObject(const std::filesystem::path& path, std::string_view name, std::span<std::byte> head);

}  // namespace win16::detail
