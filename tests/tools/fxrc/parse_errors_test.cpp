// Bad sources: every fault names the file and line and says what is wrong.
#include <gtest/gtest.h>

#include <functional>

#include "tests/tools/fxrc/test_support.h"
#include "tools/fxrc/cursor.h"
#include "tools/fxrc/def_parser.h"
#include "tools/fxrc/error.h"
#include "tools/fxrc/faces.h"
#include "tools/fxrc/panel_compiler.h"
#include "tools/fxrc/rc_parser.h"
#include "tools/fxrc/resources.h"
#include "tools/fxrc/symbols.h"

namespace {

// Feeds small sources, mostly string literals, to the fxrc parsers and compilers and checks either
// the values that come out or the Error that is thrown. The error tests are tables of ErrorCase
// rows handed to expectErrors with a lambda that runs one parser under a fixed file name, so the
// expected prefixes can spell that name out. Line numbers in the prefixes count from 1 and include
// the shared head strings put before a row's own text: a line added to such a head shifts the
// number in every row built on it.
struct ErrorCase {
    const char* what;
    std::string source;
    std::string expected;  // the message starts with this ("file:line: ")
    // Looked for in the whole message, prefix included and case-sensitive, so choose a word that
    // the file name does not already supply. It must not be null, since std::string::find reads it
    // as a C string.
    const char* mentions;  // and contains this
};

// `compile` reports only by throwing; what the parser returns is dropped. Only fxrc::Error is
// caught, so an exception of another type leaves the loop and the rows after it do not run.
void expectErrors(const std::vector<ErrorCase>& cases, const std::function<void(const std::string&)>& compile)
{
    for (const ErrorCase& c : cases) {
        // The checks below stand on the same lines for every row, so only this trace tells which
        // row failed. It ends with the iteration.
        SCOPED_TRACE(c.what);
        try {
            compile(c.source);
            // Reached only when `compile` returned normally. The failure is not fatal, so the
            // remaining rows are still tried.
            ADD_FAILURE() << "no error";
        } catch (const fxrc::Error& e) {
            const std::string m = e.what();
            // rfind with position 0 can match only at the very start, so it gives 0 for a message
            // that begins with the prefix and npos for one that holds it further on.
            EXPECT_EQ(m.rfind(c.expected, 0), 0u) << m;
            EXPECT_NE(m.find(c.mentions), std::string::npos) << m;
        }
    }
}

const std::string kDefHead = "LIBRARY FX\nDESCRIPTION 'Tessaly Effect'\nEXETYPE WINDOWS 3.10\n";

}  // namespace

// Reads the real definition from the source tree, so a change to its exports, heap size or
// description has to be repeated here.
TEST(ModuleDefinition, ReadsThresholdsDefinition)
{
    const auto p = fxrc_test::sourceDir() / "effects/threshold/threshold.def";
    const fxrc::ModuleDefinition d = fxrc::parseModuleDefinition(fxrc_test::slurp(p), "threshold.def");
    EXPECT_EQ(d.moduleName, "FX");
    EXPECT_EQ(d.description, "Tessaly Effect");
    // The major version is in the high byte and the minor in the low one: 3.10 gives 0x03 and
    // 0x0A.
    EXPECT_EQ(d.expectedWinVersion, 0x030A);
    EXPECT_EQ(d.dataFlags, 1);
    EXPECT_EQ(d.heapSize, 2048);
    // Fatal on purpose: the loop below indexes `exports` by the length of `want` and would read
    // past the end of a shorter list.
    ASSERT_EQ(d.exports.size(), 5u);
    // Name, symbol and ordinal, in the order the file writes them. The symbol equals the name
    // except for DLGPROC, which is bound to DlgProc.
    const std::vector<std::tuple<std::string, std::string, int>> want = {{"WEP", "WEP", 1},
                                                                         {"_FXSTART", "_FXSTART", 401},
                                                                         {"_FXPROCESS", "_FXPROCESS", 402},
                                                                         {"_FXEND", "_FXEND", 403},
                                                                         {"DLGPROC", "DlgProc", 404}};
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(d.exports[i].name, std::get<0>(want[i]));
        EXPECT_EQ(d.exports[i].symbol, std::get<1>(want[i]));
        EXPECT_EQ(d.exports[i].ordinal, std::get<2>(want[i]));
    }
    // `resident` starts out false, so a true value can only have been set by the parser.
    EXPECT_TRUE(d.exports[0].resident);
}

