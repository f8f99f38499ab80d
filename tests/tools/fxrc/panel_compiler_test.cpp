// The four templates compiled from their .panel sources, held against the
// template format: sizes, structure and, for Threshold, exact items.
#include <gtest/gtest.h>

#include "tests/tools/fxrc/test_support.h"
#include "tools/fxrc/bytes.h"
#include "tools/fxrc/panel_compiler.h"
#include "tools/fxrc/rc_parser.h"
#include "tools/fxrc/source_text.h"

using namespace fxrc_test;

namespace {

// Compiles four panel descriptions and checks the binary templates at two depths. A small walker
// cuts each byte stream into items by their kind and length; the structural test then follows
// nesting, flags and attached data over those items for all four templates. For one template,
// chosen items are also rebuilt by hand and compared byte for byte, which catches wrong values
// that the structural rules would let through. The last test looks at the compiler's layout table
// itself, so that layouts unused by the four panels are covered as well.
struct TemplateCase {
    const char* name;
    std::filesystem::path source;
    std::size_t itemBytes, storedBytes, items;  // items: the table rows (data items not counted)
};

// The second number is the first rounded up to a multiple of 16: 1029 becomes 1040 and 658 becomes
// 672, while 1264 already fits.
std::vector<TemplateCase> templates()
{
    return {{"threshold", sourceDir() / "effects/threshold/threshold.panel", 1264, 1264, 37},
            {"wave", sourceDir() / "effects/wave/wave.panel", 1029, 1040, 31},
            {"stucco", sourceDir() / "effects/stucco/stucco.panel", 1453, 1456, 43},
            {"wind", sourceDir() / "effects/wind/wind.panel", 658, 672, 20}};
}

// An effect's template names its ids from the headers that the resource
// script beside it (same stem) includes.
fxrc::Bytes compileFile(const std::filesystem::path& p)
{
    // Stays empty when no script lies beside the panel, so such a panel can use only names the
    // compiler resolves without it.
    fxrc::Symbols symbols;
    auto rc = p;
    rc.replace_extension(".rc");
    if (std::filesystem::exists(rc))
        symbols = fxrc::parseResourceScript(slurp(rc), rc.string(), rc.parent_path()).symbols;
    return fxrc::compilePanel(fxrc::readFile(p, p.string()), p.string(), symbols);
}

// Offsets count from the start of the template, and size includes the text's terminating zero or
// the data item's own four-byte head.
struct Item {
    std::size_t offset, size;
    unsigned kind;
};

// Splits the stream into items, checking lengths as it goes.
std::vector<Item> walk(const fxrc::Bytes& b)
{
    std::vector<Item> items;
    std::size_t at = 0;
    while (at < b.size()) {
        const unsigned kind = u16(b, at);
        // Two bytes is the size of a closing item, and also the step taken over an unknown kind,
        // which the structure test then rejects. As the size is never below 2, the walk ends on
        // malformed input too.
        std::size_t size = 2;
        if (kind == 1 || kind == 2 || kind == 3) {
            // Text starts after 38 fixed bytes, so an item with empty text takes 39. If the
            // terminator is missing, the computed size runs one byte past the stream and the
            // length check below fails.
            std::size_t end = at + 38;
            while (end < b.size() && b[end] != 0) ++end;
            size = end + 1 - at;
        } else if (kind == 6) {
            // The second word counts the bytes after the head: a count of 10 makes an item of 14
            // bytes.
            size = 4 + u16(b, at + 2);
        }
        EXPECT_LE(at + size, b.size());
        items.push_back({at, size, kind});
        at += size;
    }
    return items;
}

}  // namespace

