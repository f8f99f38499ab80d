// A plug-in file read as data: the module descriptor, its export table and
// its resources, each pointer followed as the loader would relocate it and
// each read bounded by the section it lands in.
#include <cstddef>
#include <cstring>
#include <set>

#include "platform/win16/module_descriptor.h"
#include "platform/win16/src/elf_symbols.h"
#include "platform/win16/src/module_file.h"
#include "platform/win16/src/world.h"

namespace win16::detail {
namespace {

// Copies the value out with memcpy because a record taken from file bytes need not be aligned for
// T. Nothing is bounds-checked here: the caller must pass a span that covers offset plus the size
// of T.
template <typename T>
T fieldAt(std::span<const std::byte> record, std::size_t offset)
{
    T value{};
    std::memcpy(&value, record.data() + offset, sizeof value);
    return value;
}

// A text that a descriptor points to; null reads as "" and sets `present`.
std::optional<std::string> pointedText(const ElfImage& elf, std::uint64_t at, bool* present = nullptr)
{
    // Three outcomes stay apart here: an unreadable pointer or text gives nullopt, a null pointer
    // gives "", and a good one gives its text. When the pointer itself cannot be read, `present`
    // keeps the value the caller gave it.
    const auto pointer = elf.pointerAt(at);
    if (!pointer) return std::nullopt;
    if (present != nullptr) *present = *pointer != 0;
    if (*pointer == 0) return std::string();
    return elf.textAt(*pointer);
}

// The empty name counts as undefined, so an export with neither a name nor a symbol is refused as
// missing.
bool definedFunction(const ElfImage& elf, const std::string& name)
{
    return !name.empty() && elf.symbol(name, STT_FUNC) != nullptr;
}

// Returns "" on success, otherwise the reason. Each accepted entry adds one element to
// info.exports and one to exportSymbols, so the same index names the same export in both;
// LoadLibrary relies on that pairing.
std::string readExports(const ElfImage& elf, std::uint64_t table, WORD count, ModuleImage& image)
{
    if (count == 0) return {};
    // The product is formed in 64 bits, so even 65535 entries cannot wrap it to a small size that
    // would pass the bounds check.
    const auto bytes = elf.bytesAt(table, std::uint64_t{count} * sizeof(WIN16EXPORT));
    if (!bytes) return "the export table lies outside the file";
    std::set<WORD> ordinals;
    for (WORD i = 0; i < count; ++i) {
        const auto entry = bytes->subspan(std::size_t{i} * sizeof(WIN16EXPORT), sizeof(WIN16EXPORT));
        // `entry` views the bytes and serves for plain numbers; `at` is the same record's address
        // in the module, which pointerAt needs to resolve the pointer fields.
        const std::uint64_t at = table + std::uint64_t{i} * sizeof(WIN16EXPORT);
        const auto ordinal = fieldAt<WORD>(entry, offsetof(WIN16EXPORT, wOrdinal));
        bool hasSymbol = false;
        const auto name = pointedText(elf, at + offsetof(WIN16EXPORT, lpszName));
        const auto given = pointedText(elf, at + offsetof(WIN16EXPORT, lpszSymbol), &hasSymbol);
        if (!name || !given) return "export " + std::to_string(i) + " names a text outside the file";
        // Without a symbol of its own, an export is looked up under its public name. A symbol
        // pointer that leads to an empty text does not fall back: it fails the next check.
        const std::string symbol = hasSymbol ? *given : *name;
        if (!definedFunction(elf, symbol))
            return "export \"" + *name + "\" (ordinal " + std::to_string(ordinal) + ") is missing" +
                   (symbol == *name ? "" : " (symbol \"" + symbol + "\")");
        // With ordinals 1, 2, 2 the third insert reports that 2 is already present and the module
        // is refused. Zero is turned away before it reaches the set.
        if (ordinal == 0 || !ordinals.insert(ordinal).second)
            return "bad or repeated export ordinal " + std::to_string(ordinal);
        image.info.exports.push_back({ordinal, *name});
        image.exportSymbols.push_back(symbol);
    }
    return {};
}

// Works like readExports, but also copies each resource's bytes into the image, so the result does
// not depend on the file buffer staying alive.
std::string readResources(const ElfImage& elf, std::uint64_t table, WORD count, std::uint64_t fileSize,
                          ModuleImage& image)
{
    if (count == 0) return {};
    const auto bytes = elf.bytesAt(table, std::uint64_t{count} * sizeof(WIN16RESOURCE));
    if (!bytes) return "the resource table lies outside the file";
    std::set<std::pair<WORD, WORD>> seen;
    // Room for every element is made first, so the emplace_back below never moves them while
    // info.resources holds spans into them.
    image.resourceBytes.reserve(count);
    // Resources sharing bytes could otherwise make a small file's copies huge.
    std::uint64_t total = 0;
    for (WORD i = 0; i < count; ++i) {
        const auto entry = bytes->subspan(std::size_t{i} * sizeof(WIN16RESOURCE), sizeof(WIN16RESOURCE));
        const auto type = fieldAt<WORD>(entry, offsetof(WIN16RESOURCE, wType));
        const auto id = fieldAt<WORD>(entry, offsetof(WIN16RESOURCE, wId));
        const auto flags = fieldAt<WORD>(entry, offsetof(WIN16RESOURCE, wFlags));
        const auto size = fieldAt<DWORD>(entry, offsetof(WIN16RESOURCE, cbSize));
        const std::string which = "resource type " + std::to_string(type) + " id " + std::to_string(id);
        // The pointer is resolved for an empty resource too, so an unreadable one is refused
        // whatever the size; a null one is accepted only with size 0.
        const auto pointer =
            elf.pointerAt(table + std::uint64_t{i} * sizeof(WIN16RESOURCE) + offsetof(WIN16RESOURCE, lpBytes));
        if (!pointer) return which + " points outside the module";
        if (size != 0 && *pointer == 0) return "resource without bytes";
        std::span<const std::byte> stored;
        if (size != 0) {
            const auto found = elf.bytesAt(*pointer, size);
            if (!found) return which + " (" + std::to_string(size) + " bytes) lies outside the file";
            stored = *found;
            // Counted before the copy is made. In a file of 1000 bytes, three resources sharing
            // the same 400 bytes reach 400, 800 and then 1200, and the third is refused.
            total += size;
            if (total > fileSize) return "the resources claim more bytes than the file holds";
        }
        // The key is the pair, so one id may occur under several types. FindResource returns the
        // first match, so a second equal pair could never be found.
        if (!seen.emplace(type, id).second) return which + " appears twice";
        const auto* first = reinterpret_cast<const BYTE*>(stored.data());
        image.resourceBytes.emplace_back(first, first + stored.size());
        image.info.resources.push_back({type, id, flags, std::span<const BYTE>(image.resourceBytes.back())});
    }
    return {};
}

}  // namespace

// The checks run from the outside in, and the first one that fails decides the fault: ELF file,
// descriptor, module name, Windows version, tables, library entry. A refusal leaves `image` empty
// and the reason in `why`; success leaves `why` empty.
ModuleFault readModuleFile(std::span<const std::byte> file, ModuleImage& image, std::string& why)
{
    image = ModuleImage();
    // Resetting the image again drops whatever was filled in before the failure, such as the first
    // exports of a table whose last entry is bad.
    auto refuse = [&](ModuleFault fault, std::string reason) {
        why = std::move(reason);
        image = ModuleImage();
        return fault;
    };
    ElfImage elf;
    if (std::string reason = elf.open(file); !reason.empty()) return refuse(ModuleFault::NotAModule, reason);

    const auto* symbol = elf.symbol(WIN16_DESCRIPTOR_SYMBOL, STT_OBJECT);
    if (symbol == nullptr) return refuse(ModuleFault::NotAModule, "no module descriptor (" WIN16_DESCRIPTOR_SYMBOL ")");
    // Magic and version first: a descriptor of another version may differ in size.
    constexpr std::size_t kIdentity = offsetof(WIN16MODULEDESCRIPTOR, wVersion) + sizeof(WORD);
    // Both sizes count: the symbol must claim enough bytes, and the file must really hold them at
    // that address.
    const auto identity = symbol->st_size < kIdentity ? std::nullopt : elf.bytesAt(symbol->st_value, kIdentity);
    if (!identity) return refuse(ModuleFault::NotAModule, "a damaged module descriptor");
    if (fieldAt<DWORD>(*identity, offsetof(WIN16MODULEDESCRIPTOR, dwMagic)) != WIN16_DESCRIPTOR_MAGIC)
        return refuse(ModuleFault::NotAModule, "bad module descriptor magic");
    if (const auto version = fieldAt<WORD>(*identity, offsetof(WIN16MODULEDESCRIPTOR, wVersion));
        version != WIN16_DESCRIPTOR_VERSION)
        return refuse(ModuleFault::NotAModule, "module descriptor version " + std::to_string(version) + ", expected " +
                                                   std::to_string(WIN16_DESCRIPTOR_VERSION));
    const std::uint64_t at = symbol->st_value;
    // Only now that the version matches is the full structure's size required. A symbol larger
    // than the structure is accepted.
    const auto d =
        symbol->st_size < sizeof(WIN16MODULEDESCRIPTOR) ? std::nullopt : elf.bytesAt(at, sizeof(WIN16MODULEDESCRIPTOR));
    if (!d) return refuse(ModuleFault::NotAModule, "a damaged module descriptor");

    const auto name = pointedText(elf, at + offsetof(WIN16MODULEDESCRIPTOR, lpszModuleName));
    const auto description = pointedText(elf, at + offsetof(WIN16MODULEDESCRIPTOR, lpszDescription));
    bool hasEntry = false;
    const auto entry = pointedText(elf, at + offsetof(WIN16MODULEDESCRIPTOR, lpszEntryName), &hasEntry);
    // Null texts pass this test as "". A missing description is therefore allowed, while a missing
    // name fails the comparison that follows.
    if (!name || !description || !entry)
        return refuse(ModuleFault::NotAModule, "the module descriptor names a text outside the file");
    if (foldCase(*name) != "fx") return refuse(ModuleFault::WrongModule, "module name \"" + *name + "\" is not FX");

    ModuleInfo& info = image.info;
    info.moduleName = *name;
    info.description = *description;
    info.expectedWinVersion = fieldAt<WORD>(*d, offsetof(WIN16MODULEDESCRIPTOR, wExpectedWinVersion));
    info.dataFlags = fieldAt<WORD>(*d, offsetof(WIN16MODULEDESCRIPTOR, wDataFlags));
    info.heapSize = fieldAt<WORD>(*d, offsetof(WIN16MODULEDESCRIPTOR, wHeapSize));
    // 0x030A itself is accepted and 0x030B is not. This comes before the tables are read, so a
    // module for a later version is reported as such even if its tables are bad as well.
    if (info.expectedWinVersion > 0x030A) return refuse(ModuleFault::LaterWindows, "needs a later Windows version");

    const auto exportCount = fieldAt<WORD>(*d, offsetof(WIN16MODULEDESCRIPTOR, cExports));
    const auto exports = elf.pointerAt(at + offsetof(WIN16MODULEDESCRIPTOR, lpExports));
    // A null table is fine when the count is 0, but a pointer that cannot be read is refused even
    // then.
    if (!exports || (exportCount != 0 && *exports == 0))
        return refuse(ModuleFault::WrongModule, "export table missing");
    const auto resourceCount = fieldAt<WORD>(*d, offsetof(WIN16MODULEDESCRIPTOR, cResources));
    const auto resources = elf.pointerAt(at + offsetof(WIN16MODULEDESCRIPTOR, lpResources));
    if (!resources || (resourceCount != 0 && *resources == 0))
        return refuse(ModuleFault::WrongModule, "resource table missing");

    if (std::string reason = readExports(elf, *exports, exportCount, image); !reason.empty())
        return refuse(ModuleFault::WrongModule, reason);
    if (std::string reason = readResources(elf, *resources, resourceCount, file.size(), image); !reason.empty())
        return refuse(ModuleFault::WrongModule, reason);
    // hasEntry separates a null pointer, meaning no library entry, from a pointer to an empty
    // text, which is refused. An empty entryName in the result thus means that there is nothing to
    // call.
    if (hasEntry) {
        if (!definedFunction(elf, *entry))
            return refuse(ModuleFault::WrongModule, "library entry \"" + *entry + "\" is missing");
        image.entryName = *entry;
    }
    // Callers such as readModuleImage treat an empty text as success, so an old message must not
    // survive.
    why.clear();
    return ModuleFault::None;
}

}  // namespace win16::detail

namespace win16 {

// The kind of fault is dropped here; callers get only the reason, empty when the file was
// accepted.
std::string readModuleImage(std::span<const std::byte> file, ModuleImage& image)
{
    std::string why;
    detail::readModuleFile(file, image, why);
    return why;
}

}  // namespace win16
