/*
 * Checks byte-block and text operations through tables in which each row names an operation, its
 * input and the expected outcome. Memory rows run on a fresh copy of one block that holds source,
 * destination and guard bytes, so comparing the whole block also reveals a damaged source or an
 * overrun. Text rows run on a copy too and check both the edited text and where the returned
 * pointer lands. Byte counters, plain queries and null texts have tests of their own.
 */
#include "framework/util/text_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

typedef std::vector<BYTE> Bytes;

struct MemoryCase {
    const char* pszWhat;
    Bytes abIn;  // trailing bytes not named by the operation act as a guard
    // A plain function pointer is enough because the lambdas capture nothing. Each gets the start
    // of the block and picks source and destination by offset.
    void (*lpfnOp)(BYTE* lp);
    Bytes abWant;
};

// The overlapping CopyBytes row needs ascending single-byte steps: each step reads the 7 just
// written, giving 7, 7, 7, 7, where memmove would give 7, 7, 0, 0. Bits are taken from the highest
// down: 0x81 has its first and last bit set, and the flag decides whether a set bit becomes 255 or
// 0. In the other direction a byte below 128 sets its bit, so 0, 200, 127, 128 give 1010 and, with
// the unused low bits cleared, 0xA0.
TEST(TextMemory, MemoryCases)
{
    const MemoryCase aCases[] = {
        {"FarCopy 5: two words and a byte",
         {1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0xEE},
         [](BYTE* lp) { FarCopy(lp, lp + 5, 5); },
         {1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 0xEE}},
        {"FarCopy 0", {1, 2, 0xEE}, [](BYTE* lp) { FarCopy(lp, lp + 1, 0); }, {1, 2, 0xEE}},
        {"CopyBytes destination first",
         {1, 2, 3, 0, 0, 0, 0xEE},
         [](BYTE* lp) { CopyBytes(lp + 3, lp, 3); },
         {1, 2, 3, 1, 2, 3, 0xEE}},
        {"CopyBytes ascending, one byte at a time",
         {7, 0, 0, 0, 9},
         [](BYTE* lp) { CopyBytes(lp + 1, lp, 3); },
         {7, 7, 7, 7, 9}},
        {"CopyBytes negative count", {1, 2, 3}, [](BYTE* lp) { CopyBytes(lp + 1, lp, -2); }, {1, 2, 3}},
        {"ZeroBytes 3", {1, 2, 3, 4}, [](BYTE* lp) { EXPECT_EQ(ZeroBytes(lp, 3), 0); }, {0, 0, 0, 4}},
        {"ZeroBytesLong 5", {1, 2, 3, 4, 5, 6}, [](BYTE* lp) { ZeroBytesLong(lp, 5); }, {0, 0, 0, 0, 0, 6}},
        {"FillBytes low byte", {1, 2, 3, 4}, [](BYTE* lp) { FillBytes(lp, 3, 0x1FF); }, {0xFF, 0xFF, 0xFF, 4}},
        {"FillWords little-endian",
         {0, 0, 0, 0, 0xEE},
         [](BYTE* lp) { FillWords(lp, 2, 0x1234); },
         {0x34, 0x12, 0x34, 0x12, 0xEE}},
        {"FillWords negative count", {1, 2}, [](BYTE* lp) { FillWords(lp, -1, 0x1234); }, {1, 2}},
        {"FillPixels24",
         {0, 0, 0, 0, 0, 0, 0xEE},
         [](BYTE* lp) { FillPixels24(lp, 2, 0x0201, 3); },
         {1, 2, 3, 1, 2, 3, 0xEE}},
        {"FillPixels24 count 0 does nothing", {9, 9, 9}, [](BYTE* lp) { FillPixels24(lp, 0, 0x0201, 3); }, {9, 9, 9}},
        {"ReplaceNonZeroBytes", {0, 5, 0, 9, 7}, [](BYTE* lp) { ReplaceNonZeroBytes(lp, 4, 1); }, {0, 1, 0, 1, 7}},
        {"ReplaceNonZeroBytes count 0 does nothing", {5, 9}, [](BYTE* lp) { ReplaceNonZeroBytes(lp, 0, 1); }, {5, 9}},
        {"InvertBytes", {0x0F, 0xA5, 0x11}, [](BYTE* lp) { InvertBytes(lp, 2); }, {0xF0, 0x5A, 0x11}},
        {"InvertBytes negative count", {0x0F}, [](BYTE* lp) { InvertBytes(lp, -1); }, {0x0F}},
        {"ReverseBytes odd",
         {'a', 'b', 'c', 'd', 'e', 'z'},
         [](BYTE* lp) { ReverseBytes(lp, 5); },
         {'e', 'd', 'c', 'b', 'a', 'z'}},
        {"ReverseBytes even", {1, 2, 3, 4, 9}, [](BYTE* lp) { ReverseBytes(lp, 4); }, {4, 3, 2, 1, 9}},
        {"ReverseBytes 0", {1, 2}, [](BYTE* lp) { ReverseBytes(lp, 0); }, {1, 2}},
        {"ReversePixels24 two",
         {1, 2, 3, 4, 5, 6, 0xEE},
         [](BYTE* lp) { ReversePixels24(lp, 2); },
         {4, 5, 6, 1, 2, 3, 0xEE}},
        {"ReversePixels24 three",
         {1, 2, 3, 4, 5, 6, 7, 8, 9},
         [](BYTE* lp) { ReversePixels24(lp, 3); },
         {7, 8, 9, 4, 5, 6, 1, 2, 3}},
        {"ReversePixels24 negative", {1, 2, 3, 4, 5, 6}, [](BYTE* lp) { ReversePixels24(lp, -2); }, {1, 2, 3, 4, 5, 6}},
        {"SwapBytes16", {1, 2, 3}, [](BYTE* lp) { SwapBytes16(lp); }, {2, 1, 3}},
        {"SwapBytes32", {1, 2, 3, 4, 5}, [](BYTE* lp) { SwapBytes32(lp); }, {4, 3, 2, 1, 5}},
        {"ExpandNibbles",
         {0xA5, 0x3C, 0, 0, 0, 0, 0xEE},
         [](BYTE* lp) { ExpandNibbles(lp, 2, lp + 2); },
         {0xA5, 0x3C, 0xA0, 0x50, 0x30, 0xC0, 0xEE}},
        {"BitsToBytes flag 0",
         {0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0xEE},
         [](BYTE* lp) { BitsToBytes(lp, 8, lp + 1, 0); },
         {0x81, 0, 255, 255, 255, 255, 255, 255, 0, 0xEE}},
        {"BitsToBytes flag set",
         {0x81, 0, 0, 0, 0, 0, 0, 0, 0, 0xEE},
         [](BYTE* lp) { BitsToBytes(lp, 8, lp + 1, 1); },
         {0x81, 255, 0, 0, 0, 0, 0, 0, 255, 0xEE}},
        {"BitsToBytes across bytes",
         {0xFF, 0x40, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xEE},
         [](BYTE* lp) { BitsToBytes(lp, 10, lp + 2, 1); },
         {0xFF, 0x40, 255, 255, 255, 255, 255, 255, 255, 255, 0, 255, 0xEE}},
        {"BitsToBytes 0 pixels", {0xFF, 7}, [](BYTE* lp) { BitsToBytes(lp, 0, lp + 1, 1); }, {0xFF, 7}},
        {"BytesToBits partial byte",
         {0, 200, 127, 128, 0xFF, 0xEE},
         [](BYTE* lp) { BytesToBits(lp, 4, lp + 4); },
         {0, 200, 127, 128, 0xA0, 0xEE}},
        {"BytesToBits nine",
         {0, 0, 0, 0, 0, 0, 0, 255, 0, 0xFF, 0xFF, 0xEE},
         [](BYTE* lp) { BytesToBits(lp, 9, lp + 9); },
         {0, 0, 0, 0, 0, 0, 0, 255, 0, 0xFE, 0x80, 0xEE}},
        {"BytesToBits 0 pixels", {0, 0xEE}, [](BYTE* lp) { BytesToBits(lp, 0, lp + 1); }, {0, 0xEE}},
    };
    for (const MemoryCase& c : aCases) {
        // The table is constant and the operations write in place, so each row works on a copy.
        Bytes ab = c.abIn;
        c.lpfnOp(ab.data());
        EXPECT_EQ(ab, c.abWant) << c.pszWhat;
    }
}

