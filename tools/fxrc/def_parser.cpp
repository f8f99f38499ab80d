/*
 * Reads a module definition line by line into one ModuleDefinition and throws at the first fault.
 * Each line is cut into tokens, and its first word decides whether it is a statement or, after
 * EXPORTS, one more export. Keywords are compared in upper case, while names and symbols keep
 * their spelling. The module name is checked at the end, since LIBRARY may stand on any line.
 */
#include "tools/fxrc/def_parser.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "tools/fxrc/error.h"
#include "tools/fxrc/source_text.h"

namespace fxrc {
namespace {

// Also lists statements that parse() refuses, such as IMPORTS and STUB. They have to be known
// here, or after EXPORTS they would be taken for export names instead of being reported as not
// supported.
const std::set<std::string, std::less<>> kStatements = {"LIBRARY",  "NAME",     "DESCRIPTION", "EXETYPE", "DATA",
                                                        "CODE",     "HEAPSIZE", "STACKSIZE",   "EXPORTS", "IMPORTS",
                                                        "SEGMENTS", "STUB",     "PROTMODE"};

// Segment attributes that CODE and DATA may carry; they mean nothing here.
const std::set<std::string, std::less<>> kSegmentAttributes = {
    "MOVEABLE", "MOVABLE",   "FIXED",    "DISCARDABLE", "PRELOAD",     "LOADONCALL",  "PURE",       "IMPURE",
    "SHARED",   "NONSHARED", "READONLY", "READWRITE",   "EXECUTEONLY", "EXECUTEREAD", "CONFORMING", "NONCONFORMING"};

// Letters, digits and '_', with no digit in front; empty text is refused. The casts matter because
// the character tests are undefined for negative char values.
bool isIdentifier(std::string_view s)
{
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s.front()))) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Tokens of a .def line: words, '=' and '@' stand alone; ';' starts a comment.
std::vector<std::string> tokens(std::string_view line)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ';') break;
        if (c == ' ' || c == '\t') {
            ++i;
            continue;
        }
        if (c == '=' || c == '@') {
            out.emplace_back(1, c);
            ++i;
            continue;
        }
        if (c == '\'' || c == '"') {
            const std::size_t end = line.find(c, i + 1);
            if (end == std::string_view::npos) {
                out.emplace_back(line.substr(i));  // unterminated; the caller reports it
                break;
            }
            // The quotes stay on the token, so the caller can tell quoted text from a bare word.
            // Inside them ';', '=' and '@' are ordinary characters.
            out.emplace_back(line.substr(i, end - i + 1));
            i = end + 1;
            continue;
        }
        std::size_t j = i;
        // '=' and '@' end a word without a space: "A=b_c @7" gives A, =, b_c, @, 7.
        while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '=' && line[j] != '@' &&
               line[j] != ';')
            ++j;
        out.emplace_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

// Holds the state of one pass over one file: the current line for messages, the statements seen,
// and the definition as it grows. An object serves one parse, because nothing is reset.
class Parser {
public:
    explicit Parser(const std::string& file) : file_(file) {}

    ModuleDefinition parse(std::string_view text)
    {
        bool inExports = false;
        for (const SourceLine& line : splitLines(text)) {
            line_ = line.number;
            std::vector<std::string> words = tokens(line.text);
            if (words.empty()) continue;
            const std::string keyword = upper(words.front());
            // A first word that is no statement is an export if the list is open. Any statement
            // closes the list again, so exports cannot go on after, say, a HEAPSIZE line.
            if (kStatements.count(keyword) == 0) {
                if (!inExports) fail("unknown statement '" + words.front() + "'");
                exportLine(words, 0);
                continue;
            }
            inExports = false;
            // Stored in upper case, so "heapsize" after "HEAPSIZE" is a repeat. This applies to
            // EXPORTS too: there can be one list.
            if (!seen_.insert(keyword).second) fail(keyword + " given twice");
            if (keyword == "LIBRARY" || keyword == "NAME") {
                if (keyword == "NAME") fail("NAME declares an application; a plug-in is a LIBRARY");
                if (words.size() < 2 || !isIdentifier(words[1])) fail("LIBRARY needs a module name");
                def_.moduleName = words[1];
                // LIBRARY FX INITINSTANCE / INITGLOBAL: the entry is called once either way.
                for (std::size_t i = 2; i < words.size(); ++i) {
                    const std::string w = upper(words[i]);
                    if (w != "INITINSTANCE" && w != "INITGLOBAL") fail("unknown LIBRARY option '" + words[i] + "'");
                }
            } else if (keyword == "DESCRIPTION") {
                if (words.size() != 2) fail("DESCRIPTION needs one quoted text");
                const std::string& q = words[1];
                // The length test catches a lone quote mark, which is its own first and last
                // character and would otherwise pass as quoted.
                if (q.size() < 2 || (q.front() != '\'' && q.front() != '"') || q.back() != q.front())
                    fail("DESCRIPTION text must be quoted");
                def_.description = q.substr(1, q.size() - 2);
            } else if (keyword == "EXETYPE") {
                exeType(words);
            } else if (keyword == "DATA") {
                data(words);
            } else if (keyword == "CODE") {
                for (std::size_t i = 1; i < words.size(); ++i)
                    if (kSegmentAttributes.count(upper(words[i])) == 0)
                        fail("unknown CODE attribute '" + words[i] + "'");
            } else if (keyword == "HEAPSIZE") {
                def_.heapSize = size(words);
            } else if (keyword == "STACKSIZE") {
                def_.stackSize = size(words);
            } else if (keyword == "EXPORTS") {
                inExports = true;
                // The first export may share the line with EXPORTS, so its name is then word 1.
                if (words.size() > 1) exportLine(words, 1);
            } else {
                fail(keyword + " is not supported");
            }
        }
        line_ = 0;
        if (def_.moduleName.empty()) fail("no LIBRARY statement");
        return def_;
    }

private:
    // Declared as not returning, so callers can go on after a failed check as if it held; data()
    // relies on this for `kind`.
    [[noreturn]] void fail(const std::string& message) const { throw Error(at(file_, line_, message)); }

