/*
 * Reads a resource script line by line into a list of entries, and loads the symbol headers it
 * includes on the way. Each line is first tried as an include, and only then split into words as a
 * resource. Symbols gather in the script being built, so an include must stand above the lines
 * that use its names. The first error throws and ends the parse, so no partial script is returned.
 */
#include "tools/fxrc/rc_parser.h"

#include <map>
#include <optional>

#include "tools/fxrc/error.h"
#include "tools/fxrc/source_text.h"

namespace fxrc {

namespace {

// The quoted file of an `#include "file"` line, or nothing for other lines.
std::optional<std::string> includedFile(std::string_view line, const std::string& fileName, int number)
{
    // Throws every time, which is why the code after a failed check can use the optional without
    // testing again.
    auto fail = [&](const std::string& message) { throw Error(at(fileName, number, message)); };
    line = trim(line);
    constexpr std::string_view kInclude = "#include";
    // This has to run before '#' is treated as a comment, or includes would vanish silently. A
    // line such as `# include` does not match and stays a comment.
    if (line.substr(0, kInclude.size()) != kInclude) return std::nullopt;
    // No comment character applies here, so a trailing `# note` counts as extra words and is
    // refused.
    const auto words = splitWords(line.substr(kInclude.size()), '\0');
    if (!words || words->size() != 1) fail("expected: #include \"file\"");
    auto file = unquote(words->front());
    if (!file || file->empty()) fail("expected: #include \"file\"");
    return file;
}

}  // namespace

ResourceScript parseResourceScript(std::string_view text, const std::string& fileName,
                                   const std::filesystem::path& baseDir)
{
    static const std::map<std::string, ResourceKind, std::less<>> kinds = {{"TEMPLATE", ResourceKind::Template},
                                                                           {"RCDATA", ResourceKind::RcData},
                                                                           {"BITMAP", ResourceKind::Bitmap},
                                                                           {"CURSOR", ResourceKind::Cursor}};
    static const std::map<std::string, std::uint16_t, std::less<>> flagBits = {
        {"MOVEABLE", 0x0010}, {"PURE", 0x0020}, {"PRELOAD", 0x0040}, {"DISCARDABLE", 0x1000}};

    ResourceScript script;
    std::vector<ResourceEntry>& entries = script.entries;
    for (const SourceLine& line : splitLines(text)) {
        auto fail = [&](const std::string& message) { throw Error(at(fileName, line.number, message)); };
        if (const auto header = includedFile(line.text, fileName, line.number)) {
            const std::filesystem::path path = baseDir / *header;
            const std::string shown = path.string();
            // Header names are resolved against baseDir, like resource files, and all headers add
            // to one symbol table.
            readSymbolHeader(readFile(path, at(fileName, line.number, *header)), shown, script.symbols);
            script.headers.push_back(path);
            continue;
        }
        const auto words = splitWords(line.text, '#');
        if (!words) fail("unterminated quoted file name");
        if (words->empty()) continue;
        if (words->size() < 3) fail("expected: ID TYPE FLAGS... \"file\"");

        ResourceEntry e;
        e.line = line.number;
        const auto id = numberOrSymbol((*words)[0], script.symbols);
        // Zero is refused as well as anything over 65535, so the narrowing below loses nothing.
        if (!id || *id < 1 || *id > 0xFFFF) fail("bad resource id '" + (*words)[0] + "'");
        e.id = static_cast<std::uint16_t>(*id);

        // Type and flag words match in either case.
        const auto kind = kinds.find(upper((*words)[1]));
        if (kind == kinds.end()) fail("unknown resource type '" + (*words)[1] + "'");
        e.kind = kind->second;

        // Stops short of the last word, which is the file. With three words there are no flags and
        // the value stays 0; MOVEABLE PURE gives 0x0010 | 0x0020 = 0x0030. Repeating a flag
        // changes nothing.
        for (std::size_t i = 2; i + 1 < words->size(); ++i) {
            const auto bit = flagBits.find(upper((*words)[i]));
            if (bit == flagBits.end()) fail("unknown memory flag '" + (*words)[i] + "'");
            e.flags |= bit->second;
        }
        const auto file = unquote(words->back());
        if (!file || file->empty()) fail("the last word must be the quoted source file");
        e.fileAsWritten = *file;
        e.file = baseDir / *file;

        // An id has to be unique only within its type, so a BITMAP and a TEMPLATE may share one.
        // Ids are compared as numbers, which also catches a name and a literal with the same
        // value.
        for (const ResourceEntry& other : entries) {
            if (other.kind == e.kind && other.id == e.id)
                fail((*words)[1] + " " + std::to_string(e.id) + " already defined on line " +
                     std::to_string(other.line));
        }
        entries.push_back(std::move(e));
    }
    return script;
}

}  // namespace fxrc
