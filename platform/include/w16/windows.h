// Declarations of the Windows 3.0 programming interface as w16 provides it.
//
// Widths follow the 16-bit system: handles, int, UINT, WPARAM and BOOL are 16 bits;
// LONG, DWORD, LPARAM and LRESULT are 32 bits. Pointers ("far pointers") are host
// pointers. Every call has C linkage so that modules can be loaded by name.
#pragma once

#include <stdarg.h>
#include <stdint.h>

#define FAR
#define NEAR
#define PASCAL
#define CALLBACK
#define WINAPI
#define _export
#define EXPORT

#ifndef NULL
#define NULL 0
#endif

#define TRUE 1
#define FALSE 0

// Sums of INT values are computed in the host's wider int and cut to 16 bits when stored: 30000 +
// 10000 is 40000 in an expression but -25536 once assigned to an INT.
typedef int16_t INT;
typedef uint16_t UINT;
// An integer, not the C++ bool. Storing a value keeps its low 16 bits instead of testing it for
// nonzero, so a flag of 0x10000 becomes FALSE; compare with 0 before assigning a wider value.
typedef uint16_t BOOL;
typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
// A fixed 32 bits rather than the host's long, which is 64 bits on LP64 systems; the L suffix on
// constants below therefore does not give them this type.
typedef int32_t LONG;
typedef uint16_t WPARAM;
// Has room for two packed 16-bit halves, but not for a 64-bit host pointer, which would lose its
// upper half in a cast.
typedef int32_t LPARAM;
typedef int32_t LRESULT;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef BYTE* LPBYTE;

// The handle types below are aliases of this one integer, so the compiler neither rejects an HWND
// passed where an HDC is due nor tells them apart in C++ overloads.
typedef uint16_t HANDLE;
typedef HANDLE HWND;
typedef HANDLE HINSTANCE;
typedef HANDLE HMODULE;
typedef HANDLE HTASK;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HANDLE HDC;
typedef HANDLE HGDIOBJ;
typedef HANDLE HBRUSH;
typedef HANDLE HPEN;
typedef HANDLE HFONT;
typedef HANDLE HBITMAP;
typedef HANDLE HRGN;
typedef HANDLE HMENU;
typedef HANDLE HICON;
typedef HANDLE HCURSOR;
// Signed, unlike the other handles, because failure is reported as -1 and 0 can be a valid file
// handle.
typedef INT HFILE;
typedef DWORD COLORREF;

// A window procedure. (The console library exports its own window procedure under the
// name WNDPROC, so the type has another name here.)
typedef LRESULT (*WNDPROCFN)(HWND, UINT, WPARAM, LPARAM);
// A procedure passed to the system, as returned by MakeProcInstance. Its type says
// nothing of the arguments; it is cast to the callback's real type where it is called.
typedef void (*FARPROC)(void);
// The shape of the callback behind the FARPROC that EnumWindows and EnumChildWindows take. It
// returns nonzero to go on and 0 to stop the enumeration.
typedef BOOL (*WNDENUMPROC)(HWND, LPARAM);
// The shape of the callback behind SetTimer's FARPROC. Its arguments are the window, the message
// WM_TIMER, the timer's id and the current tick count.
typedef void (*TIMERPROC)(HWND, UINT, UINT, DWORD);

