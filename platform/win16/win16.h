// The KERNEL, USER and GDI calls that the plug-ins and TSLRUN make, with the
// 16-bit widths and meanings of Windows 3.1. Handles are 16-bit values issued
// from libwin16's tables; far pointers are native pointers.
#pragma once

#include <cstdarg>
#include <cstdint>

extern "C" {

// Fixes the vocabulary that callers and the library share: integer and handle types first, then
// the records, macros and constants built on them, then C-linkage prototypes. Control flows
// through window and dialog procedures, which receive a message number with one 16-bit and one
// 32-bit argument. Senders pack two words into the 32-bit one with MAKELONG, and receivers split
// it with LOWORD and HIWORD. Resource names and types may be small numbers carried in a string
// pointer instead of text.
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
// A 16-bit integer and not C++ bool, so a wider nonzero value can narrow to false: 0x10000 becomes
// 0.
typedef int16_t BOOL;
typedef int16_t INT;
typedef uint16_t UINT;
typedef int32_t LONG;
typedef uint16_t WPARAM;
// Stays 32 bits wide, so a 64-bit native pointer loses its upper half when cast to it.
typedef int32_t LPARAM;
typedef int32_t LRESULT;
typedef DWORD COLORREF;

// Every handle type below is this same type, so the compiler accepts an HBRUSH where an HWND is
// due, and overloads on them would collide.
typedef uint16_t HANDLE;
typedef HANDLE HWND;
typedef HANDLE HINSTANCE;
typedef HANDLE HMODULE;
typedef HANDLE HGLOBAL;
typedef HANDLE HRSRC;
typedef HANDLE HCURSOR;
typedef HANDLE HBRUSH;
typedef HANDLE HGDIOBJ;
typedef HANDLE HBITMAP;
typedef HANDLE HDC;
// Signed, so that a failed open compares equal to HFILE_ERROR; an unsigned type would hold 65535
// and never match -1.
typedef int16_t HFILE;

typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef BYTE* LPBYTE;

typedef struct tagRECT {
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
} RECT, *LPRECT;

typedef struct tagPOINT {
    int16_t x;
    int16_t y;
} POINT;

// The Windows 3.1 layout: 8 bytes.
#pragma pack(push, 2)
typedef struct tagLOGBRUSH {
    UINT lbStyle;
    // Packing puts this field at offset 2, for 2 + 4 + 2 = 8 bytes; natural alignment would move
    // it to offset 4 and pad the record to 12.
    COLORREF lbColor;
    int16_t lbHatch;
} LOGBRUSH;
#pragma pack(pop)
static_assert(sizeof(LOGBRUSH) == 8);

enum : UINT { BS_SOLID = 0, BS_NULL = 1 };

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
// Returns whether the message was handled, in 16 bits, where a WNDPROC returns the message's own
// 32-bit result.
typedef BOOL (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
// A generic procedure pointer; cast to the real type before calling.
typedef void (*FARPROC)(void);

typedef struct tagWNDCLASS {
    UINT style;
    WNDPROC lpfnWndProc;
    INT cbClsExtra;
    INT cbWndExtra;
    HINSTANCE hInstance;
    HANDLE hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASS;

// The result is unsigned: a packed coordinate of -1 comes back as 65535 and needs a cast to
// int16_t.
#define LOWORD(l) ((WORD)((DWORD)(l)&0xFFFF))
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
#define LOBYTE(w) ((BYTE)((w)&0xFF))
#define HIBYTE(w) ((BYTE)(((WORD)(w) >> 8) & 0xFF))
// Each half is cut to a WORD first, so a negative low half cannot spill into the high one:
// MAKELONG(-1, 2) is 0x0002FFFF.
#define MAKELONG(lo, hi) ((LONG)(((DWORD)(WORD)(lo)) | (((DWORD)(WORD)(hi)) << 16)))
#define MAKELPARAM(lo, hi) ((LPARAM)MAKELONG(lo, hi))
// Stores a 16-bit number as a pointer value that must not be dereferenced; test with
// IS_INTRESOURCE before reading a name as text.
#define MAKEINTRESOURCE(id) ((LPCSTR)(uintptr_t)(WORD)(id))
// A null pointer passes this test too, as number 0.
#define IS_INTRESOURCE(p) ((((uintptr_t)(p)) >> 16) == 0)
// Red is the lowest byte: RGB(1, 2, 3) is 0x00030201. Components are cut to 8 bits, so 256 becomes
// 0.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | (((WORD)(BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)((c) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))

// Messages (Windows 3.1 numbers).
enum : UINT {
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_ENABLE = 0x000A,
    WM_SETTEXT = 0x000C,
    WM_GETTEXT = 0x000D,
    WM_GETTEXTLENGTH = 0x000E,
    WM_PAINT = 0x000F,
    WM_CTLCOLOR = 0x0019,
    WM_SETCURSOR = 0x0020,
    WM_SETFOCUS = 0x0007,
    WM_KILLFOCUS = 0x0008,
    WM_INITDIALOG = 0x0110,
    // wParam is the control's id; lParam holds its window in the low word and the notification
    // code in the high word.
    WM_COMMAND = 0x0111,
    WM_MOUSEMOVE = 0x0200,
    WM_LBUTTONDOWN = 0x0201,
    WM_USER = 0x0400,
    // Equal to WM_USER itself: numbers from there up belong to the window class, so the meaning
    // depends on who receives them.
    BM_GETCHECK = WM_USER + 0,
    BM_SETCHECK = WM_USER + 1,
};

// Window styles.
enum : DWORD {
    WS_CHILD = 0x40000000u,
    WS_VISIBLE = 0x10000000u,
    WS_DISABLED = 0x08000000u,
    WS_CLIPSIBLINGS = 0x04000000u,
    WS_BORDER = 0x00800000u,
    WS_GROUP = 0x00020000u,
    WS_TABSTOP = 0x00010000u,
    WS_OVERLAPPED = 0x00000000u,
};

// Negative offsets name built-in fields, while offsets from 0 address the extra bytes reserved at
// registration. GWL_ goes with GetWindowLong, GWW_ with GetWindowWord and GCW_ with GetClassWord.
enum : int16_t {
    GWL_STYLE = -16,
    GWW_ID = -12,
    GWW_HINSTANCE = -6,
    GCW_HBRBACKGROUND = -10,
};

// WM_CTLCOLOR carries one of these in the high word of lParam, with the control's window in the
// low word.
enum : UINT {
    CTLCOLOR_MSGBOX = 0,
    CTLCOLOR_EDIT = 1,
    CTLCOLOR_LISTBOX = 2,
    CTLCOLOR_BTN = 3,
    CTLCOLOR_DLG = 4,
    CTLCOLOR_SCROLLBAR = 5,
    CTLCOLOR_STATIC = 6,
    CTLCOLOR_MAX = 8,
};

enum : INT {
    COLOR_SCROLLBAR = 0,
    COLOR_BACKGROUND = 1,
    COLOR_ACTIVECAPTION = 2,
    COLOR_INACTIVECAPTION = 3,
    COLOR_MENU = 4,
    COLOR_WINDOW = 5,
    COLOR_WINDOWFRAME = 6,
    COLOR_MENUTEXT = 7,
    COLOR_WINDOWTEXT = 8,
    COLOR_CAPTIONTEXT = 9,
    COLOR_ACTIVEBORDER = 10,
    COLOR_INACTIVEBORDER = 11,
    COLOR_APPWORKSPACE = 12,
    COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14,
    COLOR_BTNFACE = 15,
    COLOR_BTNSHADOW = 16,
    COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18,
    COLOR_INACTIVECAPTIONTEXT = 19,
    COLOR_BTNHIGHLIGHT = 20,
};

enum : INT {
    WHITE_BRUSH = 0,
    LTGRAY_BRUSH = 1,
    GRAY_BRUSH = 2,
    DKGRAY_BRUSH = 3,
    BLACK_BRUSH = 4,
    NULL_BRUSH = 5,
};

// The MB_ values are bits to be combined with OR; IDOK is a result of MessageBox, not a flag.
enum : UINT {
    MB_OK = 0x0000,
    MB_ICONINFORMATION = 0x0040,
    MB_TASKMODAL = 0x2000,
    IDOK = 1,
};

enum : UINT {
    BST_UNCHECKED = 0,
    BST_CHECKED = 1,
};

// Resource types.
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_RCDATA MAKEINTRESOURCE(10)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)

// System cursors.
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_WAIT MAKEINTRESOURCE(32514)

enum : INT {
    HFILE_ERROR = -1,
    OF_READ = 0,
    OF_WRITE = 1,
    OF_READWRITE = 2,
};

// KERNEL
FARPROC MakeProcInstance(FARPROC lpProc, HINSTANCE hInstance);
void FreeProcInstance(FARPROC lpProc);
HINSTANCE LoadLibrary(LPCSTR lpszLibFileName);
void FreeLibrary(HINSTANCE hInstance);
FARPROC GetProcAddress(HINSTANCE hInstance, LPCSTR lpszProcName);
INT GetModuleFileName(HINSTANCE hInstance, LPSTR lpszFileName, INT cbFileName);

// The handle found here goes to LoadResource and SizeofResource; the handle LoadResource returns
// goes to LockResource, and later to GlobalUnlock and FreeResource.
HRSRC FindResource(HINSTANCE hInstance, LPCSTR lpszName, LPCSTR lpszType);
HGLOBAL LoadResource(HINSTANCE hInstance, HRSRC hResInfo);
void* LockResource(HGLOBAL hResData);
DWORD SizeofResource(HINSTANCE hInstance, HRSRC hResInfo);
BOOL GlobalUnlock(HGLOBAL hGlobal);
BOOL FreeResource(HGLOBAL hResData);

INT GetProfileString(LPCSTR lpszSection, LPCSTR lpszEntry, LPCSTR lpszDefault, LPSTR lpszReturnBuffer,
                     INT cbReturnBuffer);

HFILE _lcreat(LPCSTR lpszFileName, INT fnAttribute);
HFILE _lopen(LPCSTR lpszFileName, INT fnOpenMode);
LONG _llseek(HFILE hf, LONG lOffset, INT nOrigin);
// By the Windows convention failure is HFILE_ERROR in an unsigned result, 65535, so cast to INT
// before comparing with it.
UINT _lwrite(HFILE hf, const void* hpvBuffer, UINT cbBuffer);
UINT _lread(HFILE hf, void* hpvBuffer, UINT cbBuffer);
HFILE _lclose(HFILE hf);

INT lstrlen(LPCSTR lpszString);
LPSTR lstrcpy(LPSTR lpszString1, LPCSTR lpszString2);
LPSTR lstrcat(LPSTR lpszString1, LPCSTR lpszString2);

// Calendar time in seconds, the clock that seeding reads.
LONG Win16Time(void);

// USER: windows and classes
BOOL RegisterClass(const WNDCLASS* lpwc);
BOOL UnregisterClass(LPCSTR lpszClassName, HINSTANCE hInstance);
HWND CreateWindow(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, INT x, INT y, INT nWidth, INT nHeight,
                  HWND hwndParent, WORD wId, HINSTANCE hInstance, void* lpvParam);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
HWND GetParent(HWND hwnd);
LRESULT SendMessage(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
LONG GetWindowLong(HWND hwnd, INT nOffset);
LONG SetWindowLong(HWND hwnd, INT nOffset, LONG lNewLong);
WORD GetWindowWord(HWND hwnd, INT nOffset);
WORD GetClassWord(HWND hwnd, INT nOffset);
INT GetClassName(HWND hwnd, LPSTR lpszClassName, INT cchClassName);
// Client coordinates start at 0, 0, so right and bottom are the width and height; GetWindowRect
// gives screen coordinates instead.
void GetClientRect(HWND hwnd, LPRECT lprc);
void GetWindowRect(HWND hwnd, LPRECT lprc);
BOOL MoveWindow(HWND hwnd, INT x, INT y, INT nWidth, INT nHeight, BOOL fRepaint);
BOOL EnableWindow(HWND hwnd, BOOL fEnable);
BOOL IsWindowEnabled(HWND hwnd);
void InvalidateRect(HWND hwnd, const RECT* lprc, BOOL fErase);
HWND GetFocus(void);
HWND SetFocus(HWND hwnd);
INT GetWindowText(HWND hwnd, LPSTR lpsz, INT cbMax);
void SetWindowText(HWND hwnd, LPCSTR lpsz);

// USER: dialog items
HWND GetDlgItem(HWND hwndDlg, INT idDlgItem);
INT GetDlgItemText(HWND hwndDlg, INT idDlgItem, LPSTR lpsz, INT cbMax);
void SetDlgItemText(HWND hwndDlg, INT idDlgItem, LPCSTR lpsz);
// fSigned chooses how the 16 bits are read: 0xFFFF shows as -1 when set and as 65535 when not.
void SetDlgItemInt(HWND hwndDlg, INT idDlgItem, UINT uValue, BOOL fSigned);
LRESULT SendDlgItemMessage(HWND hwndDlg, INT idDlgItem, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Clears the other buttons whose ids lie between the first and last, so a group needs consecutive
// ids.
void CheckRadioButton(HWND hwndDlg, INT idFirstButton, INT idLastButton, INT idCheckButton);
UINT IsDlgButtonChecked(HWND hwndDlg, INT idButton);

// USER: cursors, message box, colours, text formatting
HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR lpszCursor);
HCURSOR SetCursor(HCURSOR hcur);
INT MessageBox(HWND hwndParent, LPCSTR lpszText, LPCSTR lpszTitle, UINT fuStyle);
COLORREF GetSysColor(INT nIndex);
// No buffer size is passed, so the caller must provide room for the longest result.
INT wsprintf(LPSTR lpszOutput, LPCSTR lpszFormat, ...);
INT wvsprintf(LPSTR lpszOutput, LPCSTR lpszFormat, va_list args);

// GDI
HGDIOBJ GetStockObject(INT fnObject);
INT GetObject(HGDIOBJ hgdiobj, INT cbBuffer, void* lpvObject);
HBRUSH CreateSolidBrush(COLORREF clrref);
// Ends the life of a brush from CreateSolidBrush; stock objects need no such call.
BOOL DeleteObject(HGDIOBJ hgdiobj);
COLORREF SetTextColor(HDC hdc, COLORREF clrref);
COLORREF SetBkColor(HDC hdc, COLORREF clrref);
COLORREF GetTextColor(HDC hdc);
COLORREF GetBkColor(HDC hdc);
HDC GetDC(HWND hwnd);
INT ReleaseDC(HWND hwnd, HDC hdc);

}  // extern "C"
