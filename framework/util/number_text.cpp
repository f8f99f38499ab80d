// Number text. Every text is built in a buffer whose size is bounded by the
// values' ranges, so the formatter never reaches past it.
#include "framework/util/number_text.h"

#include "framework/util/fixed_point.h"

char chDecimalSeparator;

static const INT PowersOfTen[5] = {1, 10, 100, 1000, 10000};

enum : INT {
    MAX_DECIMALS = 4,
    WORK_TEXT_BYTES = 16,
    CONTROL_TEXT_BYTES = 18,
};

static char szHexText[10];

static char DecimalSeparator(void)
{
    if (chDecimalSeparator == 0) {
        char szSetting[WORK_TEXT_BYTES];
        GetProfileString("intl", "sDecimal", ".", szSetting, sizeof szSetting);
        chDecimalSeparator = szSetting[0];
    }
    // An empty setting keeps nothing, so it is asked again next time; a zero
    // separator would end the text, so "." stands in meanwhile.
    return chDecimalSeparator != 0 ? chDecimalSeparator : '.';
}

LPSTR FixedToText(LONG lValue, LPSTR lpszOut, INT nDecimals)
{
    char chSeparator = nDecimals < -1 ? '.' : DecimalSeparator();
    // A negative count means 4; counts past the table would read beyond it.
    INT iScale = nDecimals < 0 || nDecimals > MAX_DECIMALS ? (INT)MAX_DECIMALS : nDecimals;
    LONG lScale = PowersOfTen[iScale];

    BOOL fNegative = lValue < 0;
    DWORD dwMagnitude = fNegative ? 0u - (DWORD)lValue : (DWORD)lValue;
    // 32 bits: the rounding carry may lift 32767 to 32768, which "%d" on 16
    // bits would show as -32768.
    LONG lInteger = (LONG)(dwMagnitude >> 16);
    LONG lFraction = FixedMultiply(lScale, (LONG)(dwMagnitude & 0xFFFF));
    if (lFraction >= lScale) {
        lFraction = 0;
        ++lInteger;
    }

    // At most "-32768" and "10000": 12 bytes with the terminator.
    char szWork[WORK_TEXT_BYTES];
    INT cch = wsprintf(szWork, fNegative ? "-%ld" : "%ld", lInteger);
    INT ichSeparator = cch;
    cch += wsprintf(szWork + cch, "%ld", lFraction + lScale);
    szWork[ichSeparator] = chSeparator;

    // Trailing zeros go, but never the separator itself (which may be "0").
    while (cch > ichSeparator + 1 && szWork[cch - 1] == '0') szWork[--cch] = '\0';
    if (chSeparator == ',' && cch == ichSeparator + 1) {
        szWork[cch++] = '0';
        szWork[cch] = '\0';
    }
    lstrcpy(lpszOut, szWork);
    return lpszOut;
}

LONG TextToFixed(LPCSTR lpszText)
{
    if (lpszText == nullptr) return 0;
    char chSeparator = DecimalSeparator();

    // The work buffer holds 15 characters; a longer text is cut there.
    char szWork[WORK_TEXT_BYTES];
    INT cch = 0;
    while (cch < WORK_TEXT_BYTES - 1 && lpszText[cch] != '\0') {
        szWork[cch] = lpszText[cch];
        ++cch;
    }
    szWork[cch] = '\0';

    BOOL fNegative = 0;
    LPSTR lpszFraction = nullptr;
    for (INT i = 0; i < cch; ++i) {
        if (szWork[i] == chSeparator) {
            szWork[i] = '\0';
            lpszFraction = szWork + i + 1;
            break;
        }
        if (szWork[i] == '-') fNegative = 1;
    }

    LONG lResult = FixedRatio(TextToInt(szWork), 1);
    LONG lFraction = 0;
    if (lpszFraction != nullptr) {
        INT n = lstrlen(lpszFraction);
        if (n > MAX_DECIMALS) {
            lpszFraction[MAX_DECIMALS] = '\0';
            n = MAX_DECIMALS;
        }
        if (n > 0) lFraction = FixedRatio(TextToInt(lpszFraction), PowersOfTen[n]);
    }
    // The sign mark matters for "-0.25", whose integer part reads as 0.
    return (lResult < 0 || fNegative) ? lResult - lFraction : lResult + lFraction;
}

LPSTR IntToText(LPSTR lpszOut, INT nValue)
{
    wsprintf(lpszOut, "%d", nValue);
    return lpszOut;
}

INT TextToInt(LPCSTR lpszText)
{
    if (lpszText == nullptr) return 0;
    BOOL fNegative = 0;
    LONG lValue = 0;
    for (const BYTE* lp = (const BYTE*)lpszText; *lp != 0; ++lp) {
        BYTE ch = *lp;
        if (ch == '-') {
            fNegative = 1;
        } else if (ch >= '0' && ch <= '9') {
            lValue = lValue * 10 + (ch - '0');
            if (lValue > 32767) {
                lValue = 32767;
                break;
            }
        } else if (ch >= 32) {
            break;
        }
    }
    return (INT)(fNegative ? -lValue : lValue);
}

LPSTR IntToHexText(WORD wValue)
{
    wsprintf(szHexText, "%x", wValue);
    return szHexText;
}

WORD HexTextToInt(LPCSTR lpszText)
{
    if (lpszText == nullptr) return 0;
    WORD wValue = 0;
    for (const BYTE* lp = (const BYTE*)lpszText;; ++lp) {
        BYTE ch = *lp;
        WORD wDigit;
        if (ch >= '0' && ch <= '9')
            wDigit = (WORD)(ch - '0');
        else if (ch >= 'a' && ch <= 'f')
            wDigit = (WORD)(ch - 'a' + 10);
        else if (ch >= 'A' && ch <= 'F')
            wDigit = (WORD)(ch - 'A' + 10);
        else
            break;
        wValue = (WORD)(wValue * 16 + wDigit);
    }
    return wValue;
}

void SetControlNumber(HWND hDlg, INT idControl, LONG lValue)
{
    char szText[CONTROL_TEXT_BYTES];
    SetDlgItemText(hDlg, idControl, FixedToText(lValue, szText, -1));
}

LPSTR RgbToText(const BYTE* lpRgb, LPSTR lpszOut)
{
    wsprintf(lpszOut, "%u,%u,%u", (UINT)lpRgb[0], (UINT)lpRgb[1], (UINT)lpRgb[2]);
    return lpszOut;
}

void TextToRgb(LPSTR lpszText, BYTE* lpRgb)
{
    if (lpszText == nullptr) {
        lpRgb[0] = lpRgb[1] = lpRgb[2] = 0;
        return;
    }
    INT cch = lstrlen(lpszText);
    for (INT i = 0; i < cch; ++i)
        if (lpszText[i] == ',') lpszText[i] = '\0';
    // Each piece starts behind the previous one's end; with fewer than two
    // commas the missing pieces start at the text's own end and read as 0.
    INT ich = 0;
    for (INT i = 0; i < 3; ++i) {
        lpRgb[i] = LOBYTE(TextToInt(lpszText + ich));
        while (ich < cch && lpszText[ich] != '\0') ++ich;
        if (ich < cch) ++ich;
    }
}
