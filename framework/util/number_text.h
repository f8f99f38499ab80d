// Numbers as text for the settings panels: 16.16 fixed-point values with the
// user's decimal separator, signed decimal and hexadecimal integers, and
// colour triples as three comma-separated numbers.
#pragma once

#include "platform/win16/win16.h"

// The decimal separator, read from WIN.INI ([intl] sDecimal, default ".") by
// the first conversion that needs it and kept; 0 until then. While the
// setting is empty it stays 0, is read again at every use, and "." serves.
extern char chDecimalSeparator;

// The value (magnitude below 32768.0) with nDecimals decimals (0 to 4; a
// larger count counts as 4), trailing zeros removed; a negative nDecimals
// gives 4 decimals, and below -1 the separator "." whatever the setting.
// lpszOut must hold 13 bytes.
LPSTR FixedToText(LONG lValue, LPSTR lpszOut, INT nDecimals);
// Reads "[-]digits[<separator>digits]"; only the first 15 characters count
// and only 4 decimals. A null text gives 0.
LONG TextToFixed(LPCSTR lpszText);

// "%d" into lpszOut, which must hold 7 bytes.
LPSTR IntToText(LPSTR lpszOut, INT nValue);
// Digits until the first character that is not one, "-" (negates, wherever
// it stands) or a control character 1 to 31 (skipped); at most 32767. A null
// text gives 0.
INT TextToInt(LPCSTR lpszText);

// Lower-case hexadecimal digits in a static buffer, valid until the next call.
LPSTR IntToHexText(WORD wValue);
// Hexadecimal digits of either case until the first other character,
// wrapping in 16 bits.
WORD HexTextToInt(LPCSTR lpszText);

// Sets a panel control's text to the value with 4 decimals at most.
void SetControlNumber(HWND hDlg, INT idControl, LONG lValue);

// "b0,b1,b2" into lpszOut, which must hold 12 bytes.
LPSTR RgbToText(const BYTE* lpRgb, LPSTR lpszOut);
// Three comma-separated numbers, each taken modulo 256. Every comma in the
// text becomes a zero byte; a missing piece reads as 0.
void TextToRgb(LPSTR lpszText, BYTE* lpRgb);
