#include "tools/fxrc/descriptor_writer.h"

#include <fmt/format.h>

namespace fxrc {
namespace {

// A C++ string literal of `s` (printable ASCII passes, the rest escaped).
std::string literal(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\')
            out += fmt::format("\\{}", static_cast<char>(c));
        else if (c >= 0x20 && c < 0x7F && c != '?')
            out += static_cast<char>(c);
        else
            out += fmt::format("\\{:03o}", c);
    }
    return out + "\"";
}

}  // namespace

std::string writeDescriptor(const ModuleDefinition& def, const std::vector<Resource>& resources,
                            const std::string& generatedFrom)
{
    std::string out;
    out += fmt::format("// The module descriptor of {}, made by fxrc from {}. Do not edit.\n", def.moduleName,
                       generatedFrom);
    out += "#include \"platform/win16/module_descriptor.h\"\n\nnamespace {\n\n";

    for (std::size_t r = 0; r < resources.size(); ++r) {
        const Bytes& b = resources[r].bytes;
        out += fmt::format("// type {}, id {}\nconst BYTE kResource{}[{}] = {{", resources[r].type, resources[r].id, r,
                           b.size());
        for (std::size_t i = 0; i < b.size(); ++i) {
            out += (i % 16 == 0) ? "\n    " : " ";
            out += fmt::format("0x{:02X},", b[i]);
        }
        out += "\n};\n\n";
    }

    if (!def.exports.empty()) {
        out += "const WIN16EXPORT kExports[] = {\n";
        // The symbol only where it differs from the name (DLGPROC=DlgProc); null means the name.
        for (const ModuleExport& e : def.exports)
            out += fmt::format("    {{{}, {}, {}}},\n", e.ordinal, literal(e.name),
                               e.symbol == e.name ? "nullptr" : literal(e.symbol));
        out += "};\n\n";
    }
    if (!resources.empty()) {
        out += "const WIN16RESOURCE kResources[] = {\n";
        for (std::size_t r = 0; r < resources.size(); ++r) {
            const Resource& res = resources[r];
            out += fmt::format("    {{{}, {}, 0x{:04X}, {}, kResource{}}},\n", res.type, res.id, res.flags,
                               res.bytes.size(), r);
        }
        out += "};\n\n";
    }
    out += "}  // namespace\n\n";

    out +=
        "extern \"C\" __attribute__((visibility(\"default\"))) const WIN16MODULEDESCRIPTOR Win16ModuleDescriptor = {\n";
    out += "    WIN16_DESCRIPTOR_MAGIC,\n    WIN16_DESCRIPTOR_VERSION,\n";
    out += fmt::format("    {},\n    {},\n", literal(def.moduleName), literal(def.description));
    out += fmt::format("    0x{:04X},\n    {},\n    {},\n    {},\n", def.expectedWinVersion, def.dataFlags,
                       def.heapSize, def.stackSize);
    out += fmt::format("    {},\n", literal(kLibraryEntry));
    out += fmt::format("    {},\n    {},\n", def.exports.size(), def.exports.empty() ? "nullptr" : "kExports");
    out += fmt::format("    {},\n    {},\n", resources.size(), resources.empty() ? "nullptr" : "kResources");
    out += "};\n";
    return out;
}

}  // namespace fxrc