TEST(TextMemory, CountByteValuesAddsToCounters)
{
    DWORD adwCounters[256] = {};
    // A counter that does not start at 0 shows that counts are added: three 7s make 10 + 3 = 13.
    adwCounters[7] = 10;
    const BYTE ab[] = {7, 0, 255, 7, 7};
    CountByteValues(ab, 5, adwCounters);
    // A negative count must add nothing; taken as five bytes it would double the new counts, and
    // read as unsigned it would run far past the array.
    CountByteValues(ab, -5, adwCounters);
    DWORD adwWant[256] = {};
    adwWant[7] = 13;
    adwWant[0] = 1;
    adwWant[255] = 1;
    for (int i = 0; i < 256; ++i) EXPECT_EQ(adwCounters[i], adwWant[i]) << i;
}

struct EditCase {
    const char* pszWhat;
    const char* pszIn;
    char* (*lpfnOp)(char* lpsz);
    const char* pszWant;
    // For RemoveBlanks this is the old terminating zero, not the new one: " a b\tc " has 7
    // characters and gives offset 7, though "abc" has 3.
    int nResultOffset;  // where the returned pointer points, in the original text
};

// The case rows use the neighbours of the letters, such as @, [, ` and {, to catch a range that is
// one too wide. High characters such as \xE9 must be compared as unsigned, since as negative
// values they would pass for blanks. In "aaBc" the search for "ABC" fails at the second character
// and has to begin again at offset 1.
TEST(TextMemory, TextEditCases)
{
    const EditCase aCases[] = {
        {"TextToLower", "AbZ@[`az{\xC4", [](char* lp) { return TextToLower(lp); }, "abz@[`az{\xC4", 0},
        {"TextToUpper", "aBz@[`AZ{\xE4", [](char* lp) { return TextToUpper(lp); }, "ABZ@[`AZ{\xE4", 0},
        {"RemoveBlanks", " a b\tc ", [](char* lp) { return RemoveBlanks(lp); }, "abc", 7},
        {"RemoveBlanks keeps high characters", "\x01\xE9 x", [](char* lp) { return RemoveBlanks(lp); }, "\xE9x", 4},
        {"RemoveBlanks nothing to remove", "ab", [](char* lp) { return RemoveBlanks(lp); }, "ab", 2},
        {"TrimTrailingChar zeros", "12.500", [](char* lp) { return TrimTrailingChar(lp, '0'); }, "12.5", 0},
        {"TrimTrailingChar all", "000", [](char* lp) { return TrimTrailingChar(lp, '0'); }, "", 0},
        {"TrimTrailingChar none trailing", "0a0b", [](char* lp) { return TrimTrailingChar(lp, '0'); }, "0a0b", 0},
        {"TrimTrailingChar zero character", "ab", [](char* lp) { return TrimTrailingChar(lp, 0); }, "ab", 0},
        {"SkipBlanks", " \t\x01x y", [](char* lp) { return SkipBlanks(lp); }, " \t\x01x y", 3},
        {"SkipBlanks high character is no blank", " \xE9", [](char* lp) { return SkipBlanks(lp); }, " \xE9", 1},
        {"SkipBlanks all blanks", "  ", [](char* lp) { return SkipBlanks(lp); }, "  ", 2},
        {"FindChar", "12.5", [](char* lp) { return FindChar(lp, '.'); }, "12.5", 2},
        {"FindChar first of several", "a.b.c", [](char* lp) { return FindChar(lp, '.'); }, "a.b.c", 1},
        {"FindTextNoCase", "aaBc", [](char* lp) { return FindTextNoCase(lp, "ABC"); }, "aaBc", 1},
        {"FindTextNoCase restarts", "aab", [](char* lp) { return FindTextNoCase(lp, "ab"); }, "aab", 1},
        {"FindTextNoCase at the end", "xyzAB", [](char* lp) { return FindTextNoCase(lp, "ab"); }, "xyzAB", 3},
    };
    for (const EditCase& c : aCases) {
        std::string strText = c.pszIn;
        char* lpszResult = c.lpfnOp(strText.data());
        // c_str is compared as a C text, so a shortened result ends at its new zero although the
        // string object keeps its old length.
        EXPECT_STREQ(strText.c_str(), c.pszWant) << c.pszWhat;
        // The offset counts from the copy that was passed in, so the result must point into that
        // same buffer.
        EXPECT_EQ(lpszResult, strText.data() + c.nResultOffset) << c.pszWhat;
    }
}