#define LOBYTE(w) ((BYTE)((w) & 0xFF))
// The cast to WORD comes first, so bits above the low word are dropped: HIBYTE(0x12345678) is
// 0x56.
#define HIBYTE(w) ((BYTE)(((WORD)(w) >> 8) & 0xFF))
// The result is unsigned. A packed coordinate of -5 comes back as 65531, so cast the result to INT
// where negative values can occur, such as mouse positions during capture.
#define LOWORD(l) ((WORD)((DWORD)(l) & 0xFFFF))
// Converting to DWORD before the shift brings in zeros from the left even for a negative LONG:
// 0x80010002 gives 0x8001. As with LOWORD, a signed half needs a cast to INT.
#define HIWORD(l) ((WORD)(((DWORD)(l) >> 16) & 0xFFFF))
// Each half is cut to 16 bits before joining; otherwise the sign bits of a negative low half would
// overwrite the high half. MAKELONG(-1, 2) is 0x0002FFFF. The high half is widened to DWORD before
// the shift so that its top bit does not land in the sign of an int.
#define MAKELONG(lo, hi) ((LONG)(((WORD)(lo)) | (((DWORD)((WORD)(hi))) << 16)))
#define MAKELPARAM(lo, hi) MAKELONG(lo, hi)
// Red sits in the lowest byte: RGB(0x12, 0x34, 0x56) is 0x00563412. This is the reverse of the
// 0x00RRGGBB that TestSession::pixel returns, so the two cannot be compared directly. A component
// of 256 wraps to 0.
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r)) | ((WORD)((BYTE)(g)) << 8) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(c) ((BYTE)(c))
#define GetGValue(c) ((BYTE)(((WORD)(c)) >> 8))
#define GetBValue(c) ((BYTE)((c) >> 16))
// Carries a 16-bit number in the value of a string pointer. The result points at no text, so code
// that takes a name has to check whether the value is at most 0xFFFF before reading through it.
#define MAKEINTRESOURCE(i) ((LPCSTR)(uintptr_t)((WORD)(i)))

// Right and bottom lie just outside the rectangle: left 10 and right 15 cover the five columns 10
// to 14, and right - left is the width.
typedef struct tagRECT {
    INT left;
    INT top;
    INT right;
    INT bottom;
} RECT, *LPRECT;

typedef struct tagPOINT {
    INT x;
    INT y;
} POINT, *LPPOINT;

// GetMessage and PeekMessage fill this in and DispatchMessage hands its first four fields to the
// window procedure. The point is the mouse position in screen coordinates, whereas mouse messages
// such as WM_MOUSEMOVE pack client coordinates into lParam.
typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
} MSG, *LPMSG;

// Filled in by BeginPaint and given back unchanged to EndPaint. A nonzero fErase means the
// background still has to be erased by the program; rcPaint bounds the area to draw, in client
// coordinates.
typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
} PAINTSTRUCT, *LPPAINTSTRUCT;

typedef struct tagWNDCLASS {
    UINT style;
    WNDPROCFN lpfnWndProc;
    INT cbClsExtra;
    INT cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    // Either a brush handle or, by Windows convention, a COLOR_ number plus 1, as in COLOR_WINDOW
    // + 1. The 1 is added because COLOR_SCROLLBAR is 0, and 0 here means that no background is
    // erased.
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASS, *LPWNDCLASS;

// Ascent and descent add up to tmHeight, which already includes the internal leading. External
// leading is not included, so lines of text are spaced tmHeight + tmExternalLeading apart.
typedef struct tagTEXTMETRIC {
    INT tmHeight;
    INT tmAscent;
    INT tmDescent;
    INT tmInternalLeading;
    INT tmExternalLeading;
    INT tmAveCharWidth;
    INT tmMaxCharWidth;
    INT tmWeight;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
    INT tmOverhang;
    INT tmDigitizedAspectX;
    INT tmDigitizedAspectY;
} TEXTMETRIC, *LPTEXTMETRIC;

// With natural alignment there is no padding: 1 + 1 + 2 + 4 + 128 is 136 bytes, a size that still
// fits the single byte of cBytes.
typedef struct tagOFSTRUCT {
    BYTE cBytes;
    BYTE fFixedDisk;
    UINT nErrCode;
    BYTE reserved[4];
    char szPathName[128];
} OFSTRUCT, *LPOFSTRUCT;

#pragma pack(push, 1)
// The fields add up to 40 bytes with or without packing. What packing changes is the alignment,
// which becomes 1, so the struct can be laid over bitmap data that starts at any address.
typedef struct tagBITMAPINFOHEADER {
    DWORD biSize;
    // In pixels. Each row of an uncompressed bitmap is padded to a multiple of four bytes: 10
    // pixels of 24 bits take 30 bytes and are stored in 32.
    LONG biWidth;
    // A positive height means that the rows are stored bottom up, the first row in memory being
    // the lowest on the screen.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    // 0 stands for the full colour table of the bit depth, 16 entries at 4 bits and 256 at 8, so
    // it must not be read as an empty table.
    DWORD biClrUsed;
    DWORD biClrImportant;
} BITMAPINFOHEADER, *LPBITMAPINFOHEADER;

// Blue comes first in memory, while a COLORREF holds red in its lowest byte. Convert field by
// field with RGB rather than copying the four bytes.
typedef struct tagRGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
} RGBQUAD;

