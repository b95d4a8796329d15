// Moving and sizing a window with the mouse (caption and frame) or the keyboard (the
// system menu's Move and Size), and holding a caption box down. The window follows the
// mouse live: each move goes through set_window_rect, so the program gets WM_SIZE and
// WM_MOVE and repaints as it goes, and the text capture always shows the window where
// it is. Esc puts it back where it was.
#include <algorithm>

#include "user/metrics.h"
#include "user/modal.h"
#include "user/modal_loop.h"
#include "user/user_context.h"
#include "user/window_manager.h"

namespace w16 {

namespace {

constexpr int kKeyStep = 8;  // pixels per arrow key

UserContext& session() { return *UserContext::current(); }
WindowManager& wm() { return session().wm(); }

// The window's rectangle in the coordinates set_window_rect takes.
Rect placement(const Window& w) {
    return w.is_child() ? w.rect.offset(-w.parent->client.left, -w.parent->client.top) : w.rect;
}

// r with the edges that hit names moved by (dx, dy), no smaller than the minimum
// tracking size; a caption moves the whole rectangle.
Rect dragged(const Rect& r, int hit, int dx, int dy) {
    if (hit == HTCAPTION) return r.offset(dx, dy);
    const int sw = session().screen().width(), sh = session().screen().height();
    const int min_w = system_metric(SM_CXMINTRACK, sw, sh);
    const int min_h = system_metric(SM_CYMINTRACK, sw, sh);
    Rect out = r;
    const bool left = hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT;
    const bool right = hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT;
    const bool top = hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT;
    const bool bottom = hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT;
    if (left) out.left = std::min(r.left + dx, r.right - min_w);
    if (right) out.right = std::max(r.right + dx, r.left + min_w);
    if (top) out.top = std::min(r.top + dy, r.bottom - min_h);
    if (bottom) out.bottom = std::max(r.bottom + dy, r.top + min_h);
    return out;
}

bool place(HWND hwnd, const Rect& r) {
    Window* w = wm().window(hwnd);
    if (!w) return false;
    if (placement(*w) != r) wm().set_window_rect(*w, r);
    return wm().window(hwnd) != nullptr;
}

}  // namespace

void track_move_size(HWND hwnd, int hit, Point start) {
    Window* w = wm().window(hwnd);
    if (!w) return;
    const bool moving = hit == HTCAPTION;
    if (moving && (w->style & WS_MAXIMIZE)) return;
    if (!moving && ((w->style & (WS_MINIMIZE | WS_MAXIMIZE)) || !(w->style & WS_THICKFRAME)))
        return;
    const bool by_key = start.x < 0 && start.y < 0;
    const Rect original = placement(*w);
    Rect now = original;
    SetCapture(hwnd);
    HCURSOR before = 0;
    if (by_key) before = SetCursor(LoadCursor(0, moving ? IDC_SIZE : IDC_SIZENWSE));

    MSG msg;
    bool done = false;
    while (!done) {
        if (!wm().window(hwnd) || wm().capture() != hwnd) break;
        if (!next_message(msg)) break;
        const UINT m = msg.message;
        if (is_mouse_message(m)) {
            if (by_key) {
                done = is_button_down(m);  // a click ends keyboard moving where it is
            } else if (is_button_up(m)) {
                done = true;
            } else if (m == WM_MOUSEMOVE || m == WM_NCMOUSEMOVE) {
                const Point p = message_point(msg);
                now = dragged(original, hit, p.x - start.x, p.y - start.y);
                if (!place(hwnd, now)) break;
            }
        } else if (m == WM_KEYDOWN || m == WM_SYSKEYDOWN) {
            int dx = 0, dy = 0;
            switch (msg.wParam) {
            case VK_ESCAPE:
                place(hwnd, original);
                done = true;
                break;
            case VK_RETURN:
                done = true;
                break;
            case VK_LEFT: dx = -kKeyStep; break;
            case VK_RIGHT: dx = kKeyStep; break;
            case VK_UP: dy = -kKeyStep; break;
            case VK_DOWN: dy = kKeyStep; break;
            default: break;
            }
            // With the keyboard, Size works the bottom-right corner.
            if (by_key && (dx || dy)) {
                now = moving ? now.offset(dx, dy) : dragged(now, HTBOTTOMRIGHT, dx, dy);
                if (!place(hwnd, now)) break;
            }
        } else if (!is_key_message(m)) {
            DispatchMessage(&msg);
        }
    }
    if (wm().capture() == hwnd) ReleaseCapture();
    if (by_key) SetCursor(before ? before : LoadCursor(0, IDC_ARROW));
}

bool track_caption_button(HWND hwnd, int hit) {
    Window* w = wm().window(hwnd);
    if (!w) return false;
    const auto box_of = [hit](const Window& win) {
        const NcLayout L = wm().layout(win);
        return hit == HTMINBUTTON ? L.min_box : L.max_box;
    };
    const auto show = [hwnd, hit](bool down) {
        Window* win = wm().window(hwnd);
        if (!win || (win->tracking.pressed_part == hit) == down) return;
        win->tracking.pressed_part = down ? hit : 0;
        wm().paint_nonclient(*win);
    };
    show(true);
    SetCapture(hwnd);
    bool over = true;
    MSG msg;
    for (;;) {
        if (!wm().window(hwnd) || wm().capture() != hwnd) {
            over = false;
            break;
        }
        if (!next_message(msg)) {
            over = false;
            break;
        }
        const UINT m = msg.message;
        if (is_mouse_message(m)) {
            over = box_of(*wm().window(hwnd)).contains(message_point(msg));
            if (is_button_up(m)) break;
            show(over);
        } else if ((m == WM_KEYDOWN || m == WM_SYSKEYDOWN) && msg.wParam == VK_ESCAPE) {
            over = false;
            break;
        } else if (!is_key_message(m)) {
            DispatchMessage(&msg);
        }
    }
    show(false);
    if (wm().capture() == hwnd) ReleaseCapture();
    return over;
}

}  // namespace w16
