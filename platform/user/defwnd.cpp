// DefWindowProc: what a window does with the messages its procedure passes on.
#include <w16/windows.h>

#include "user/menu.h"
#include "user/modal.h"
#include "user/user_context.h"
#include "user/window_manager.h"

using namespace w16;

namespace {

WindowManager& wm() { return UserContext::current()->wm(); }

// Climbs from a child to the first window that is not one. An owned popup is no child, so it is
// its own top level; null gives null.
Window* top_level(Window* w) {
    while (w && w->is_child() && w->parent) w = w->parent;
    return w;
}

// Carries out SC_KEYMENU for the top-level window, even when a child had the keys. ch is 0 for Alt
// alone or F10, a space for the system menu, otherwise the letter typed with Alt: Alt+F arrives as
// 'f' and opens the item with that mnemonic.
LRESULT key_menu(Window& w, LPARAM ch) {
    Window* top = top_level(&w);
    if (!top) return 0;
    if (ch == ' ') {
        track_system_menu(top->handle, false);
        return 0;
    }
    Menu* menu = top->menu ? UserContext::current()->menus().get(top->menu) : nullptr;
    if (!menu) {
        // Only a typed letter that leads nowhere beeps; Alt alone in a window without a menu stays
        // silent.
        if (ch) MessageBeep(0);
        return 0;
    }
    if (ch == 0) {
        track_menu_bar(top->handle, -1, false);
        return 0;
    }
    int item = find_mnemonic(*menu, char(ch));
    if (item < 0) {
        MessageBeep(0);
        return 0;
    }
    track_menu_bar(top->handle, item, false);
    return 0;
}

LRESULT nc_button_down(Window& w, int hit, LPARAM lp) {
    // Signed, because a window may reach past the left or top of the screen: 0xFFFF is -1, not
    // 65535.
    Point p{int16_t(LOWORD(lp)), int16_t(HIWORD(lp))};
    // Tracking may run the program's code and the window may be gone afterwards, so what follows
    // it uses this copy of the handle and not w.
    HWND hwnd = w.handle;
    switch (hit) {
    case HTCAPTION:
    case HTLEFT:
    case HTRIGHT:
    case HTTOP:
    case HTBOTTOM:
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
        track_move_size(hwnd, hit, p);
        return 0;
    case HTGROWBOX:
        track_move_size(hwnd, HTBOTTOMRIGHT, p);
        return 0;
    case HTSYSMENU:
        track_system_menu(hwnd, true);
        return 0;
    case HTMENU: {
        Menu* menu = w.menu ? UserContext::current()->menus().get(w.menu) : nullptr;
        if (menu) {
            NcLayout l = wm().layout(w);
            int item = menu_bar_item_at(*menu, l.menu_bar, p);
            // A press on the bar beside the items gives a negative index and opens nothing.
            if (item >= 0) track_menu_bar(hwnd, item, true);
        }
        return 0;
    }
    case HTVSCROLL:
    case HTHSCROLL:
        track_scroll_bar(hwnd, hit, p);
        return 0;
    case HTMINBUTTON:
        // The press alone does nothing: the command goes out only when the tracking returns true.
        if (track_caption_button(hwnd, hit)) SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lp);
        return 0;
    case HTMAXBUTTON: {
        // Read before the tracking, for the same reason as hwnd.
        const bool maximized = w.style & WS_MAXIMIZE;
        if (track_caption_button(hwnd, hit))
            SendMessage(hwnd, WM_SYSCOMMAND, maximized ? SC_RESTORE : SC_MAXIMIZE, lp);
        return 0;
    }
    default:
        return 0;
    }
}

}  // namespace