// The array of one entry marks where a colour table of variable length begins. sizeof gives 44,
// but a 16-colour bitmap needs 40 + 16 * 4 = 104 bytes, so allocate by the number of colours.
typedef struct tagBITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
} BITMAPINFO, *LPBITMAPINFO;
#pragma pack(pop)

// ---------------------------------------------------------------- messages
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
// wParam holds one of the SIZE kinds below; LOWORD and HIWORD of lParam are the new client width
// and height.
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
// Comes up as long as the window has an update region, so a handler that neither calls BeginPaint
// nor validates the area gets it again and again.
#define WM_PAINT 0x000F
#define WM_CLOSE 0x0010
#define WM_QUERYENDSESSION 0x0011
// Makes GetMessage return 0, which ends the usual message loop; it is not delivered to a window
// procedure. wParam carries the exit code given to PostQuitMessage.
#define WM_QUIT 0x0012
#define WM_QUERYOPEN 0x0013
#define WM_ERASEBKGND 0x0014
#define WM_SYSCOLORCHANGE 0x0015
#define WM_ENDSESSION 0x0016
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_CANCELMODE 0x001F
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
// wParam is a virtual key, not a character. The WM_CHAR that goes with it is produced by
// TranslateMessage, so a loop without that call gets no text.
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_INITMENUPOPUP 0x0117
#define WM_MENUSELECT 0x011F
#define WM_MENUCHAR 0x0120
#define WM_ENTERIDLE 0x0121
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
// Windows sends double clicks just to windows whose class has CS_DBLCLKS; others get a second
// WM_LBUTTONDOWN.
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_RENDERFORMAT 0x0305
#define WM_RENDERALLFORMATS 0x0306
#define WM_DESTROYCLIPBOARD 0x0307
#define WM_DRAWCLIPBOARD 0x0308
#define WM_USER 0x0400

// ---------------------------------------------------------------- window styles
#define WS_OVERLAPPED 0x00000000L
// The top bit of the style, so a popup window's style read as a LONG with GetWindowLong is
// negative. Cast it to DWORD before comparing it for equality with these constants.
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Two bits, WS_BORDER and WS_DLGFRAME together. A bare & is nonzero for a window with just a
// border, so test (style & WS_CAPTION) == WS_CAPTION.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
// This bit and the next are also WS_MINIMIZEBOX and WS_MAXIMIZEBOX. They mean grouping and tab
// stops on child controls, and caption buttons on windows with a caption.
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
// Comes to 0x00CF0000. WS_VISIBLE is not part of it, so a window created with this style alone
// stays hidden until ShowWindow.
#define WS_OVERLAPPEDWINDOW \
    (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)
#define WS_POPUPWINDOW (WS_POPUP | WS_BORDER | WS_SYSMENU)
#define WS_CHILDWINDOW WS_CHILD

// ---------------------------------------------------------------- class styles
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_KEYCVTWINDOW 0x0004
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_CLASSDC 0x0040
#define CS_PARENTDC 0x0080
#define CS_NOKEYCVT 0x0100
#define CS_NOCLOSE 0x0200
#define CS_SAVEBITS 0x0800
#define CS_BYTEALIGNCLIENT 0x1000
#define CS_BYTEALIGNWINDOW 0x2000
#define CS_GLOBALCLASS 0x4000

// The cast makes this -32768. Without it the constant would be 32768, which an INT parameter can
// never equal.
#define CW_USEDEFAULT ((INT)0x8000)

