// fxrc's readers of its text sources. The first byte picks the reader, the
// rest is its text: a module definition, an ids header, a panel template
// (after an ids header and a line "%%", whose names it may use), a resource
// script (compiled too, against a folder holding one file of each kind), a
// face or a cursor. An Error is a refusal; anything else escaping is a fault.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "tools/fxrc/cursor.h"
#include "tools/fxrc/def_parser.h"
#include "tools/fxrc/error.h"
#include "tools/fxrc/faces.h"
#include "tools/fxrc/panel_compiler.h"
#include "tools/fxrc/rc_parser.h"
#include "tools/fxrc/resources.h"
#include "tools/fxrc/symbols.h"

namespace {

namespace fs = std::filesystem;

// The files a fuzzed resource script may name.
fs::path sourceFolder()
{
    static const fs::path folder = [] {
        const fs::path dir = fs::temp_directory_path() / ("fxrc-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        auto put = [&](const char* name, const std::string& text) { std::ofstream(dir / name) << text; };
        put("ids.h", "#define ID_PANEL 101\n#define ID_SLIDER 700\n#define ID_MAX 100\n");
        put("a.panel", "panel layout=1 text-class=-6 style=0x00,S id=0 \"\"\n"
                       "  control slider layout=13 text-class=-6 style=0x01,G,T id=ID_SLIDER \"\" "
                       "data=0,1,ID_MAX,1,10,10\n");
        put("help.txt", "Help text\n");
        std::string face;
        for (int row = 0; row < 16; ++row) face += std::string(8, '#') + std::string(8, '.') + "\n";
        put("a.face", face);
        std::string cursor = "hotspot 0 0\n";
        for (int row = 0; row < 32; ++row) cursor += std::string(16, 'o') + std::string(16, '.') + "\n";
        put("cursor.txt", cursor);
        return dir;
    }();
    return folder;
}

void read(std::uint8_t kind, std::string_view text)
{
    switch (kind % 6) {
    case 0: fxrc::parseModuleDefinition(text, "fuzz.def"); break;
    case 1: {
        fxrc::Symbols symbols;
        fxrc::readSymbolHeader(text, "fuzz_ids.h", symbols);
        break;
    }
    case 2: {
        fxrc::Symbols symbols;
        const auto split = text.find("\n%%\n");
        if (split != std::string_view::npos) {
            fxrc::readSymbolHeader(text.substr(0, split), "fuzz_ids.h", symbols);
            text.remove_prefix(split + 4);
        }
        fxrc::compilePanel(text, "fuzz.panel", symbols);
        break;
    }
    case 3: {
        const auto script = fxrc::parseResourceScript(text, "fuzz.rc", sourceFolder());
        fxrc::compileResources(script, "fuzz.rc");
        break;
    }
    case 4: fxrc::compileFace(text, "fuzz.face"); break;
    case 5: fxrc::compileCursor(text, "fuzz_cursor.txt", 1); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    try {
        read(data[0], std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    } catch (const fxrc::Error&) {
    }
    return 0;
}
