// The Windows GDI functions (and USER's FillRect, which is GDI work): each forwards to
// the session's Gdi.
#include <w16/windows.h>

#include "gdi/gdi.h"
#include "kernel/current.h"

using w16::current_gdi;

extern "C" {

HGDIOBJ GetStockObject(INT index) { return current_gdi().stock_object(index); }

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) { return current_gdi().select_object(hdc, object); }

// Gives FALSE while the object is still selected into a DC, so a program restores the old
// selection first.
BOOL DeleteObject(HGDIOBJ object) { return current_gdi().delete_object(object); }

BOOL GetTextMetrics(HDC hdc, TEXTMETRIC* tm) { return current_gdi().get_text_metrics(hdc, tm); }

BOOL TextOut(HDC hdc, INT x, INT y, LPCSTR text, INT count) {
    return current_gdi().text_out(hdc, x, y, text, count);
}

// Width is in the low word, height in the high word. The count alone decides how much is measured,
// so text needs no terminator.
DWORD GetTextExtent(HDC hdc, LPCSTR text, INT count) {
    return current_gdi().get_text_extent(hdc, text, count);
}

// The caller's array must hold last - first + 1 entries: 32 to 126 takes 95.
BOOL GetCharWidth(HDC hdc, UINT first, UINT last, INT* widths) {
    return current_gdi().get_char_width(hdc, first, last, widths);
}

COLORREF SetTextColor(HDC hdc, COLORREF color) { return current_gdi().set_text_color(hdc, color); }

COLORREF SetBkColor(HDC hdc, COLORREF color) { return current_gdi().set_bk_color(hdc, color); }

INT SetBkMode(HDC hdc, INT mode) { return INT(current_gdi().set_bk_mode(hdc, mode)); }

HBRUSH CreateSolidBrush(COLORREF color) {
    // Recording the running task as owner lets free_objects_of() remove the brush if the program
    // never deletes it.
    return current_gdi().create_solid_brush(color, w16::current_task());
}

INT FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    return INT(current_gdi().fill_rect(hdc, rect, brush));
}

// A negative width or height is allowed and extends the area left or up from x, y.
BOOL PatBlt(HDC hdc, INT x, INT y, INT width, INT height, DWORD rop) {
    return current_gdi().pat_blt(hdc, x, y, width, height, rop);
}

INT StretchDIBits(HDC hdc, INT dest_x, INT dest_y, INT dest_width, INT dest_height, INT src_x,
                  INT src_y, INT src_width, INT src_height, const void* bits,
                  const BITMAPINFO* info, UINT usage, DWORD rop) {
    // The result counts source scan lines available, not destination rows painted.
    return INT(current_gdi().stretch_dibits(hdc, dest_x, dest_y, dest_width, dest_height, src_x,
                                            src_y, src_width, src_height, bits, info, usage, rop));
}

}  // extern "C"