// ---------------------------------------------------------------- ShowWindow
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_MAXIMIZE 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWMINNOACTIVE 7
#define SW_SHOWNA 8
#define SW_RESTORE 9

// WM_SIZE kinds
#define SIZENORMAL 0
#define SIZEICONIC 1
#define SIZEFULLSCREEN 2

// ---------------------------------------------------------------- PeekMessage
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002

// ---------------------------------------------------------------- scroll bars
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3

#define SB_LINEUP 0
#define SB_LINEDOWN 1
#define SB_PAGEUP 2
#define SB_PAGEDOWN 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_BOTTOM 7
#define SB_ENDSCROLL 8

// ---------------------------------------------------------------- virtual keys
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
// The digit keys are consecutive, so the digit is the key minus VK_NUMPAD0: 0x67 - 0x60 is 7. The
// function keys from VK_F1 on work the same way.
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91

// ---------------------------------------------------------------- message boxes
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
// A message box type is four small numbers packed together, each taken out with a mask. 0x0124
// splits into 0x0004, MB_YESNO; 0x0020, MB_ICONQUESTION; and 0x0100, MB_DEFBUTTON2.
#define MB_TYPEMASK 0x000F
#define MB_ICONHAND 0x0010
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040
// Mask first and then compare for equality: MB_ICONEXCLAMATION, 0x30, has the bits of both
// MB_ICONHAND and MB_ICONQUESTION, so testing single bits would mistake it for either.
#define MB_ICONMASK 0x00F0
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_ICONSTOP MB_ICONHAND
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_DEFMASK 0x0F00
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000
#define MB_NOFOCUS 0x8000

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// ---------------------------------------------------------------- memory
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_NOT_BANKED 0x1000
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GMEM_NOTIFY 0x4000
// GMEM_FIXED is 0, so what separates GHND, 0x0042, from GPTR, 0x0040, is the movable bit. Fixed
// memory is recognised by that bit being clear.
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_NOCOMPACT 0x0010
#define LMEM_NODISCARD 0x0020
#define LMEM_ZEROINIT 0x0040
#define LMEM_MODIFY 0x0080
#define LMEM_DISCARDABLE 0x0F00
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

// ---------------------------------------------------------------- files
#define OF_READ 0x0000
#define OF_WRITE 0x0001
#define OF_READWRITE 0x0002
#define OF_SHARE_COMPAT 0x0000
// The sharing modes are numbers in bits 4 to 6, not independent flags: 0x0030 denies reading and
// is not a union of 0x0010 and 0x0020. Use one of them, combined with one access mode and the OF_
// flags.
#define OF_SHARE_EXCLUSIVE 0x0010
#define OF_SHARE_DENY_WRITE 0x0020
#define OF_SHARE_DENY_READ 0x0030
#define OF_SHARE_DENY_NONE 0x0040
#define OF_PARSE 0x0100
#define OF_DELETE 0x0200
#define OF_VERIFY 0x0400
#define OF_CANCEL 0x0800
#define OF_CREATE 0x1000
#define OF_PROMPT 0x2000
#define OF_EXIST 0x4000
#define OF_REOPEN 0x8000

// Compare it with an HFILE. The UINT that _lread and _lwrite return holds this failure as 65535,
// and both sides widen to the host's int, where 65535 is not -1; cast such a result to HFILE
// first.
#define HFILE_ERROR ((HFILE)-1)

// ---------------------------------------------------------------- GetWinFlags
#define WF_PMODE 0x0001
#define WF_CPU286 0x0002
#define WF_CPU386 0x0004
#define WF_CPU486 0x0008
#define WF_STANDARD 0x0010
#define WF_WIN286 0x0010
#define WF_ENHANCED 0x0020
#define WF_WIN386 0x0020
#define WF_CPU086 0x0040
#define WF_CPU186 0x0080
#define WF_LARGEFRAME 0x0100
#define WF_SMALLFRAME 0x0200
#define WF_80x87 0x0400

// ---------------------------------------------------------------- system metrics
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYKANJIWINDOW 18
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_DEBUG 22
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
// One more than the highest index above, for sizing a table of metrics. Indices 24 to 27 are
// inside that range but have no name here.
#define SM_CMETRICS 36

