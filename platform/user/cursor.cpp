// Cursor shapes by hit-test code: what DefWindowProc does with WM_SETCURSOR.
#include <w16/windows.h>

#include "user/modal.h"
#include "user/user_context.h"
#include "user/window_manager.h"

namespace w16 {

LPCSTR cursor_for_hit(int hit) {
    switch (hit) {
    case HTLEFT:
    case HTRIGHT:
        return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM:
        return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
    case HTGROWBOX:
        return IDC_SIZENWSE;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        return IDC_SIZENESW;
    default:
        return IDC_ARROW;
    }
}

LRESULT default_set_cursor(HWND hwnd, WPARAM wp, LPARAM lp) {
    WindowManager& wm = UserContext::current()->wm();
    Window* w = wm.window(hwnd);
    if (!w) return FALSE;
    // The parent has the first say over its children's cursor; a parent asked on behalf
    // of a child leaves the shape to the child unless its own procedure decides.
    if (w->is_child() && w->parent && w->parent != wm.desktop() &&
        SendMessage(w->parent->handle, WM_SETCURSOR, wp, lp))
        return TRUE;
    if (HWND(wp) != hwnd) return FALSE;
    const int hit = int16_t(LOWORD(lp));
    if (hit == HTCLIENT) {
        if ((w = wm.window(hwnd)) == nullptr) return FALSE;
        HCURSOR c = w->cls->wc.hCursor;
        SetCursor(c ? c : LoadCursor(0, IDC_ARROW));
        return TRUE;
    }
    SetCursor(LoadCursor(0, cursor_for_hit(hit)));
    return FALSE;
}

}  // namespace w16