// Keys and mouse presses mostly become WM_SYSCOMMAND, sent to the window rather than carried out
// on the spot, so the program's procedure can act on or swallow the command before it comes back
// here. Alt+F4, for one, passes through SC_CLOSE and WM_CLOSE before DestroyWindow. Since such
// calls re-enter the program, w is used only before them.
extern "C" LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = wm().window(hwnd);
    if (!w) return 0;
    switch (msg) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_ERASEBKGND:
        return wm().erase_background(*w, HDC(wp)) ? 1 : 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        // In Windows the pair marks the window as painted; without it WM_PAINT would keep coming.
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ACTIVATE:
        // WindowManager::activate sends 1 to the window gaining activation and 0 to the one losing
        // it. An icon takes no focus.
        if (LOWORD(wp) && !(w->style & WS_MINIMIZE)) SetFocus(hwnd);
        return 0;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of the command itself, so 0xF012 must still count as
        // SC_MOVE (0xF010).
        switch (wp & 0xFFF0) {
        case SC_CLOSE:
            SendMessage(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            return 0;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_MAXIMIZE);
            return 0;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            return 0;
        case SC_KEYMENU:
            return key_menu(*w, lp);
        case SC_MOUSEMENU:
            return 0;
        case SC_MOVE:
            // No press started this, so {-1, -1} stands where nc_button_down passes the mouse
            // position.
            track_move_size(hwnd, HTCAPTION, {-1, -1});
            return 0;
        case SC_SIZE:
            track_move_size(hwnd, HTBOTTOMRIGHT, {-1, -1});
            return 0;
        default:
            return 0;
        }
    case WM_SYSKEYDOWN:
        // Bit 29 of lp says that Alt is held. The focus may be in a child, but it is the top-level
        // window that closes.
        if (wp == VK_F4 && (lp & (LPARAM(1) << 29))) {
            Window* top = top_level(w);
            if (top) SendMessage(top->handle, WM_SYSCOMMAND, SC_CLOSE, 0);
        }
        return 0;
    case WM_SYSKEYUP:
        // Alt pressed and released on its own, or F10, selects the menu bar.
        if ((wp == VK_MENU && (lp & (LPARAM(1) << 28))) || wp == VK_F10)
            SendMessage(hwnd, WM_SYSCOMMAND, SC_KEYMENU, 0);
        return 0;
    case WM_SYSCHAR:
        // The cast keeps characters from 0x80 up positive in lp.
        if (lp & (LPARAM(1) << 29)) SendMessage(hwnd, WM_SYSCOMMAND, SC_KEYMENU, LPARAM(uint8_t(wp)));
        // Enter on an icon restores it.
        else if (wp == '\r' && (w->style & WS_MINIMIZE)) PostMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, 0);
        return 0;
    case WM_NCHITTEST:
        return wm().hit_test(*w, {int16_t(LOWORD(lp)), int16_t(HIWORD(lp))});
    case WM_NCLBUTTONDOWN:
        return nc_button_down(*w, int16_t(wp), lp);
    case WM_NCLBUTTONDBLCLK:
        // On an icon it restores the window, as on a maximized one.
        if (int16_t(wp) == HTCAPTION && (w->style & WS_MINIMIZE))
            SendMessage(hwnd, WM_SYSCOMMAND, SC_RESTORE, lp);
        else if (int16_t(wp) == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
            SendMessage(hwnd, WM_SYSCOMMAND, (w->style & WS_MAXIMIZE) ? SC_RESTORE : SC_MAXIMIZE, lp);
        else if (int16_t(wp) == HTSYSMENU)
            SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lp);
        else
            // Elsewhere the second press of a double click is a press like the first
            // (a scroll arrow scrolls again, a caption box is pushed again).
            return nc_button_down(*w, int16_t(wp), lp);
        return 0;
    case WM_SETCURSOR:
        return default_set_cursor(hwnd, wp, lp);
    // Both ask for consent; the 0 of the default case would refuse to end the session or to open
    // the icon.
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
        return TRUE;
    case WM_MOUSEACTIVATE:
        return 1;
    default:
        return 0;
    }
}