// ---------------------------------------------------------------- system colours
#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18

// ---------------------------------------------------------------- icons and cursors
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)

// The cursor numbers overlap the icon numbers, IDC_ARROW and IDI_APPLICATION both being 32512.
// What is loaded depends on whether LoadCursor or LoadIcon gets the number; for these predefined
// ones the instance is 0.
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
#define IDC_CROSS MAKEINTRESOURCE(32515)
#define IDC_UPARROW MAKEINTRESOURCE(32516)
#define IDC_SIZE MAKEINTRESOURCE(32640)
#define IDC_ICON MAKEINTRESOURCE(32641)
#define IDC_SIZENWSE MAKEINTRESOURCE(32642)
#define IDC_SIZENESW MAKEINTRESOURCE(32643)
#define IDC_SIZEWE MAKEINTRESOURCE(32644)
#define IDC_SIZENS MAKEINTRESOURCE(32645)

// resource types
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_GROUP_CURSOR MAKEINTRESOURCE(12)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)

// ---------------------------------------------------------------- GDI
#define WHITE_BRUSH 0
#define LTGRAY_BRUSH 1
#define GRAY_BRUSH 2
#define DKGRAY_BRUSH 3
#define BLACK_BRUSH 4
#define NULL_BRUSH 5
#define HOLLOW_BRUSH NULL_BRUSH
#define WHITE_PEN 6
#define BLACK_PEN 7
#define NULL_PEN 8
#define OEM_FIXED_FONT 10
#define ANSI_FIXED_FONT 11
#define ANSI_VAR_FONT 12
#define SYSTEM_FONT 13
#define DEVICE_DEFAULT_FONT 14
#define DEFAULT_PALETTE 15
#define SYSTEM_FIXED_FONT 16

#define TRANSPARENT 1
#define OPAQUE 2

#define DIB_RGB_COLORS 0
#define DIB_PAL_COLORS 1
#define BI_RGB 0L
#define BI_RLE8 1L
#define BI_RLE4 2L

// The byte 0xCC is a truth table of the operation. With source as 0xCC, destination as 0xAA and
// pattern as 0xF0, the others follow: SRCAND is 0xCC & 0xAA = 0x88, SRCPAINT 0xCC | 0xAA = 0xEE,
// SRCINVERT 0xCC ^ 0xAA = 0x66, and DSTINVERT the complement of 0xAA, 0x55.
#define SRCCOPY 0x00CC0020L
#define SRCPAINT 0x00EE0086L
#define SRCAND 0x008800C6L
#define SRCINVERT 0x00660046L
#define BLACKNESS 0x00000042L
#define WHITENESS 0x00FF0062L
#define PATCOPY 0x00F00021L
#define DSTINVERT 0x00550009L

// ---------------------------------------------------------------- window words
#define GWL_WNDPROC (-4)
// Negative indices name the system's own fields of a window; indices from 0 up are byte offsets
// into the cbWndExtra bytes. GWW_ names go with GetWindowWord and GWL_ names with GetWindowLong.
#define GWW_HINSTANCE (-6)
#define GWW_HWNDPARENT (-8)
#define GWW_ID (-12)
#define GWL_STYLE (-16)

// ---------------------------------------------------------------- menus
#define MF_INSERT 0x0000
// Shares its value with MF_HILITE, as MF_APPEND does with MF_OWNERDRAW; the call a flag is passed
// to decides which is meant.
#define MF_CHANGE 0x0080
#define MF_APPEND 0x0100
#define MF_DELETE 0x0200
#define MF_REMOVE 0x1000
#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400
#define MF_SEPARATOR 0x0800
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
#define MF_UNCHECKED 0x0000
#define MF_CHECKED 0x0008
#define MF_STRING 0x0000
#define MF_BITMAP 0x0004
#define MF_OWNERDRAW 0x0100
// The id argument is then the handle of the popup menu, which fits because HMENU and UINT are both
// 16 bits.
#define MF_POPUP 0x0010
#define MF_MENUBARBREAK 0x0020
#define MF_MENUBREAK 0x0040
#define MF_HILITE 0x0080
#define MF_UNHILITE 0x0000
#define MF_HELP 0x4000
#define MF_SYSMENU 0x2000
#define MF_MOUSESELECT 0x8000

