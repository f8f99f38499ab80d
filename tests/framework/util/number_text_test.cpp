// Number text against a real WIN.INI file: every figure with the separator
// its row's file gives, the separator kept once read, an empty setting asked
// again, and every output within its documented buffer.
#include "framework/util/number_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "platform/win16/host_api.h"
#include "tests/framework/util/temp_folder.h"

namespace fx::testing {
namespace {

namespace fs = std::filesystem;

// WIN.INI texts. Section and key are spelt in other cases than the code
// asks for in two of them: Windows compares both without regard to case.
const char* const kPoint = "[intl]\r\nsDecimal=.\r\n";
// Another section stands before this one and another key after it, so the comma is found only when
// both section and key are matched.
const char* const kComma = "[windows]\r\nload=\r\n[Intl]\r\nSDECIMAL=,\r\nsThousand=.\r\n";
const char* const kSemicolon = "[INTL]\nsdecimal=;\n";
const char* const kDigit = "[intl]\nsDecimal=0\n";
// The section asked for lacks the key, and the key asked for stands in another section. Both
// values are commas, so a reader that mixed them up would give "1,5" where the rows want "1.5".
const char* const kNoKey = "[intl]\nsThousand=,\n[other]\nsDecimal=,\n";
// Null tells UseIni to remove the file, which is a different case from a file without the key.
const char* const kNoFile = nullptr;

// The text a call writes into a buffer of exactly cb bytes; a byte past it
// that changes fails the case.
std::string Written(size_t cb, const std::function<void(LPSTR)>& lpfnWrite)
{
    // The buffer is larger than the cb handed to the check, so an overrun lands in memory the test
    // owns. cb must stay below 32, since ach[cb] is read afterwards; just that one byte is
    // compared.
    char ach[32];
    // No expected text contains a Z. A call that forgets its terminating zero therefore returns
    // its text with Zs behind it, and the comparison fails.
    std::memset(ach, 'Z', sizeof ach);
    lpfnWrite(ach);
    EXPECT_EQ(ach[cb], 'Z') << "written past " << cb << " bytes";
    // strnlen stops at cb, so a text without a zero inside its buffer still gives a bounded
    // string.
    return std::string(ach, strnlen(ach, cb));
}

std::string Fixed(LONG lValue, INT nDecimals)
{
    // The longest text in the table, "-32767,9999", has 11 characters and a zero, so it takes 12
    // of these 13 bytes.
    return Written(13, [&](LPSTR lpsz) { FixedToText(lValue, lpsz, nDecimals); });
}

// Numeric results become decimal text so that they can share one table, and one comparison, with
// the calls that produce text.
std::string Number(long l)
{
    return std::to_string(l);
}

class NumberTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* pszSaved = std::getenv("FX_WIN_INI");
        // The value is copied into a string at once, because the setenv below may invalidate the
        // pointer that getenv returned.
        if (pszSaved != nullptr) strSavedIni = pszSaved;
        win16::setProfilePath(std::nullopt);
        ::setenv("FX_WIN_INI", ini().c_str(), 1);
        // Zero means that no separator has been read yet. The variable outlives a single test, so
        // without this reset a comma kept by one test would serve in the next.
        chDecimalSeparator = 0;
    }
    void TearDown() override
    {
        // The optional tells a variable that was absent from one that was set to an empty text;
        // the first has to be unset again, not set to "".
        if (strSavedIni)
            ::setenv("FX_WIN_INI", strSavedIni->c_str(), 1);
        else
            ::unsetenv("FX_WIN_INI");
    }

    fs::path ini() const { return folder.path() / "WIN.INI"; }
    // A fresh plug-in's view of a WIN.INI with this text (none for null).
    void UseIni(const char* pszIni)
    {
        // Removing a file that does not exist is no error for fs::remove, so rows with a null text
        // may follow one another.
        if (pszIni == nullptr)
            fs::remove(ini());
        else
            WriteWholeFile(ini(), pszIni);
        // A kept separator takes precedence over the file, so the new text has an effect only
        // after this reset.
        chDecimalSeparator = 0;
    }

    // GoogleTest builds a new fixture for each test, so each gets its own folder. The folder goes
    // with the fixture, after TearDown has restored the variable.
    TempFolder folder;
    std::optional<std::string> strSavedIni;
};