// Covers a lower-case keyword, a ';' comment, a missing DESCRIPTION, an export on the same line as
// EXPORTS and the option NODATA. Any of these being refused would throw and fail the test.
TEST(ModuleDefinition, AcceptsTheClassicVariants)
{
    const auto d = fxrc::parseModuleDefinition(
        "library FX ; comment\nDATA PRELOAD MOVEABLE MULTIPLE\nCODE PRELOAD MOVEABLE DISCARDABLE\n"
        "EXETYPE WINDOWS 3.1\nSTACKSIZE 5120\nEXPORTS WEP @1\n  A=b_c @7 NODATA\n",
        "x.def");
    // MULTIPLE gives 2, which differs from the field's default of 1 and so shows that the DATA
    // line was read.
    EXPECT_EQ(d.dataFlags, 2);
    // "3.1" means the same as "3.10"; taking the minor part as a plain 1 would give 0x0301.
    EXPECT_EQ(d.expectedWinVersion, 0x030A);
    EXPECT_EQ(d.stackSize, 5120);
    ASSERT_EQ(d.exports.size(), 2u);
    EXPECT_EQ(d.exports[1].symbol, "b_c");
}

// HEAPSIZE 70000 is over 65535, the most the 16-bit field holds. Of two clashing exports or
// statements the later line is blamed. An export line without EXPORTS before it is taken for a
// statement, hence "unknown statement".
TEST(ModuleDefinition, Errors)
{
    expectErrors(
        {
            {"no library", "DESCRIPTION 'x'\n", "x.def: ", "LIBRARY"},
            {"unknown statement", kDefHead + "SEGMENT x\n", "x.def:4: ", "SEGMENT"},
            {"unquoted description", "LIBRARY FX\nDESCRIPTION Tessaly\n", "x.def:2: ", "quoted"},
            {"bad data", kDefHead + "DATA DOUBLE\n", "x.def:4: ", "DOUBLE"},
            {"two data kinds", kDefHead + "DATA SINGLE MULTIPLE\n", "x.def:4: ", "more than one"},
            {"bad heap", kDefHead + "HEAPSIZE 70000\n", "x.def:4: ", "HEAPSIZE"},
            {"bad version", "LIBRARY FX\nDESCRIPTION 'x'\nEXETYPE WINDOWS three\n", "x.def:3: ", "version"},
            {"no ordinal", kDefHead + "EXPORTS\n  WEP\n", "x.def:5: ", "ordinal"},
            {"zero ordinal", kDefHead + "EXPORTS\n  WEP @0\n", "x.def:5: ", "ordinal"},
            {"same ordinal", kDefHead + "EXPORTS\n  WEP @1\n  _FXSTART @1\n", "x.def:6: ", "already"},
            {"same name", kDefHead + "EXPORTS\n  WEP @1\n  WEP @2\n", "x.def:6: ", "twice"},
            {"bad symbol", kDefHead + "EXPORTS\n  DLGPROC= @404\n", "x.def:5: ", "symbol"},
            {"export option", kDefHead + "EXPORTS\n  WEP @1 PRIVATE\n", "x.def:5: ", "PRIVATE"},
            {"statement twice", kDefHead + "HEAPSIZE 1\nHEAPSIZE 2\n", "x.def:5: ", "twice"},
            {"exports outside", kDefHead + "WEP @1\n", "x.def:4: ", "unknown statement"},
        },
        [](const std::string& s) { fxrc::parseModuleDefinition(s, "x.def"); });
}

TEST(ResourceScript, ReadsThresholdsScript)
{
    const auto dir = fxrc_test::sourceDir() / "effects/threshold";
    const auto script = fxrc::parseResourceScript(fxrc_test::slurp(dir / "threshold.rc"), "threshold.rc", dir);
    const auto& entries = script.entries;
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].kind, fxrc::ResourceKind::Template);
    EXPECT_EQ(entries[0].id, 101);
    EXPECT_EQ(entries[0].flags, 0x1030);
    EXPECT_EQ(entries[2].kind, fxrc::ResourceKind::Cursor);
    EXPECT_EQ(entries[2].id, 30000);
    EXPECT_EQ(entries[2].flags, 0x1050);
    // Paths compare by their text, so this also checks that the script's folder is put in front of
    // the written name and that the ".." parts stay unresolved.
    EXPECT_EQ(entries[2].file, dir / "../../resources/help_cursor.txt");
    EXPECT_EQ(entries[4].id, 11601);  // IDC_LOCK, from the ids header
    // The table keeps the headers' other names too, not just the resource ids. A missing name
    // makes at() throw, which fails the test.
    EXPECT_EQ(script.symbols.at("THRESHOLD_PERCENT_MAX"), 100);
    ASSERT_EQ(script.headers.size(), 2u);
    EXPECT_EQ(script.headers[1], dir / "threshold_ids.h");
}