// ---------------------------------------------------------------- clipboard formats
#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_METAFILEPICT 3
#define CF_SYLK 4
#define CF_DIF 5
#define CF_TIFF 6
#define CF_OEMTEXT 7
#define CF_DIB 8
#define CF_PALETTE 9
#define CF_OWNERDISPLAY 0x0080
#define CF_DSPTEXT 0x0081
#define CF_DSPBITMAP 0x0082
#define CF_DSPMETAFILEPICT 0x0083
#define CF_PRIVATEFIRST 0x0200
#define CF_PRIVATELAST 0x02FF
#define CF_GDIOBJFIRST 0x0300
#define CF_GDIOBJLAST 0x03FF

// ---------------------------------------------------------------- system commands
#define SC_SIZE 0xF000
// In WM_SYSCOMMAND the low four bits of wParam are used by the system, so mask before comparing:
// 0xF012 & 0xFFF0 is 0xF010, SC_MOVE.
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_VSCROLL 0xF070
#define SC_HSCROLL 0xF080
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_ARRANGE 0xF110
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130
#define SC_ICON SC_MINIMIZE
#define SC_ZOOM SC_MAXIMIZE

// ---------------------------------------------------------------- hit tests
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTGROWBOX 4
#define HTSIZE HTGROWBOX
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTREDUCE 8
#define HTMINBUTTON HTREDUCE
#define HTZOOM 9
#define HTMAXBUTTON HTZOOM
// The eight sizing edges and corners run without a gap from 10 to HTBOTTOMRIGHT, 17, so a range
// check recognises them.
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18

#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

#ifdef __cplusplus
extern "C" {
#endif

// The program's entry point, defined by every program.
INT WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, INT nCmdShow);

// ================================================================ KERNEL
HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
void* GlobalLock(HGLOBAL mem);
BOOL GlobalUnlock(HGLOBAL mem);
HGLOBAL GlobalFree(HGLOBAL mem);  // 0 on success, the handle on failure
DWORD GlobalSize(HGLOBAL mem);
// Size comes before flags here, the other way round from GlobalAlloc. Both are integers, so
// swapped arguments compile without an error.
HGLOBAL GlobalReAlloc(HGLOBAL mem, DWORD bytes, UINT flags);

// The size is 16 bits wide: a request for 65536 bytes arrives as 0, so check larger sizes before
// the call.
HLOCAL LocalAlloc(UINT flags, UINT bytes);
void* LocalLock(HLOCAL mem);
BOOL LocalUnlock(HLOCAL mem);
HLOCAL LocalFree(HLOCAL mem);  // 0 on success, the handle on failure
UINT LocalSize(HLOCAL mem);

INT GetInstanceData(HINSTANCE instance, BYTE* data, INT count);
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE instance);
void FreeProcInstance(FARPROC proc);

DWORD GetVersion(void);
DWORD GetWinFlags(void);
INT GetNumTasks(void);
INT GetModuleFileName(HINSTANCE module, LPSTR filename, INT size);
HANDLE GetModuleHandle(LPCSTR module_name);
HTASK GetCurrentTask(void);
// Milliseconds in 32 bits, wrapping to 0 after about 49.7 days. Subtract two readings as DWORD to
// get an elapsed time that stays right across the wrap.
DWORD GetTickCount(void);
void Yield(void);

HFILE OpenFile(LPCSTR filename, OFSTRUCT* of, UINT style);
UINT _lread(HFILE file, void* buffer, UINT bytes);
UINT _lwrite(HFILE file, const void* buffer, UINT bytes);
LONG _llseek(HFILE file, LONG offset, INT origin);
HFILE _lclose(HFILE file);
HFILE _lopen(LPCSTR path, INT mode);