TEST_F(NumberTextTest, Figures)
{
    struct {
        const char* pszWhat;
        const char* pszIni;
        // The call is deferred until the loop has put the row's file in place. A plain value would
        // be worked out while the table is built, with whatever separator was in force then.
        std::function<std::string()> lpfnText;
        // Rounding happens before the zeros are stripped. 0x0001FFFF is 1.99998, which becomes
        // 2.00 at two decimals and then "2."; the largest value carries in the same way to
        // "32768.", one more than the integer part can hold.
        std::string strWant;
    } aCases[] = {
        // FixedToText
        {"1.5, 2 decimals", kPoint, [] { return Fixed(0x00018000, 2); }, "1.5"},
        {"1,5, 2 decimals", kComma, [] { return Fixed(0x00018000, 2); }, "1,5"},
        {"5 ends in the separator", kPoint, [] { return Fixed(0x00050000, 2); }, "5."},
        {"5 ends in a comma, which gets a 0", kComma, [] { return Fixed(0x00050000, 2); }, "5,0"},
        {"any other separator is kept bare", kSemicolon, [] { return Fixed(0x00050000, 2); }, "5;"},
        {"-0.5 with 4 decimals", kPoint, [] { return Fixed(-0x00008000, -1); }, "-0.5"},
        {"-0,5 with 4 decimals", kComma, [] { return Fixed(-0x00008000, -1); }, "-0,5"},
        {"fraction rounds up to the next integer", kPoint, [] { return Fixed(0x0001FFFF, 2); }, "2."},
        {"decimals -2 always use a point", kComma, [] { return Fixed(0x00018000, -2); }, "1.5"},
        {"decimals -7 likewise", kComma, [] { return Fixed(-0x00024000, -7); }, "-2.25"},
        {"0 decimals: 1.5 rounds to 2", kPoint, [] { return Fixed(0x00018000, 0); }, "2."},
        {"0 decimals with a comma", kComma, [] { return Fixed(0x00014000, 0); }, "1,0"},
        {"3 decimals round", kPoint, [] { return Fixed(0x00015555, 3); }, "1.333"},
        {"4 decimals of 1/3", kPoint, [] { return Fixed(0x00005555, 4); }, "0.3333"},
        {"more than 4 decimals count as 4", kPoint, [] { return Fixed(0x00005555, 9); }, "0.3333"},
        {"zero", kPoint, [] { return Fixed(0, 2); }, "0."},
        {"trailing zeros stop at the separator", kPoint, [] { return Fixed(0x00640000, 2); }, "100."},
        {"a digit separator is never stripped", kDigit, [] { return Fixed(0x00050000, 2); }, "50"},
        {"largest value, carried past 32767", kPoint, [] { return Fixed(0x7FFFFFFF, -1); }, "32768."},
        {"smallest value", kPoint, [] { return Fixed((LONG)0x80000000u, -1); }, "-32768."},
        {"longest text, 12 bytes", kComma, [] { return Fixed(-0x7FFFFFF9, 4); }, "-32767,9999"},
        {"no key: the default point", kNoKey, [] { return Fixed(0x00018000, 2); }, "1.5"},
        {"no file: the default point", kNoFile, [] { return Fixed(0x00018000, 2); }, "1.5"},
        // TextToFixed
        {"12.75", kPoint, [] { return Number(TextToFixed("12.75")); }, Number(0x000CC000)},
        {"12,75", kComma, [] { return Number(TextToFixed("12,75")); }, Number(0x000CC000)},
        {"a point ends the number when the separator is a comma", kComma, [] { return Number(TextToFixed("12.75")); },
         Number(0x000C0000)},
        {"-0.5", kPoint, [] { return Number(TextToFixed("-0.5")); }, Number(-0x8000)},
        {"-0.25 keeps its sign", kPoint, [] { return Number(TextToFixed("-0.25")); }, Number(-0x4000)},
        {"-12.5", kPoint, [] { return Number(TextToFixed("-12.5")); }, Number(-0x000C8000)},
        {"3.14159 reads the decimals 1415", kPoint, [] { return Number(TextToFixed("3.14159")); }, Number(0x00032439)},
        {"7", kPoint, [] { return Number(TextToFixed("7")); }, Number(0x00070000)},
        {"7. (empty fraction)", kPoint, [] { return Number(TextToFixed("7.")); }, Number(0x00070000)},
        {".5", kPoint, [] { return Number(TextToFixed(".5")); }, Number(0x00008000)},
        {"15 characters are all read", kPoint, [] { return Number(TextToFixed("0000000000001.5")); },
         Number(0x00018000)},
        {"the 16th character is cut off", kPoint, [] { return Number(TextToFixed("00000000000001.5")); },
         Number(0x00010000)},
        {"a long text reads its first 15 only", kPoint,
         [] { return Number(TextToFixed("123456789012345678901234567890.5")); }, Number(0x7FFF0000)},
        {"null text", kPoint, [] { return Number(TextToFixed(nullptr)); }, "0"},
        // TextToInt
        {"-42", kPoint, [] { return Number(TextToInt("-42")); }, "-42"},
        {"12a", kPoint, [] { return Number(TextToInt("12a")); }, "12"},
        {"a space first stops the reading", kPoint, [] { return Number(TextToInt(" 12")); }, "0"},
        {"control characters are skipped", kPoint,
         [] {
             // The literal is split because a hex escape takes all hex digits that follow: "\x1f2"
             // would be one escape and the 2 would be lost.
             return Number(TextToInt("\t1\x1f"
                                     "2"));
         },
         "12"},
        {"a minus anywhere", kPoint, [] { return Number(TextToInt("4-2")); }, "-42"},
        {"32767", kPoint, [] { return Number(TextToInt("32767")); }, "32767"},
        {"40000 stops at 32767", kPoint, [] { return Number(TextToInt("40000")); }, "32767"},
        {"70000 stops at 32767", kPoint, [] { return Number(TextToInt("70000")); }, "32767"},
        {"-40000", kPoint, [] { return Number(TextToInt("-40000")); }, "-32767"},
        {"a high byte ends", kPoint,
         [] {
             // Split for the same reason, as the 5 would otherwise join the escape. The result 5,
             // not 55, shows that reading ends at the high byte instead of skipping it.
             return Number(TextToInt("5\xe9"
                                     "5"));
         },
         "5"},
        {"empty", kPoint, [] { return Number(TextToInt("")); }, "0"},
        {"null", kPoint, [] { return Number(TextToInt(nullptr)); }, "0"},
        // IntToText, IntToHexText, HexTextToInt
        {"IntToText -32768", kPoint, [] { return Written(7, [](LPSTR lpsz) { IntToText(lpsz, -32768); }); }, "-32768"},
        {"IntToText 0", kPoint, [] { return Written(7, [](LPSTR lpsz) { IntToText(lpsz, 0); }); }, "0"},
        {"IntToHexText 0xBEEF", kPoint, [] { return std::string(IntToHexText(0xBEEF)); }, "beef"},
        {"IntToHexText 0x1A", kPoint, [] { return std::string(IntToHexText(0x1A)); }, "1a"},
        {"IntToHexText 0", kPoint, [] { return std::string(IntToHexText(0)); }, "0"},
        {"HexTextToInt 1aF", kPoint, [] { return Number(HexTextToInt("1aF")); }, Number(0x1AF)},
        {"HexTextToInt 0x10: x stops", kPoint, [] { return Number(HexTextToInt("0x10")); }, "0"},
        {"HexTextToInt FFFF", kPoint, [] { return Number(HexTextToInt("FFFF")); }, Number(0xFFFF)},
        {"HexTextToInt wraps in 16 bits", kPoint, [] { return Number(HexTextToInt("12345")); }, Number(0x2345)},
        {"HexTextToInt g", kPoint, [] { return Number(HexTextToInt("g1")); }, "0"},
        // RgbToText
        {"RgbToText 255,128,0", kComma,
         [] {
             // Three values of three digits, two commas and the zero make 12 bytes, the longest
             // text possible here.
             return Written(12, [](LPSTR lpsz) {
                 const BYTE ab[3] = {255, 128, 0};
                 RgbToText(ab, lpsz);
             });
         },
         "255,128,0"},
        {"RgbToText longest", kPoint,
         [] {
             return Written(12, [](LPSTR lpsz) {
                 const BYTE ab[3] = {255, 255, 255};
                 RgbToText(ab, lpsz);
             });
         },
         "255,255,255"},
    };
    for (const auto& c : aCases) {
        // The file must be in place and the kept separator cleared before the call below. This
        // also makes the rows independent of their order.
        UseIni(c.pszIni);
        EXPECT_EQ(c.lpfnText(), c.strWant) << c.pszWhat;
    }
}