// [ and { differ by 0x20, just as A and a do, so folding case by that bit alone would make them
// equal. Two results differ from the C library: strchr finds the terminating zero and strstr
// accepts an empty pattern, while FindChar and FindTextNoCase return null there.
TEST(TextMemory, TextQueryCases)
{
    struct {
        const char* pszWhat;
        // These calls run while the table is built, which is fine because they depend on nothing
        // but their arguments.
        long lActual;
        long lExpected;
    } aCases[] = {
        {"SameTextNoCase equal", SameTextNoCase("Combobox", "COMBOBOX"), 1},
        {"SameTextNoCase longer", SameTextNoCase("listbox", "listbox1"), 0},
        {"SameTextNoCase shorter", SameTextNoCase("listbox1", "listbox"), 0},
        {"SameTextNoCase differs", SameTextNoCase("edit", "exit"), 0},
        {"SameTextNoCase [ and {", SameTextNoCase("[", "{"), 0},
        {"SameTextNoCase empty", SameTextNoCase("", ""), 1},
        {"SamePrefixNoCase 4", SamePrefixNoCase("ListBox", "LISTVIEW", 4), 1},
        {"SamePrefixNoCase 5 differs", SamePrefixNoCase("ListBox", "LISTVIEW", 5), 0},
        {"SamePrefixNoCase 9 too short", SamePrefixNoCase("ListBox", "LISTVIEW", 9), 0},
        {"SamePrefixNoCase exact length", SamePrefixNoCase("abc", "ABC", 3), 1},
        {"SamePrefixNoCase one shorter", SamePrefixNoCase("abc", "ABCD", 4), 0},
        {"SamePrefixNoCase 0", SamePrefixNoCase("x", "y", 0), 1},
        {"SamePrefixNoCase negative", SamePrefixNoCase("x", "y", -3), 1},
        {"FindChar absent", FindChar("abc", 'd') == nullptr, 1},
        {"FindChar zero never found", FindChar("abc", 0) == nullptr, 1},
        {"FindTextNoCase absent", FindTextNoCase("xa", "ab") == nullptr, 1},
        {"FindTextNoCase longer pattern", FindTextNoCase("ab", "abc") == nullptr, 1},
        {"FindTextNoCase empty pattern", FindTextNoCase("abc", "") == nullptr, 1},
    };
    for (const auto& c : aCases) EXPECT_EQ(c.lActual, c.lExpected) << c.pszWhat;
}

TEST(TextMemory, NullTextsAreRefusedWithoutReading)
{
    EXPECT_EQ(TextToLower(nullptr), nullptr);
    EXPECT_EQ(TextToUpper(nullptr), nullptr);
    EXPECT_EQ(SameTextNoCase(nullptr, "a"), 0);
    EXPECT_EQ(SameTextNoCase("a", nullptr), 0);
    // A count of 0 makes two real texts equal, so this 0 shows that null is decided ahead of the
    // count.
    EXPECT_EQ(SamePrefixNoCase(nullptr, "a", 0), 0);
    EXPECT_EQ(SkipBlanks(nullptr), nullptr);
    EXPECT_EQ(RemoveBlanks(nullptr), nullptr);
    EXPECT_EQ(TrimTrailingChar(nullptr, '0'), nullptr);
    EXPECT_EQ(FindChar(nullptr, 'a'), nullptr);
    // Either argument may be the null one, so both positions are tried.
    EXPECT_EQ(FindTextNoCase(nullptr, "a"), nullptr);
    EXPECT_EQ(FindTextNoCase("a", nullptr), nullptr);
}

}  // namespace