LPSTR lstrcpy(LPSTR dest, LPCSTR src);
LPSTR lstrcat(LPSTR dest, LPCSTR src);
INT lstrlen(LPCSTR s);
INT lstrcmp(LPCSTR a, LPCSTR b);
INT lstrcmpi(LPCSTR a, LPCSTR b);

// ================================================================ USER
BOOL RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCSTR class_name, HINSTANCE instance);
// For a child window the menu argument is not a menu but the child's id, the number it reports in
// WM_COMMAND.
HWND CreateWindow(LPCSTR class_name, LPCSTR window_name, DWORD style, INT x, INT y, INT width,
                  INT height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
BOOL ShowWindow(HWND hwnd, INT cmd_show);
void UpdateWindow(HWND hwnd);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);
void SetWindowText(HWND hwnd, LPCSTR text);
INT GetWindowText(HWND hwnd, LPSTR text, INT max_count);
INT GetWindowTextLength(HWND hwnd);
INT GetClassName(HWND hwnd, LPSTR class_name, INT max_count);
void GetWindowRect(HWND hwnd, RECT* rect);
void GetClientRect(HWND hwnd, RECT* rect);
void MoveWindow(HWND hwnd, INT x, INT y, INT width, INT height, BOOL repaint);
WORD GetWindowWord(HWND hwnd, INT index);
LONG GetWindowLong(HWND hwnd, INT index);
HWND GetDesktopWindow(void);
HWND GetParent(HWND hwnd);
HWND GetActiveWindow(void);
HWND SetActiveWindow(HWND hwnd);
void ClientToScreen(HWND hwnd, POINT* point);
void ScreenToClient(HWND hwnd, POINT* point);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Takes a FARPROC, while WNDCLASS holds a WNDPROCFN, so a window procedure has to be cast for this
// call.
LRESULT CallWindowProc(FARPROC proc, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Returns 0 for WM_QUIT and nonzero for other messages. With first and last both 0, messages are
// not filtered by number.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
BOOL TranslateMessage(const MSG* msg);
LONG DispatchMessage(const MSG* msg);
// Returns after the window procedure has handled the message, with its result; PostMessage puts
// the message in a queue and returns at once.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
void PostQuitMessage(INT exit_code);
DWORD GetMessageTime(void);
BOOL InSendMessage(void);

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
HDC GetDC(HWND hwnd);
INT ReleaseDC(HWND hwnd, HDC hdc);
void InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
void ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
void ScrollWindow(HWND hwnd, INT dx, INT dy, const RECT* scroll_rect, const RECT* clip_rect);

void SetScrollRange(HWND hwnd, INT bar, INT min_pos, INT max_pos, BOOL redraw);
INT SetScrollPos(HWND hwnd, INT bar, INT pos, BOOL redraw);
INT GetScrollPos(HWND hwnd, INT bar);
void GetScrollRange(HWND hwnd, INT bar, INT* min_pos, INT* max_pos);

void CreateCaret(HWND hwnd, HBITMAP bitmap, INT width, INT height);
void DestroyCaret(void);
void SetCaretPos(INT x, INT y);
void GetCaretPos(POINT* point);
// Hiding adds up: after two calls of HideCaret it takes two of ShowCaret before the caret is seen
// again.
void ShowCaret(HWND hwnd);
void HideCaret(HWND hwnd);
void SetCaretBlinkTime(UINT ms);
UINT GetCaretBlinkTime(void);

HMENU CreateMenu(void);
HMENU CreatePopupMenu(void);
BOOL AppendMenu(HMENU menu, UINT flags, UINT id_or_popup, LPCSTR text);
BOOL SetMenu(HWND hwnd, HMENU menu);
HMENU GetMenu(HWND hwnd);
void DrawMenuBar(HWND hwnd);
BOOL DestroyMenu(HMENU menu);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT id_or_popup, LPCSTR text);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
INT EnableMenuItem(HMENU menu, UINT position, UINT flags);
INT CheckMenuItem(HMENU menu, UINT position, UINT flags);
INT GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, INT position);
UINT GetMenuState(HMENU menu, UINT position, UINT flags);
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