// Each piece is reduced to its low byte: 300 - 256 = 44, -1 gives 255 and 256 gives 0. A piece
// that is empty, missing or no number gives 0, and a fourth piece is ignored.
TEST_F(NumberTextTest, TextToRgbTakesThreePiecesModulo256)
{
    struct {
        const char* pszText;
        BYTE abWant[3];
    } aCases[] = {
        {"255,128,300", {255, 128, 44}},
        {"1,,3", {1, 0, 3}},
        {"-1,256,x", {255, 0, 0}},
        {"1,2,3,4", {1, 2, 3}},
        {"1,2", {1, 2, 0}},
        {"7", {7, 0, 0}},
        {"", {0, 0, 0}},
    };
    for (const auto& c : aCases) {
        // TextToRgb writes into its text, so the literal from the table has to be copied to memory
        // that may be changed.
        char szText[16];
        std::strcpy(szText, c.pszText);
        // The filler shows that missing pieces are really written as 0 and not left alone; the
        // fourth byte shows that nothing goes past the third.
        BYTE ab[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        TextToRgb(szText, ab);
        EXPECT_EQ(ab[0], c.abWant[0]) << c.pszText;
        EXPECT_EQ(ab[1], c.abWant[1]) << c.pszText;
        EXPECT_EQ(ab[2], c.abWant[2]) << c.pszText;
        EXPECT_EQ(ab[3], 0xEE) << c.pszText;
    }
    // Every comma of the text becomes a zero byte.
    char szText[] = "1,2,3,4";
    BYTE ab[3];
    TextToRgb(szText, ab);
    // The length is given because a string built from a plain pointer would end at the first zero.
    // The pieces are separate literals since "\02" would be read as one octal escape.
    EXPECT_EQ(std::string(szText, 7), std::string("1\0"
                                                  "2\0"
                                                  "3\0"
                                                  "4",
                                                  7));
}

TEST_F(NumberTextTest, SeparatorIsKeptOnceReadButAnEmptySettingIsReadAgainAtEveryUse)
{
    UseIni("[intl]\nsDecimal=\n");
    EXPECT_EQ(Fixed(0x00018000, 2), "1.5");  // "." serves meanwhile
    // The point that served above was not stored, so the next use asks the file again.
    EXPECT_EQ(chDecimalSeparator, 0);
    EXPECT_EQ(TextToFixed("2.5"), 0x00028000);

    // WriteWholeFile is used instead of UseIni so that the separator is not reset by the test; the
    // code itself has to notice the new setting.
    WriteWholeFile(ini(), "[intl]\nsDecimal=,\n");
    // With a point still in force the comma would end the number and the result would be
    // 0x00020000.
    EXPECT_EQ(TextToFixed("2,5"), 0x00028000);
    EXPECT_EQ(chDecimalSeparator, ',');

    // Now kept: a later change of the setting is not seen.
    WriteWholeFile(ini(), "[intl]\nsDecimal=.\n");
    EXPECT_EQ(Fixed(0x00018000, 2), "1,5");
    // Even a missing file does not bring back the default point once a separator is kept.
    fs::remove(ini());
    EXPECT_EQ(Fixed(0x00018000, 2), "1,5");
}

TEST_F(NumberTextTest, OnlyTheFirstCharacterOfTheSettingCounts)
{
    UseIni("[intl]\nsDecimal=,.\n");
    EXPECT_EQ(Fixed(0x00018000, 2), "1,5");
}

TEST_F(NumberTextTest, SetControlNumberShowsFourDecimalsWithTheSetting)
{
    WNDCLASS wc{};
    // The control needs no behaviour beyond holding its window text, which DefWindowProc does.
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "NumberTextTestWindow";
    ASSERT_TRUE(RegisterClass(&wc));
    HWND hDlg = CreateWindow("NumberTextTestWindow", "", 0, 0, 0, 100, 100, 0, 0, 0, nullptr);
    // For a child window the menu argument carries the control's id, here the 7 that the calls
    // below ask for.
    CreateWindow("NumberTextTestWindow", "", WS_CHILD, 0, 0, 10, 10, hDlg, 7, 0, nullptr);

    UseIni(kComma);
    // 0x5555 / 65536 is 0.33333, cut to four decimals by the rounding.
    SetControlNumber(hDlg, 7, 0x00015555);
    char szText[32];
    GetDlgItemText(hDlg, 7, szText, sizeof szText);
    EXPECT_STREQ(szText, "1,3333");
    // The second call replaces a longer text, so a remainder of "1,3333" would show. A whole
    // number with a comma ends in ",0".
    SetControlNumber(hDlg, 7, -0x00050000);
    GetDlgItemText(hDlg, 7, szText, sizeof szText);
    EXPECT_STREQ(szText, "-5,0");
    // Destroying the parent also destroys its child, so one call is enough.
    DestroyWindow(hDlg);
}

}  // namespace
}  // namespace fx::testing
