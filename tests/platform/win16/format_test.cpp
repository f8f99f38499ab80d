/*
 * Checks the Win16 layer's text formatting and its string helpers against fixed expected results.
 * A variadic helper passes its arguments to wvsprintf and returns the text with the reported
 * length. The conversion table calls it while the table is being built, so every entry is
 * formatted before the first comparison. The remaining tests cover the cut at the size limit, the
 * direct wsprintf call, and copying and joining with null arguments.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win16/win16.h"

namespace {

// result is what the call returned: the number of characters written, without the closing NUL.
struct Formatted {
    std::string text;
    int result;
};

// Formats into a buffer larger than the 1024-byte limit, filled with a
// marker, so that a write past the limit would show.
Formatted F(const char* format, ...)
{
    std::vector<char> buffer(1100, 'Z');
    va_list args;
    va_start(args, format);
    const int result = wvsprintf(buffer.data(), format, args);
    va_end(args);
    // Looks at bytes 1024 to 1099; the buffer's 76 spare bytes must all still hold the marker.
    for (size_t i = 1024; i < buffer.size(); ++i) EXPECT_EQ(buffer[i], 'Z') << "written past the limit at " << i;
    return {std::string(buffer.data()), result};
}

// got is already formatted when the entry is made; name only labels a failure.
struct Case {
    const char* name;
    Formatted got;
    std::string expected;
};

TEST(Wsprintf, ConversionsFlagsAndWidths)
{
    const std::string longText(2000, 'a');
    // Arguments arrive as 32-bit ints, and without l only the low half counts: 40000 becomes 40000
    // - 65536 = -25536, and 0x12345 becomes 0x2345 = 9029. Zeros go between sign and digits, so
    // -42 in width 5 is "-0042". Unlike standard printf, the 0 flag still works beside a
    // precision: %08.4d gives "00000042". At the limit, 1023 characters remain because the NUL
    // takes the last byte.
    const Case cases[] = {
        {"plain text", F("abc"), "abc"},
        {"percent", F("100%%"), "100%"},
        {"%d", F("%d", 42), "42"},
        {"%d negative", F("%d", int16_t(-42)), "-42"},
        {"%i", F("%i", -7), "-7"},
        {"%u", F("%u", 65535), "65535"},
        {"%x", F("%x", 0xbeef), "beef"},
        {"%X", F("%X", 0xbeef), "BEEF"},
        {"%c", F("[%c]", 'q'), "[q]"},
        {"%s", F("<%s>", "text"), "<text>"},
        {"%ls is a char string", F("<%ls>", "far"), "<far>"},
        {"null string", F("%s|%ls", static_cast<const char*>(nullptr), static_cast<const char*>(nullptr)),
         "(null)|(null)"},
        // Without l: the low 16 bits of the int.
        {"%d 16-bit wrap", F("%d", 40000), "-25536"},
        {"%d 0x8000", F("%d", 0x8000), "-32768"},
        {"%d high bits dropped", F("%d", 0x10005), "5"},
        {"%u of -1", F("%u", -1), "65535"},
        {"%u high bits dropped", F("%u", 0x12345), "9029"},
        {"%x high bits dropped", F("%x", 0x12345), "2345"},
        {"%x of -1", F("%x", -1), "ffff"},
        // With l: all 32 bits.
        {"%ld", F("%ld", int32_t(100000)), "100000"},
        {"%ld negative", F("%ld", int32_t(-2000000000)), "-2000000000"},
        {"%ld minimum", F("%ld", INT32_MIN), "-2147483648"},
        {"%li", F("%li", int32_t(-70000)), "-70000"},
        {"%lu", F("%lu", int32_t(-1)), "4294967295"},
        {"%lx", F("%lx", int32_t(0x12345678)), "12345678"},
        {"%lX", F("%lX", int32_t(0xABCDEF0)), "ABCDEF0"},
        // Width and flags.
        {"width", F("[%5d]", 42), "[   42]"},
        {"left", F("[%-5d]", 42), "[42   ]"},
        {"zero pad", F("[%05d]", 42), "[00042]"},
        {"zero pad negative", F("[%05d]", -42), "[-0042]"},
        {"left wins over zero", F("[%-05d]", 42), "[42   ]"},
        {"narrow width", F("[%2d]", 12345), "[12345]"},
        {"# lower", F("%#x", 0xff), "0xff"},
        {"# upper", F("%#X", 0xff), "0XFF"},
        {"# zero pad", F("%#06x", 0xff), "0x00ff"},
        {"# width", F("[%#6x]", 0xff), "[  0xff]"},
        {"# long", F("%#lx", int32_t(0x10000)), "0x10000"},
        {"string width", F("[%6s]", "ab"), "[    ab]"},
        {"string left", F("[%-6s]", "ab"), "[ab    ]"},
        {"char width", F("[%3c]", 'x'), "[  x]"},
        // The 0 flag pads numbers only: texts and characters get spaces.
        {"string zero flag", F("[%05s]", "ab"), "[   ab]"},
        {"char zero flag", F("[%03c]", 'x'), "[  x]"},
        // Precision: maximum characters of a string, minimum digits of a number.
        {"string precision", F("[%.3s]", "abcdef"), "[abc]"},
        {"string precision and width", F("[%5.2s]", "abcdef"), "[   ab]"},
        {"number precision", F("[%.4d]", 42), "[0042]"},
        {"number precision negative", F("[%6.4d]", -42), "[ -0042]"},
        {"hex precision", F("%.4x", 0xa), "000a"},
        // With the 0 flag the width is filled with zeros, the precision's own included.
        {"zero pad and precision", F("[%08.4d]", 42), "[00000042]"},
        {"zero pad and precision negative", F("[%08.4d]", -42), "[-0000042]"},
        {"zero pad narrower than precision", F("[%03.5d]", 42), "[00042]"},
        {"left with precision", F("[%-8.4d]", 42), "[0042    ]"},
        // Unknown conversions copy the character.
        {"unknown", F("%q%d", 5), "q5"},
        {"trailing percent", F("end%"), "end"},
        {"several", F("%s=%d (%#x) %c", "v", -1, 0x10, 'z'), "v=-1 (0x10) z"},
        {"1024 limit", F("%s", longText.c_str()), std::string(1023, 'a')},
        {"1024 limit with width", F("%2000d", 1), std::string(1023, ' ')},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got.text, c.expected) << c.name;
        // The returned length must match even for cut texts: it counts what was written, not what
        // the full text would have needed.
        EXPECT_EQ(c.got.result, static_cast<int>(c.expected.size())) << c.name;
    }
}

TEST(Wsprintf, CutAtLimitKeepsEarlierText)
{
    const std::string longText(2000, 'b');
    const Formatted got = F("x=%d %s", 7, longText.c_str());
    // Must hold before the text is taken apart: substr(4) throws on a text shorter than four
    // characters.
    ASSERT_EQ(got.result, 1023);
    EXPECT_EQ(got.text.substr(0, 4), "x=7 ");
    // The number and the blanks use 4 of the 1023 characters, which leaves 1019 for the long text.
    EXPECT_EQ(got.text.substr(4), std::string(1019, 'b'));
}

TEST(Wsprintf, WsprintfMatchesWvsprintf)
{
    char buffer[1024];
    // 65536 + 3 loses its high bits under %u and prints as 3, so the result "ab:-5:3" has 7
    // characters.
    EXPECT_EQ(wsprintf(buffer, "%s:%ld:%u", "ab", int32_t(-5), 65536 + 3), 7);
    EXPECT_STREQ(buffer, "ab:-5:3");
}

TEST(Strings, LengthCopyConcatenate)
{
    EXPECT_EQ(lstrlen(nullptr), 0);
    EXPECT_EQ(lstrlen(""), 0);
    EXPECT_EQ(lstrlen("DLLDEBUG.TXT"), 12);

    char buffer[32];
    std::memset(buffer, 'Z', sizeof buffer);
    EXPECT_EQ(lstrcpy(buffer, "c:\\"), buffer);
    EXPECT_EQ(lstrcat(buffer, "DLLDEBUG.TXT"), buffer);
    EXPECT_STREQ(buffer, "c:\\DLLDEBUG.TXT");
    // 3 + 12 characters put the closing NUL at index 15, so index 16 is the first byte that must
    // not be touched.
    EXPECT_EQ(buffer[16], 'Z');

    // A null on either side makes the call return null and leaves the destination as it was.
    EXPECT_EQ(lstrcpy(nullptr, "x"), nullptr);
    EXPECT_EQ(lstrcat(buffer, nullptr), nullptr);
    EXPECT_STREQ(buffer, "c:\\DLLDEBUG.TXT");
}

}  // namespace