TEST(PanelTemplates, SizesAndStructure)
{
    for (const TemplateCase& t : templates()) {
        SCOPED_TRACE(t.name);
        fxrc::Bytes b = compileFile(t.source);
        ASSERT_EQ(b.size(), t.itemBytes);
        fxrc::padTo16(b);
        EXPECT_EQ(b.size(), t.storedBytes);
        // The padding has to go before the walk, because its zeros would be read as further
        // closing items.
        b.resize(t.itemBytes);

        const std::vector<Item> items = walk(b);
        std::size_t rows = 0;
        // Counts the levels open at this point: the panel and each group add one, a closing item
        // takes one away, and a control changes nothing.
        int depth = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Item& it = items[i];
            SCOPED_TRACE("item at offset " + std::to_string(it.offset));
            ASSERT_TRUE(it.kind == 0 || it.kind == 1 || it.kind == 2 || it.kind == 3 || it.kind == 6);
            if (it.kind != 6) ++rows;
            if (it.kind == 0) {
                ASSERT_GT(depth, 0);
                --depth;
                // Reaching zero means that the panel itself was closed, so nothing may follow it.
                if (depth == 0) {
                    EXPECT_EQ(i + 1, items.size()) << "the panel closes last";
                }
                continue;
            }
            if (it.kind == 6) {
                ASSERT_GT(i, 0u);
                // A data item belongs to the item directly before it, whose flag byte must
                // announce it; two data items in a row fail the kind check.
                const Item& owner = items[i - 1];
                ASSERT_EQ(owner.kind, 3u) << "control data follows a control";
                EXPECT_TRUE(b[owner.offset + 9] & 0x20);
                const int cls = s16(b, owner.offset + 2);
                const unsigned n = u16(b, it.offset + 2);
                if (cls == -4) {
                    ASSERT_EQ(n, 10u);
                    EXPECT_EQ(u16(b, it.offset + 4), u16(b, owner.offset + 36)) << "bitmap id equals control id";
                    EXPECT_EQ(u16(b, it.offset + 6), 16u);
                    EXPECT_EQ(u16(b, it.offset + 8), 16u);
                } else if (cls == -25) {
                    EXPECT_EQ(n, 12u);
                } else if (cls == -22) {
                    ASSERT_EQ(n, 10u);
                    EXPECT_EQ(u16(b, it.offset + 4), 0xFFFFu);
                    EXPECT_EQ(u32(b, it.offset + 6), u32(b, it.offset + 10)) << "the colour twice";
                } else {
                    ADD_FAILURE() << "control data on class " << cls;
                }
                continue;
            }
            // Panel, group, control.
            EXPECT_EQ(it.kind == 1, i == 0) << "the panel comes first and only once";
            const std::uint8_t flags = b[it.offset + 9];
            EXPECT_TRUE(flags & 0x08);
            EXPECT_EQ((flags & 0x10) != 0, it.kind == 1);
            // Checked in both directions: a flag without data is as wrong as data without a flag,
            // since a reader would lose its place in the stream.
            const bool dataFollows = i + 1 < items.size() && items[i + 1].kind == 6;
            EXPECT_EQ((flags & 0x20) != 0, dataFollows);
            if (it.kind != 2) {
                EXPECT_EQ(b[it.offset + 6], 0) << "arrangement on a non-group";
            }
            EXPECT_EQ(u32(b, it.offset + 18), 0u);
            EXPECT_EQ(u32(b, it.offset + 26), 0u);
            const std::uint32_t style = u32(b, it.offset + 32);
            EXPECT_EQ(style & 0x50000000u, 0x50000000u) << "WS_CHILD | WS_VISIBLE";
            if (it.kind != 3) ++depth;
        }
        EXPECT_EQ(depth, 0);
        EXPECT_EQ(rows, t.items);
    }
}

// Items written here field by field from the template tables, without the
// compiler's layout table, and compared with what the compiler wrote.
namespace {

// Writes the fields in stream order: kind and class (4 bytes), six single bytes, ten words, text
// class, style and id, which makes 38 before the text. Callers must pass exactly six bytes and ten
// words, or the later fields shift. Negative values are stored as 16-bit two's complement, so -1
// becomes FF FF.
fxrc::Bytes expectedItem(unsigned kind, int cls, std::vector<std::uint8_t> bytes4to9, std::vector<int> words,
                         int textClass, std::uint32_t style, unsigned id, const std::string& text)
{
    fxrc::Bytes b;
    fxrc::put16(b, static_cast<std::uint16_t>(kind));
    fxrc::put16(b, static_cast<std::uint16_t>(cls));
    b.insert(b.end(), bytes4to9.begin(), bytes4to9.end());
    for (int w : words) fxrc::put16(b, static_cast<std::uint16_t>(w));
    fxrc::put16(b, static_cast<std::uint16_t>(textClass));
    fxrc::put32(b, style);
    fxrc::put16(b, static_cast<std::uint16_t>(id));
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    return b;
}

// Windows style bits: CV is WS_CHILD with WS_VISIBLE, S is WS_CLIPSIBLINGS, B is WS_BORDER, G is
// WS_GROUP and T is WS_TABSTOP.
constexpr std::uint32_t CV = 0x50000000u, S = 0x04000000u, B = 0x00800000u, G = 0x00020000u, T = 0x00010000u;

}  // namespace

