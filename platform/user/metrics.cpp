#include "user/metrics.h"

#include <w16/windows.h>

#include "kernel/current.h"

namespace w16 {

int system_metric(int index, int screen_width, int screen_height) {
    switch (index) {
    case SM_CXSCREEN: return screen_width;
    case SM_CYSCREEN: return screen_height;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 17;
    // The caption height counts the line under the caption bar.
    case SM_CYCAPTION: return 20;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    // Like the caption, the menu bar's height counts the line under it.
    case SM_CYMENU: return 18;
    // The client area of a window that fills the screen below a caption.
    case SM_CXFULLSCREEN: return screen_width;
    case SM_CYFULLSCREEN: return screen_height - 20;
    case SM_MOUSEPRESENT: return 1;
    case SM_CXMIN:
    case SM_CXMINTRACK: return 100;
    // A frame around a caption: the smallest window that still shows its caption bar.
    case SM_CYMIN:
    case SM_CYMINTRACK: return 20 + 2 * 4;
    // The caption boxes fill the caption bar's height and are square.
    case SM_CXSIZE:
    case SM_CYSIZE: return 19;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    default: return 0;  // SM_CYKANJIWINDOW, SM_DEBUG, SM_SWAPBUTTON and unknown indexes
    }
}

uint32_t sys_color(int index) {
    switch (index) {
    case COLOR_SCROLLBAR: return RGB(192, 192, 192);
    case COLOR_BACKGROUND: return RGB(192, 192, 192);
    case COLOR_ACTIVECAPTION: return RGB(0, 0, 128);
    case COLOR_INACTIVECAPTION: return RGB(255, 255, 255);
    case COLOR_MENU: return RGB(255, 255, 255);
    case COLOR_WINDOW: return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME: return RGB(0, 0, 0);
    case COLOR_MENUTEXT: return RGB(0, 0, 0);
    case COLOR_WINDOWTEXT: return RGB(0, 0, 0);
    case COLOR_CAPTIONTEXT: return RGB(255, 255, 255);
    case COLOR_ACTIVEBORDER: return RGB(192, 192, 192);
    case COLOR_INACTIVEBORDER: return RGB(192, 192, 192);
    case COLOR_APPWORKSPACE: return RGB(255, 255, 232);
    case COLOR_HIGHLIGHT: return RGB(0, 0, 128);
    case COLOR_HIGHLIGHTTEXT: return RGB(255, 255, 255);
    case COLOR_BTNFACE: return RGB(192, 192, 192);
    case COLOR_BTNSHADOW: return RGB(128, 128, 128);
    case COLOR_GRAYTEXT: return RGB(128, 128, 128);
    case COLOR_BTNTEXT: return RGB(0, 0, 0);
    default: return 0;
    }
}

void draw_outline(Surface& s, const Region& clip, const Rect& r, Pixel color) {
    if (r.empty()) return;
    s.fill_rect(clip, {r.left, r.top, r.right, r.top + 1}, color);
    s.fill_rect(clip, {r.left, r.bottom - 1, r.right, r.bottom}, color);
    s.fill_rect(clip, {r.left, r.top, r.left + 1, r.bottom}, color);
    s.fill_rect(clip, {r.right - 1, r.top, r.right, r.bottom}, color);
}

void draw_button_face(Surface& s, const Region& clip, const Rect& r, bool pressed) {
    if (r.empty()) return;
    s.fill_rect(clip, r, sys_pixel(COLOR_BTNFACE));
    const Pixel shadow = sys_pixel(COLOR_BTNSHADOW);
    if (pressed) {
        s.fill_rect(clip, {r.left, r.top, r.right, r.top + 1}, shadow);
        s.fill_rect(clip, {r.left, r.top, r.left + 1, r.bottom}, shadow);
        return;
    }
    const Pixel light = make_pixel(255, 255, 255);
    s.fill_rect(clip, {r.left, r.top, r.right - 1, r.top + 1}, light);
    s.fill_rect(clip, {r.left, r.top, r.left + 1, r.bottom - 1}, light);
    // The shadow is two pixels deep where there is room, as on the larger buttons.
    const int depth = (r.width() >= 8 && r.height() >= 8) ? 2 : 1;
    for (int i = 0; i < depth; ++i) {
        s.fill_rect(clip, {r.left + i, r.bottom - 1 - i, r.right - i, r.bottom - i}, shadow);
        s.fill_rect(clip, {r.right - 1 - i, r.top + i, r.right - i, r.bottom - i}, shadow);
    }
}

void draw_triangle(Surface& s, const Region& clip, const Rect& r, Direction dir, int base,
                   Pixel color) {
    const int rows = (base + 1) / 2;  // from the tip: 1, 3, 5 ... pixels
    const bool vertical = dir == Direction::up || dir == Direction::down;
    const int along = vertical ? r.height() : r.width();
    const int across = vertical ? r.width() : r.height();
    const int start_along = (along - rows) / 2;
    const int centre = (across - 1) / 2;
    for (int i = 0; i < rows; ++i) {
        // Row i counted from the tip.
        const bool tip_first = dir == Direction::up || dir == Direction::left;
        const int a = start_along + (tip_first ? i : rows - 1 - i);
        const int lo = centre - i, hi = centre + i + 1;
        Rect line = vertical ? Rect{r.left + lo, r.top + a, r.left + hi, r.top + a + 1}
                             : Rect{r.left + a, r.top + lo, r.left + a + 1, r.top + hi};
        s.fill_rect(clip, line.intersect(r), color);
    }
}

}  // namespace w16

INT GetSystemMetrics(INT index) {
    return INT(w16::system_metric(index, w16::current_screen_width(),
                                  w16::current_screen_height()));
}

DWORD GetSysColor(INT index) { return w16::sys_color(index); }