    void exeType(const std::vector<std::string>& words)
    {
        if (words.size() < 2 || upper(words[1]) != "WINDOWS") fail("EXETYPE must be WINDOWS");
        if (words.size() == 2) return;
        if (words.size() != 3) fail("EXETYPE WINDOWS takes one version");
        // "3.10" and "3.1" both mean 3.10, as in the linker's own reading.
        const std::string& v = words[2];
        const std::size_t dot = v.find('.');
        // Without a dot, substr takes the whole text as the major number and the minor stays 0.
        const auto major = parseInteger(v.substr(0, dot));
        std::optional<std::int64_t> minor = 0;
        if (dot != std::string::npos) {
            std::string m = v.substr(dot + 1);
            if (m.size() == 1) m += '0';
            // More than two digits, or none after the dot, leave the minor empty and so end in the
            // error below.
            minor = m.size() == 2 ? parseInteger(m) : std::nullopt;
        }
        // The major must fit the high byte; two digits keep the minor within the low one.
        if (!major || !minor || *major < 1 || *major > 255 || *minor < 0 || *minor > 99)
            fail("bad Windows version '" + v + "'");
        def_.expectedWinVersion = static_cast<std::uint16_t>((*major << 8) | *minor);
    }

    void data(const std::vector<std::string>& words)
    {
        bool kindGiven = false;
        for (std::size_t i = 1; i < words.size(); ++i) {
            const std::string w = upper(words[i]);
            std::uint16_t kind;
            if (w == "NONE")
                kind = 0;
            else if (w == "SINGLE")
                kind = 1;
            else if (w == "MULTIPLE")
                kind = 2;
            else if (kSegmentAttributes.count(w))
                continue;
            else
                fail("unknown DATA attribute '" + words[i] + "'");
            // Fails on a repeat of the same kind as well, so "SINGLE SINGLE" is refused.
            if (kindGiven) fail("DATA names more than one of NONE, SINGLE, MULTIPLE");
            kindGiven = true;
            def_.dataFlags = kind;
        }
    }

    std::uint16_t size(const std::vector<std::string>& words)
    {
        if (words.size() != 2) fail(upper(words[0]) + " needs one number");
        const auto n = parseInteger(words[1]);
        // The bound is what makes the narrowing to 16 bits below lossless; 65535 is the largest
        // size taken.
        if (!n || *n < 0 || *n > 0xFFFF) fail("bad " + upper(words[0]) + " '" + words[1] + "'");
        return static_cast<std::uint16_t>(*n);
    }

    // NAME [=symbol] @ordinal [RESIDENTNAME] [NODATA]
    void exportLine(const std::vector<std::string>& words, std::size_t i)
    {
        // `i` is the index of the name, 0 on a line of its own or 1 after EXPORTS, and the word
        // must exist. From there it moves forward one token at a time, checked against the end
        // before each read.
        ModuleExport e;
        e.line = line_;
        if (!isIdentifier(words[i])) fail("bad export name '" + words[i] + "'");
        // The symbol starts as the name and is replaced if '=' follows.
        e.name = e.symbol = words[i++];
        if (i < words.size() && words[i] == "=") {
            if (++i >= words.size() || !isIdentifier(words[i])) fail("'=' needs a C symbol after it");
            e.symbol = words[i++];
        }
        if (i >= words.size() || words[i] != "@") fail("export " + e.name + " has no ordinal (@n)");
        if (++i >= words.size()) fail("'@' needs an ordinal after it");
        const auto ordinal = parseInteger(words[i]);
        // Digits alone are allowed, so a sign or a hex prefix is refused even where parseInteger
        // would take it. The range leaves out 0.
        if (!ordinal || *ordinal < 1 || *ordinal > 0xFFFF ||
            words[i].find_first_not_of("0123456789") != std::string::npos)
            fail("bad ordinal '" + words[i] + "'");
        e.ordinal = static_cast<std::uint16_t>(*ordinal);
        for (++i; i < words.size(); ++i) {
            const std::string w = upper(words[i]);
            if (w == "RESIDENTNAME")
                e.resident = true;
            else if (w != "NODATA")
                fail("unknown export option '" + words[i] + "'");
        }
        // Compared before the new export is stored, so it does not meet itself. Names clash
        // regardless of case, so "Wep" after "WEP" is a repeat. Two exports may share a symbol.
        for (const ModuleExport& other : def_.exports) {
            if (other.ordinal == e.ordinal)
                fail("ordinal " + std::to_string(e.ordinal) + " already given to " + other.name);
            if (upper(other.name) == upper(e.name)) fail("export " + e.name + " given twice");
        }
        def_.exports.push_back(std::move(e));
    }

    // A reference, so the name passed in must outlive the parser.
    const std::string& file_;
    int line_ = 0;
    ModuleDefinition def_;
    std::set<std::string> seen_;
};

}  // namespace

ModuleDefinition parseModuleDefinition(std::string_view text, const std::string& fileName)
{
    // A new parser for each call, so no statements or exports carry over between files.
    return Parser(fileName).parse(text);
}

}  // namespace fxrc