TEST(SymbolHeader, ReadsDefinesAndRefusesEverythingElse)
{
    fxrc::Symbols symbols;
    fxrc::readSymbolHeader("// ids\n#pragma once\n\n#define ID_A 7  // seven\n  #define ID_B -0x10\n#define ID_A 7\n",
                           "a.h", symbols);
    EXPECT_EQ(symbols, (fxrc::Symbols{{"ID_A", 7}, {"ID_B", -16}}));
    EXPECT_EQ(fxrc::numberOrSymbol("ID_B", symbols), -16);
    EXPECT_EQ(fxrc::numberOrSymbol("12", symbols), 12);
    // An unknown name is an empty result here, not an Error.
    EXPECT_EQ(fxrc::numberOrSymbol("ID_C", symbols), std::nullopt);

    expectErrors(
        {
            {"enum", "enum { ID_A = 1 };\n", "x.h:1: ", "#define NAME NUMBER"},
            {"expression", "#define ID_A (1 + 2)\n", "x.h:1: ", "#define NAME NUMBER"},
            {"not a number", "\n#define ID_A ID_B\n", "x.h:2: ", "whole number"},
            {"bad name", "#define 1A 2\n", "x.h:1: ", "bad name"},
            {"no value", "#define ID_A\n", "x.h:1: ", "#define NAME NUMBER"},
            {"redefined", "#define ID_A 1\n#define ID_A 2\n", "x.h:2: ", "another value"},
        },
        [](const std::string& s) {
            // A new table for each row: several rows define ID_A, and a value left by one could
            // clash with the next.
            fxrc::Symbols fresh;
            fxrc::readSymbolHeader(s, "x.h", fresh);
        });
}

TEST(SymbolHeader, NamesWorkInTheScriptAndThePanel)
{
    const fxrc::Symbols symbols{{"ID_SLIDER", 206}, {"LOW", 1}, {"HIGH", 100}};
    const std::string named = "panel layout=1 text-class=-6 style=0x00,S id=0 \"\"\n"
                              "  control slider layout=13 text-class=-6 style=0x01 id=ID_SLIDER \"\" "
                              "data=0,LOW,HIGH,1,10,10\n";
    const std::string numbered = "panel layout=1 text-class=-6 style=0x00,S id=0 \"\"\n"
                                 "  control slider layout=13 text-class=-6 style=0x01 id=206 \"\" "
                                 "data=0,1,100,1,10,10\n";
    // Comparing two compilations shows that names and numbers give the same bytes without spelling
    // those bytes out.
    EXPECT_EQ(fxrc::compilePanel(named, "p.panel", symbols), fxrc::compilePanel(numbered, "p.panel"));
    expectErrors({{"unknown name", named, "p.panel:2: ", "unknown name 'ID_SLIDER'"}},
                 [](const std::string& s) { fxrc::compilePanel(s, "p.panel"); });
    expectErrors({{"unknown id", "ID_X RCDATA \"a\"\n", "x.rc:1: ", "ID_X"},
                  {"missing header", "#include \"no-such.h\"\n", "x.rc:1: ", "no-such.h"},
                  {"include without file", "#include\n", "x.rc:1: ", "#include"}},
                 [](const std::string& s) { fxrc::parseResourceScript(s, "x.rc", "."); });
}

TEST(ResourceScript, Errors)
{
    expectErrors(
        {
            {"too short", "101 TEMPLATE\n", "x.rc:1: ", "expected"},
            {"bad id", "# c\nabc TEMPLATE \"a\"\n", "x.rc:2: ", "abc"},
            {"id 0", "0 RCDATA \"a\"\n", "x.rc:1: ", "id"},
            {"unknown type", "1 ICON MOVEABLE \"a\"\n", "x.rc:1: ", "ICON"},
            {"unknown flag", "1 RCDATA SHARED \"a\"\n", "x.rc:1: ", "SHARED"},
            {"unquoted file", "1 RCDATA MOVEABLE a.txt\n", "x.rc:1: ", "quoted"},
            {"open quote", "1 RCDATA \"a.txt\n", "x.rc:1: ", "unterminated"},
            {"duplicate", "1 RCDATA \"a\"\n\n1 RCDATA \"b\"\n", "x.rc:3: ", "line 1"},
        },
        [](const std::string& s) { fxrc::parseResourceScript(s, "x.rc", "."); });
}