BOOL OpenClipboard(HWND hwnd);
BOOL CloseClipboard(void);
BOOL EmptyClipboard(void);
// On success the memory belongs to the clipboard, and the program must not free it. Windows
// expects the clipboard to have been opened, and emptied to take ownership, before this.
HANDLE SetClipboardData(UINT format, HANDLE mem);
HANDLE GetClipboardData(UINT format);
BOOL IsClipboardFormatAvailable(UINT format);
UINT EnumClipboardFormats(UINT format);
INT CountClipboardFormats(void);
HWND GetClipboardOwner(void);
HWND GetOpenClipboardWindow(void);
void AnsiToOem(LPCSTR from, LPSTR to);
void OemToAnsi(LPCSTR from, LPSTR to);

INT MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
void MessageBeep(UINT type);

UINT SetTimer(HWND hwnd, UINT id, UINT elapse_ms, FARPROC timer_proc);
BOOL KillTimer(HWND hwnd, UINT id);

HICON LoadIcon(HINSTANCE instance, LPCSTR name);
BOOL DrawIcon(HDC hdc, INT x, INT y, HICON icon);
HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name);
HCURSOR SetCursor(HCURSOR cursor);
// Planes of 32 x 32 pixels, 4 bytes a row, the leftmost pixel in the high bit.
HCURSOR CreateCursor(HINSTANCE instance, INT hot_x, INT hot_y, INT width, INT height,
                     const void* and_plane, const void* xor_plane);
BOOL DestroyCursor(HCURSOR cursor);
void GetCursorPos(POINT* point);
HWND SetCapture(HWND hwnd);
void ReleaseCapture(void);
HWND GetCapture(void);
DWORD GetSysColor(INT index);
INT GetSystemMetrics(INT index);

BOOL EnumWindows(FARPROC enum_func, LPARAM lparam);
BOOL EnumChildWindows(HWND parent, FARPROC enum_func, LPARAM lparam);

HWND SetFocus(HWND hwnd);
HWND GetFocus(void);
// The top bit says that the key is down, which makes the INT negative; the lowest bit is the
// toggle state of keys such as VK_CAPITAL.
INT GetKeyState(INT vkey);

BOOL SetRect(RECT* rect, INT left, INT top, INT right, INT bottom);
BOOL SetRectEmpty(RECT* rect);
BOOL IsRectEmpty(const RECT* rect);
BOOL PtInRect(const RECT* rect, POINT point);
BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b);
BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b);
BOOL OffsetRect(RECT* rect, INT dx, INT dy);
INT FillRect(HDC hdc, const RECT* rect, HBRUSH brush);

// Nothing tells it how large the buffer is, so the caller has to make room for the longest result
// and its terminator.
INT wsprintf(LPSTR out, LPCSTR format, ...);
INT wvsprintf(LPSTR out, LPCSTR format, va_list args);

// ================================================================ GDI
HGDIOBJ GetStockObject(INT index);
// Returns the object selected before. Keep it and select it back before deleting the new one,
// since an object still selected into a device context must not be deleted.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
BOOL DeleteObject(HGDIOBJ object);
BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm);
BOOL TextOut(HDC hdc, INT x, INT y, LPCSTR text, INT count);
COLORREF SetTextColor(HDC hdc, COLORREF color);
COLORREF SetBkColor(HDC hdc, COLORREF color);
INT SetBkMode(HDC hdc, INT mode);
HBRUSH CreateSolidBrush(COLORREF color);
BOOL PatBlt(HDC hdc, INT x, INT y, INT width, INT height, DWORD rop);
INT StretchDIBits(HDC hdc, INT dest_x, INT dest_y, INT dest_width, INT dest_height, INT src_x,
                  INT src_y, INT src_width, INT src_height, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop);
// Packs two results: LOWORD is the width of the text and HIWORD its height.
DWORD GetTextExtent(HDC hdc, LPCSTR text, INT count);
// Both ends count, so widths needs last - first + 1 entries: 95 for characters 32 to 126.
BOOL GetCharWidth(HDC hdc, UINT first, UINT last, INT* widths);

#ifdef __cplusplus
}
#endif