TEST(PanelTemplates, ThresholdItemsByteForByte)
{
    const fxrc::Bytes b = compileFile(sourceDir() / "effects/threshold/threshold.panel");
    const std::vector<Item> items = walk(b);
    // Table row number -> stream item, data items skipped.
    std::vector<std::size_t> row(1, 0);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].kind != 6) row.push_back(i);
    ASSERT_EQ(row.size(), 38u);
    auto bytesOf = [&](std::size_t tableRow, bool withData) {
        const Item& it = items.at(row.at(tableRow));
        std::size_t size = it.size;
        // The data item is the next one in the stream, not the next table row, so 1 is added to
        // the stream index. Ask for it only where data follows.
        if (withData) size += items.at(row.at(tableRow) + 1).size;
        return fxrc::Bytes(b.begin() + static_cast<std::ptrdiff_t>(it.offset),
                           b.begin() + static_cast<std::ptrdiff_t>(it.offset + size));
    };

    EXPECT_EQ(bytesOf(1, false), expectedItem(1, -1, {0x04, 0x04, 0x00, 0x05, 0x00, 0x18},
                                              {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0}, -6, CV | S, 0, ""));
    EXPECT_EQ(bytesOf(2, false), expectedItem(3, -3, {0x04, 0x00, 0x00, 0x50, 0x01, 0x08},
                                              {1, 1, 0, 0, 0, 0, 0, 12, 0, 0}, -6, CV | G | T, 30000, "Threshold"));
    EXPECT_EQ(bytesOf(5, false), expectedItem(2, -2, {0x04, 0x00, 0x00, 0x55, 0x00, 0x08},
                                              {3, 3, 3, 3, 0, 0, 0, 0, 0, 0}, -6, CV | 0x12, 0xFFFF, "Breakpoint"));

    fxrc::Bytes cyan = expectedItem(3, -22, {0x00, 0x00, 0x00, 0x00, 0x05, 0x28}, {-1, -1, 0, 0, 0, 0, 6, 6, 0, 0}, -6,
                                    CV | B, 0xFFFF, "");
    // Kind 6, length 10, the id FFFF, then the same four colour bytes twice, low byte first
    // throughout.
    for (std::uint8_t v : {6, 0, 10, 0, 0xFF, 0xFF, 0, 255, 255, 0, 0, 255, 255, 0}) cyan.push_back(v);
    EXPECT_EQ(bytesOf(8, true), cyan);

    fxrc::Bytes slider = expectedItem(3, -25, {0x04, 0x00, 0x00, 0x50, 0x01, 0x28}, {3, 3, 0, 0, 0, 0, 0, 8, 0, 0}, -6,
                                      CV | 0x01 | G | T, 11303, "");
    // Kind 6 and length 12, followed by the six words that the length covers.
    for (int w : {6, 12, 0, 0, 100, 1, 20, 10}) fxrc::put16(slider, static_cast<std::uint16_t>(w));
    EXPECT_EQ(bytesOf(18, true), slider);

    EXPECT_EQ(bytesOf(19, false), expectedItem(3, -19, {0x01, 0x00, 0x00, 0x40, 0x01, 0x08},
                                               {3, -1, 0, 0, 0, 0, 0, 8, 0, 0}, -5, CV | 0x01, 11302, "100%"));
    EXPECT_EQ(bytesOf(30, false),
              expectedItem(2, 0, {0x01, 0x00, 0x01, 0x55, 0x00, 0x08}, {3, 3, 0, 0, 0, 0, 0, 0, 0, 0}, -6, CV, 0, ""));

    fxrc::Bytes lock = expectedItem(3, -4, {0x00, 0x01, 0x00, 0x00, 0x00, 0x28}, {-1, -1, 0, 0, 0, 0, 0, 0, 0, 0}, 0,
                                    CV | 0x06 | T, 11601, "");
    // The control's id 11601 is repeated as the bitmap id, followed by the 16 by 16 size and two
    // zero words: five words for a length of 10.
    for (int w : {6, 10, 11601, 16, 16, 0, 0}) fxrc::put16(lock, static_cast<std::uint16_t>(w));
    EXPECT_EQ(bytesOf(31, true), lock);

    EXPECT_EQ(bytesOf(35, false), expectedItem(3, 0, {0x00, 0x00, 0x00, 0x00, 0x0F, 0x08},
                                               {-1, -1, 0, 0, 0, 0, 1, 1, 0, 0}, -6, CV, 0, ""));
    EXPECT_EQ(items.back().kind, 0u);
}

TEST(PanelTemplates, StuccoClosesThreeLevelsBeforeThePanel)
{
    const fxrc::Bytes b = compileFile(sourceDir() / "effects/stucco/stucco.panel");
    const std::vector<Item> items = walk(b);
    ASSERT_GE(items.size(), 6u);
    const std::size_t n = items.size();
    // The last four items close three nested groups and then the panel, so the item before them is
    // the last control.
    for (std::size_t i = n - 4; i < n; ++i) EXPECT_EQ(items[i].kind, 0u);
    EXPECT_EQ(items[n - 5].kind, 3u);
    EXPECT_EQ(u16(b, items[n - 5].offset + 36), 223u) << "the Crack Depth read-out";
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[items[n - 5].offset + 38])), "010");
}

TEST(PanelTemplates, EveryLayoutKeepsItsReservedBytesZero)
{
    for (int n = 1; n <= fxrc::kLayoutCount; ++n) {
        const fxrc::LayoutBytes& l = fxrc::layoutBytes(n);
        // Layout bytes begin at item offset 4, so indices 14 to 17 and 22 to 25 are the double
        // words at offsets 18 and 26 that the structure test expects to be zero.
        for (std::size_t i : {14u, 15u, 16u, 17u, 22u, 23u, 24u, 25u}) EXPECT_EQ(l[i], 0) << "layout " << n;
        // Index 5 is the flag byte at item offset 9.
        EXPECT_TRUE(l[5] & 0x08) << "layout " << n;
    }
    EXPECT_THROW(fxrc::layoutBytes(0), std::out_of_range);
    // Layouts are numbered from 1, and 25 has to lie past the last one; adding a layout with that
    // number means moving this bound.
    EXPECT_THROW(fxrc::layoutBytes(25), std::out_of_range);
}