TEST(ResourceScript, AMissingSourceNamesTheScriptLine)
{
    const auto script = fxrc::parseResourceScript("\n7 RCDATA \"no-such-file.txt\"\n", "x.rc", fxrc_test::fixtures());
    expectErrors({{"missing file", "", "x.rc:2: no-such-file.txt: cannot open", "no-such-file"}},
                 [&](const std::string&) { fxrc::compileResources(script, "x.rc"); });
}

// A device, a FIFO or a folder named as a source is refused, not read.
TEST(ResourceScript, ASourceThatIsNoFileIsRefused)
{
    // /dev/zero never ends and /dev/null reads as empty, so neither could be told from a regular
    // file by a failing read.
    for (const char* name : {"/dev/zero", "/dev/null", "/"}) {
        SCOPED_TRACE(name);
        const auto script = fxrc::parseResourceScript(std::string("7 RCDATA \"") + name + "\"\n", "x.rc", ".");
        expectErrors({{name, "", "x.rc:1: ", "not a file"}},
                     [&](const std::string&) { fxrc::compileResources(script, "x.rc"); });
    }
}

TEST(PanelSource, Errors)
{
    const std::string panel = "panel layout=1 text-class=-6 style=0x00,S id=0 \"\"\n";
    // Used alone it is indented with no parent, yet the error expected is the missing panel, so
    // that check comes before the one on indentation. Placed under `panel` it shows that a control
    // takes no children.
    const std::string button = "  control push-button layout=2 text-class=-6 style=0x00,G,T id=30000 \"Help\"\n";
    const std::string frame = "  group frame layout=3 text-class=-6 style=0x15 id=0 \"\"\n";
    // Several rows sit just outside a limit: layout 0 and 25, id 65536 for a 16-bit id, colour 256
    // for a byte, five data words where six are needed.
    expectErrors(
        {
            {"empty", "# nothing\n", "p.panel: ", "no panel"},
            {"not a panel first", button, "p.panel:1: ", "first item must be the panel"},
            {"unknown class", panel + "  control knob layout=2 text-class=-6 style=0 id=1 \"\"\n",
             "p.panel:2: ", "knob"},
            {"unknown item", panel + "  widget none layout=4 text-class=-6 style=0 id=0 \"\"\n",
             "p.panel:2: ", "widget"},
            {"layout 0", panel + "  control none layout=0 text-class=-6 style=0 id=0 \"\"\n", "p.panel:2: ", "layout"},
            {"layout 25", panel + "  control none layout=25 text-class=-6 style=0 id=0 \"\"\n",
             "p.panel:2: ", "layout"},
            {"odd indent", panel + "   control none layout=4 text-class=-6 style=0 id=0 \"\"\n",
             "p.panel:2: ", "two spaces"},
            {"tab indent", panel + "\tcontrol none layout=4 text-class=-6 style=0 id=0 \"\"\n", "p.panel:2: ", "tabs"},
            {"too deep", panel + "    control none layout=4 text-class=-6 style=0 id=0 \"\"\n",
             "p.panel:2: ", "indentation"},
            {"under a control", panel + button + "    control none layout=4 text-class=-6 style=0 id=0 \"\"\n",
             "p.panel:3: ", "indentation"},
            {"after the panel", panel + "control none layout=4 text-class=-6 style=0 id=0 \"\"\n",
             "p.panel:2: ", "closed"},
            {"another root panel", panel + "panel layout=1 text-class=-6 style=0x00,S id=0 \"\"\n",
             "p.panel:2: ", "only the first"},
            {"second panel", panel + "  panel layout=1 text-class=-6 style=0x00,S id=0 \"\"\n",
             "p.panel:2: ", "only the first"},
            {"data on a button",
             panel + "  control push-button layout=2 text-class=-6 style=0 id=1 \"\" data=0,0,1,1,1,1\n",
             "p.panel:2: ", "data="},
            {"bitmap on a slider", panel + "  control slider layout=13 text-class=-6 style=1 id=1 \"\" bitmap=5\n",
             "p.panel:2: ", "bitmap="},
            {"no bitmap", panel + "  control picture-button layout=9 text-class=0 style=6 id=5 \"\"\n",
             "p.panel:2: ", "missing bitmap="},
            {"five words", panel + "  control slider layout=13 text-class=-6 style=1 id=1 \"\" data=0,0,1,1,1\n",
             "p.panel:2: ", "6 numbers"},
            {"colour range",
             panel + "  control colour-swatch layout=22 text-class=-6 style=0,B id=1 \"\" colour=256,0,0\n",
             "p.panel:2: ", "colour"},
            {"data layout without data", panel + "  control none layout=9 text-class=0 style=0 id=0 \"\"\n",
             "p.panel:2: ", "layout 9"},
            {"group layout on a control", panel + "  control none layout=5 text-class=-6 style=0 id=0 \"\"\n",
             "p.panel:2: ", "groups only"},
            {"style letter", panel + "  control none layout=4 text-class=-6 style=0x00,X id=0 \"\"\n",
             "p.panel:2: ", "'X'"},
            {"missing field", panel + "  control none layout=4 style=0 id=0 \"\"\n", "p.panel:2: ", "text-class"},
            {"colour on a spacer", panel + "  control none layout=4 text-class=-6 style=0 id=0 colour=1,2,3 \"\"\n",
             "p.panel:2: ", "does not belong"},
            {"unknown field", panel + "  control none layout=4 text-class=-6 style=0 id=0 size=3 \"\"\n",
             "p.panel:2: ", "unknown field"},
            {"no text", panel + frame + "    control none layout=4 text-class=-6 style=0 id=0\n",
             "p.panel:3: ", "text"},
            {"open text", panel + "  control text layout=7 text-class=-6 style=0 id=1 \"abc\n",
             "p.panel:2: ", "unterminated"},
            {"id range", panel + "  control none layout=4 text-class=-6 style=0 id=65536 \"\"\n", "p.panel:2: ", "id"},
            {"unknown layout name", panel + "  control none layout=spacers text-class=-6 style=0 id=0 \"\"\n",
             "p.panel:2: ", "unknown layout 'spacers'"},
            {"unknown text class", panel + "  control none layout=spacer text-class=big style=0 id=0 \"\"\n",
             "p.panel:2: ", "unknown text-class 'big'"},
            {"unknown class style", panel + "  control none layout=spacer text-class=default style=round,T id=0 \"\"\n",
             "p.panel:2: ", "unknown style 'round'"},
            {"named layout for the panel", panel + "  control none layout=panel text-class=default style=plain id=0 \"\"\n",
             "p.panel:2: ", "layout 1 is for the panel"},
        },
        [](const std::string& s) { fxrc::compilePanel(s, "p.panel"); });
}

