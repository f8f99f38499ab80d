/*
 * Compiles each script entry from its source file into stored resources, in script order. The
 * entry's kind picks the compiler, and one local helper pads and appends every result. A cursor
 * entry yields two resources, any other kind one. The list of sources starts with the headers and
 * grows with each file read.
 */
#include "tools/fxrc/resources.h"

#include "tools/fxrc/cursor.h"
#include "tools/fxrc/error.h"
#include "tools/fxrc/faces.h"
#include "tools/fxrc/panel_compiler.h"
#include "tools/fxrc/source_text.h"

namespace fxrc {

// "Hi" with a line break becomes 48 69 00, and an empty file a single NUL. Breaks inside the text
// are kept as they are.
Bytes compileText(std::string_view text, const std::string& fileName)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos) throw Error(at(fileName, 0, "the text holds a NUL byte"));
    Bytes out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

CompiledResources compileResources(const ResourceScript& script, const std::string& scriptName)
{
    CompiledResources out;
    out.sources = script.headers;
    std::uint16_t nextCursorImage = 1;
    for (const ResourceEntry& e : script.entries) {
        const std::string source = e.file.string();
        const std::string text = readFile(e.file, at(scriptName, e.line, e.fileAsWritten));
        out.sources.push_back(e.file);
        auto add = [&](std::uint16_t type, std::uint16_t id, Bytes bytes) {
            padTo16(bytes);
            out.resources.push_back({type, id, e.flags, std::move(bytes)});
        };
        switch (e.kind) {
        case ResourceKind::Template: add(TYPE_TEMPLATE, e.id, compilePanel(text, source, script.symbols)); break;
        case ResourceKind::RcData: add(TYPE_RCDATA, e.id, compileText(text, source)); break;
        case ResourceKind::Bitmap: add(TYPE_BITMAP, e.id, compileFace(text, source)); break;
        case ResourceKind::Cursor: {
            // Each cursor source gives one image, numbered from 1 in script order.
            const std::uint16_t image = nextCursorImage++;
            const CursorResources cursor = compileCursor(text, source, image);
            // The image takes its counter number and the group takes the script's id; both carry
            // the entry's flags.
            add(TYPE_CURSOR, image, cursor.image);
            add(TYPE_GROUP_CURSOR, e.id, cursor.group);
            break;
        }
        }
    }
    return out;
}

}  // namespace fxrc
