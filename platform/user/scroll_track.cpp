// Working a window's scroll bar with the mouse. A press on an arrow or on the shaft
// scrolls at once and then repeats, on a timer of the window's, while the button is
// held over the same part (a page press stops once the thumb reaches the mouse);
// dragging the thumb reports its position as it goes. Keys are eaten meanwhile.
#include "user/modal.h"
#include "user/modal_loop.h"
#include "user/user_context.h"
#include "user/window_manager.h"

namespace w16 {

namespace {

constexpr UINT kRepeatTimer = 0xFFF0;  // an id programs are unlikely to use
constexpr UINT kFirstRepeatMs = 400;
constexpr UINT kRepeatMs = 50;

WindowManager& wm() { return UserContext::current()->wm(); }

ScrollGeometry geometry(const Window& w, bool vertical) {
    const NcLayout L = wm().layout(w);
    return vertical ? scroll_geometry(L.vscroll, true, w.vscroll)
                    : scroll_geometry(L.hscroll, false, w.hscroll);
}

void show_pressed(HWND hwnd, int hit, int part) {
    Window* w = wm().window(hwnd);
    if (!w) return;
    const int pressed = part == SCROLL_NONE ? 0 : hit;
    if (w->tracking.pressed_part == pressed && w->tracking.pressed_scroll_part == part) return;
    w->tracking.pressed_part = pressed;
    w->tracking.pressed_scroll_part = part;
    wm().paint_nonclient(*w);
}

// Lines and pages: the code at once, then again while held.
void track_repeat(HWND hwnd, int hit, bool vertical, int part, Point start) {
    const UINT scroll_msg = vertical ? WM_VSCROLL : WM_HSCROLL;
    show_pressed(hwnd, hit, part);
    SendMessage(hwnd, scroll_msg, WPARAM(part), 0);
    SetTimer(hwnd, kRepeatTimer, kFirstRepeatMs, nullptr);
    Point cursor = start;
    MSG msg;
    while (Window* w = wm().window(hwnd)) {
        if (wm().capture() != hwnd || !next_message(msg)) break;
        const UINT m = msg.message;
        if (is_mouse_message(m)) {
            if (is_button_up(m)) break;
            cursor = message_point(msg);
            const bool held = scroll_part_at(geometry(*w, vertical), cursor) == part;
            show_pressed(hwnd, hit, held ? part : SCROLL_NONE);
        } else if (m == WM_TIMER && msg.hwnd == hwnd && msg.wParam == kRepeatTimer) {
            // The thumb has moved since: a page press ends where the thumb meets the mouse.
            const bool held = scroll_part_at(geometry(*w, vertical), cursor) == part;
            show_pressed(hwnd, hit, held ? part : SCROLL_NONE);
            if (held) SendMessage(hwnd, scroll_msg, WPARAM(part), 0);
            if (wm().window(hwnd)) SetTimer(hwnd, kRepeatTimer, kRepeatMs, nullptr);
        } else if (!is_key_message(m)) {
            DispatchMessage(&msg);
        }
    }
    KillTimer(hwnd, kRepeatTimer);
    show_pressed(hwnd, hit, SCROLL_NONE);
    if (wm().window(hwnd)) SendMessage(hwnd, scroll_msg, SB_ENDSCROLL, 0);
}

// The thumb follows the mouse along the bar; the program hears each new position.
void track_thumb(HWND hwnd, bool vertical, Point start) {
    const UINT scroll_msg = vertical ? WM_VSCROLL : WM_HSCROLL;
    Window* w = wm().window(hwnd);
    const ScrollGeometry g = geometry(*w, vertical);
    const ScrollBarInfo info = vertical ? w->vscroll : w->hscroll;
    const int from = thumb_offset(g);
    const int grab = vertical ? start.y : start.x;
    int pos = clamp_scroll_pos(info, info.pos);
    w->tracking.thumb_bar = vertical ? SB_VERT : SB_HORZ;
    w->tracking.thumb_pos = pos;
    MSG msg;
    while ((w = wm().window(hwnd)) != nullptr) {
        if (wm().capture() != hwnd || !next_message(msg)) break;
        const UINT m = msg.message;
        if (is_mouse_message(m)) {
            if (is_button_up(m)) break;
            const Point p = message_point(msg);
            const int now = scroll_pos_for_thumb(g, info, from + (vertical ? p.y : p.x) - grab);
            if (now == pos) continue;
            pos = now;
            w->tracking.thumb_pos = pos;
            wm().paint_nonclient(*w);
            SendMessage(hwnd, scroll_msg, SB_THUMBTRACK, MAKELONG(pos, 0));
        } else if (!is_key_message(m)) {
            DispatchMessage(&msg);
        }
    }
    if (!wm().window(hwnd)) return;
    SendMessage(hwnd, scroll_msg, SB_THUMBPOSITION, MAKELONG(pos, 0));
    // From now on the thumb shows what the program made of it.
    if ((w = wm().window(hwnd)) == nullptr) return;
    w->tracking.thumb_bar = -1;
    wm().paint_nonclient(*w);
    SendMessage(hwnd, scroll_msg, SB_ENDSCROLL, 0);
}

}  // namespace

void track_scroll_bar(HWND hwnd, int hit, Point start) {
    Window* w = wm().window(hwnd);
    if (!w || (hit != HTVSCROLL && hit != HTHSCROLL)) return;
    const bool vertical = hit == HTVSCROLL;
    const int part = scroll_part_at(geometry(*w, vertical), start);
    if (part == SCROLL_NONE) return;
    SetCapture(hwnd);
    if (part == SCROLL_THUMB) track_thumb(hwnd, vertical, start);
    else track_repeat(hwnd, hit, vertical, part, start);
    if (wm().capture() == hwnd) ReleaseCapture();
}

}  // namespace w16