TEST(ArtSources, Errors)
{
    const std::string blank(16, '.');
    // Joins `n` copies of a row, each with its line break, so that a table entry can place one bad
    // row at a known line.
    auto rows = [&](int n, const std::string& row) {
        std::string s;
        for (int i = 0; i < n; ++i) s += row + "\n";
        return s;
    };
    expectErrors(
        {
            {"short row", rows(3, blank) + "...............\n" + rows(12, blank), "f.face:4: ", "16 characters"},
            {"unknown pixel", rows(5, blank) + "......x.........\n" + rows(10, blank), "f.face:6: ", "'x'"},
            {"too few rows", rows(15, blank), "f.face: ", "15 rows"},
            {"glyph on the border", "#...............\n" + rows(15, blank), "f.face:1: ", "border"},
            {"glyph on the bevel", rows(14, blank) + ".....#..........\n" + rows(1, blank), "f.face:15: ", "border"},
            {"single ring not black", "single\n" + rows(16, std::string(16, 's')), "f.face:2: ", "black border"},
        },
        [](const std::string& s) { fxrc::compileFace(s, "f.face"); });
    const std::string row32(32, '.');
    auto cursorRows = [&](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += row32 + "\n";
        return s;
    };
    expectErrors(
        {
            {"no hot spot", cursorRows(32), "c.txt: ", "hotspot"},
            {"hot spot outside", "hotspot 3 32\n" + cursorRows(32), "c.txt:1: ", "0 to 31"},
            {"two hot spots", "hotspot 3 28\nhotspot 1 1\n" + cursorRows(32), "c.txt:2: ", "once"},
            {"bad pixel", "hotspot 3 28\n" + cursorRows(2) + std::string(31, '.') + "x\n" + cursorRows(29),
             "c.txt:4: ", "'x'"},
        },
        [](const std::string& s) { fxrc::compileCursor(s, "c.txt", 1); });
}

TEST(RcData, TextWithoutTrailingLineBreaksThenNul)
{
    // All the line breaks at the end go, here "\r\n\n", and a single NUL takes their place; an
    // empty text is just that NUL.
    EXPECT_EQ(fxrc::compileText("abc\r\n\n", "t.txt"), (fxrc::Bytes{'a', 'b', 'c', 0}));
    EXPECT_EQ(fxrc::compileText("", "t.txt"), (fxrc::Bytes{0}));
    // The length 3 is needed: built from the literal alone, the view would stop at the NUL and
    // hold only "a".
    EXPECT_THROW(fxrc::compileText(std::string_view("a\0b", 3), "t.txt"), fxrc::Error);
}
