// The panel template parser on arbitrary bytes, and the layout of whatever
// it accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "host/tslrun/panel_layout.h"
#include "host/tslrun/panel_template.h"

// Parses the input and, if it is accepted, checks its item tree before laying it out at 400 by
// 300; a broken rule aborts, which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto parsed = tsl::parsePanelTemplate(std::span(data, size));
    if (!parsed) return 0;
    if (parsed->items.empty() || parsed->streamLength > size) std::abort();
    // Children are indices into items; 0 is refused, so the first item is nobody's child.
    for (const auto& item : parsed->items)
        for (int child : item.children)
            if (child <= 0 || static_cast<std::size_t>(child) >= parsed->items.size()) std::abort();
    const auto rects = tsl::layoutPanel(*parsed, 400, 300);
    if (rects.size() != parsed->items.size()) std::abort();
    return 0;
}
