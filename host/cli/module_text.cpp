/*
 * Lays out a module's identity, exports and resources as aligned text. moduleText() builds the
 * whole string and leaves printing to its caller, using the two helpers above it for the type and
 * flags columns of each resource.
 */
#include "host/cli/module_text.h"

#include <fmt/format.h>

#include "platform/win16/module_descriptor.h"

namespace fx::cli {

std::string resourceTypeName(WORD type)
{
    switch (type) {
    case 1: return "cursor";
    case 2: return "bitmap";
    case 10: return "rcdata";
    case 12: return "group cursor";
    case 256: return "panel template";
    // A type without a name here still shows its number: 5 gives "type 5".
    default: return fmt::format("type {}", type);
    }
}

std::string memoryFlagsText(WORD flags)
{
    std::string text = fmt::format("0x{:04X}", flags);
    constexpr std::pair<WORD, const char*> kNames[] = {
        {RES_MOVEABLE, "MOVEABLE"}, {RES_PURE, "PURE"}, {RES_PRELOAD, "PRELOAD"}, {RES_DISCARDABLE, "DISCARDABLE"}};
    // Names follow the hex value in table order, one for each bit set. A bit without a name shows
    // only in the hex value.
    for (auto [bit, name] : kNames)
        if (flags & bit) text += fmt::format(" {}", name);
    return text;
}

std::string moduleText(const win16::ModuleInfo& info)
{
    auto dataText = [](WORD flags) {
        // Values other than the two named ones print as NONE.
        switch (flags) {
        case MODULE_DATA_SINGLE: return "SINGLE";
        case MODULE_DATA_MULTIPLE: return "MULTIPLE";
        default: return "NONE";
        }
    };
    std::string out;
    auto line = [&out](const std::string& s) { out += s + "\n"; };
    line(fmt::format("file         {}", info.fileName));
    line(fmt::format("module       {}", info.moduleName));
    line(fmt::format("description  {}", info.description));
    // The high byte is the major version and the low byte the minor, padded to two digits: 0x030A
    // prints as 3.10 and 0x0300 as 3.00.
    line(fmt::format("windows      {}.{:02}", info.expectedWinVersion >> 8, info.expectedWinVersion & 0xFF));
    line(fmt::format("data         {}", dataText(info.dataFlags)));
    line(fmt::format("heap         {}", info.heapSize));
    line("exports");
    for (const auto& e : info.exports) line(fmt::format("  @{:<5} {}", e.ordinal, e.name));
    line("resources");
    // The heading uses the same column widths as the rows below, so change both together.
    line(fmt::format("  {:<16} {:>6} {:>6}  {}", "type", "id", "size", "flags"));
    for (const auto& r : info.resources)
        line(fmt::format("  {:<16} {:>6} {:>6}  {}", resourceTypeName(r.type), r.id, r.bytes.size(),
                         memoryFlagsText(r.flags)));
    return out;
}

}  // namespace fx::cli
