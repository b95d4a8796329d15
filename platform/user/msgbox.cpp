// MessageBox: a modal window of the system class "#32770", laid out and painted by
// msgbox_layout, with its own message loop in the calling task. The task's other
// messages are dispatched meanwhile, so its windows keep painting and its timers tick.
// An owner is disabled while the box is open; without one, no window is.
#include <memory>

#include <w16/windows.h>

#include "gdi/gdi.h"
#include "kernel/scheduler.h"
#include "user/metrics.h"
#include "user/modal_loop.h"
#include "user/msgbox_layout.h"
#include "user/user_context.h"
#include "user/window_manager.h"

namespace w16 {

namespace {

constexpr char kBoxClass[] = "#32770";

UserContext& session() { return *UserContext::current(); }
WindowManager& wm() { return session().wm(); }

struct BoxState {
    MsgBoxLayout layout;
    int focused = 0;        // index of the button with the focus
    int pressed = -1;       // drawn held down
    int mouse_button = -1;  // the button the left mouse button went down on
    bool space_down = false;
    bool done = false;
    int result = 0;  // 0: closed without an answer (its owner went)
};

void paint_box(const Window& w, const BoxState& st, const Region& clip) {
    // A box given another size than its layout's (a script can resize any window) shows
    // the window colour where its layout does not reach.
    Region beyond = clip;
    beyond.intersect(w.client);
    beyond.subtract(msgbox_client_area(st.layout, {w.client.left, w.client.top}));
    if (!beyond.empty()) session().screen().fill_rect(beyond, w.client, sys_pixel(COLOR_WINDOW));
    paint_msgbox_client(session().screen(), clip, {w.client.left, w.client.top}, st.layout,
                        st.focused, st.pressed);
}

void repaint(HWND hwnd, const BoxState& st) {
    if (Window* w = wm().window(hwnd)) paint_box(*w, st, wm().visible_region(*w, true));
}

void answer(BoxState& st, int id) {
    st.result = id;
    st.done = true;
}

void move_focus(HWND hwnd, BoxState& st, int step) {
    const int n = int(st.layout.buttons.size());
    if (n == 0) return;
    st.focused = (st.focused + step + n) % n;
    st.pressed = -1;
    st.space_down = false;
    repaint(hwnd, st);
}

LRESULT key_down(HWND hwnd, BoxState& st, WPARAM vk) {
    const int n = int(st.layout.buttons.size());
    switch (vk) {
    case VK_RETURN:
        if (st.focused >= 0 && st.focused < n) answer(st, st.layout.buttons[size_t(st.focused)].id);
        break;
    case VK_ESCAPE:
        if (int id = msgbox_escape_result(st.layout)) answer(st, id);
        break;
    case VK_TAB:
        move_focus(hwnd, st, (GetKeyState(VK_SHIFT) & 0x8000) ? -1 : 1);
        break;
    case VK_LEFT:
    case VK_UP:
        move_focus(hwnd, st, -1);
        break;
    case VK_RIGHT:
    case VK_DOWN:
        move_focus(hwnd, st, 1);
        break;
    case VK_SPACE:
        // The button goes down with the key and answers when it comes up.
        st.space_down = true;
        st.pressed = st.focused;
        repaint(hwnd, st);
        break;
    default:
        break;
    }
    return 0;
}

LRESULT mouse(HWND hwnd, BoxState& st, UINT msg, LPARAM lp) {
    const Point p{int16_t(LOWORD(lp)), int16_t(HIWORD(lp))};
    const int at = msgbox_button_at(st.layout, p);
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
        if (at < 0) return 0;
        st.focused = st.pressed = st.mouse_button = at;
        SetCapture(hwnd);
        repaint(hwnd, st);
        return 0;
    }
    if (st.mouse_button < 0) return 0;
    const int held = at == st.mouse_button ? at : -1;
    if (msg == WM_MOUSEMOVE) {
        if (held != st.pressed) {
            st.pressed = held;
            repaint(hwnd, st);
        }
        return 0;
    }
    // WM_LBUTTONUP: the press counts only when let go over the same button.
    ReleaseCapture();
    st.mouse_button = st.pressed = -1;
    repaint(hwnd, st);
    if (held >= 0) answer(st, st.layout.buttons[size_t(held)].id);
    return 0;
}

LRESULT box_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    BoxState* st = loop_state<BoxState>(wm().window(hwnd));
    if (!st) return DefWindowProc(hwnd, msg, wp, lp);
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        const Window* w = wm().window(hwnd);
        if (DeviceContext* dc = session().gdi().dc(hdc); w && dc) paint_box(*w, *st, dc->clip);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;  // the picture fills the client area
    case WM_KEYDOWN:
        return key_down(hwnd, *st, wp);
    case WM_KEYUP:
        if (wp == VK_SPACE && st->space_down) {
            st->space_down = false;
            st->pressed = -1;
            repaint(hwnd, *st);
            if (st->focused >= 0 && size_t(st->focused) < st->layout.buttons.size())
                answer(*st, st->layout.buttons[size_t(st->focused)].id);
        }
        return 0;
    case WM_CHAR:
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        return mouse(hwnd, *st, msg, lp);
    case WM_CLOSE:
        // Closing is Esc; a box that Esc cannot answer stays.
        if (int id = msgbox_escape_result(st->layout)) answer(*st, id);
        return 0;
    case WM_DESTROY:
        st->done = true;
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

}  // namespace

}  // namespace w16

using namespace w16;

extern "C" INT MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    UserContext* s = UserContext::current();
    // The loop runs in a task; the session's driver has none to run it in.
    if (!s || !s->scheduler().running_task()) return 0;
    WindowManager& wm = s->wm();
    Window* o = owner ? wm.window(owner) : nullptr;
    while (o && o->is_child() && o->parent) o = o->parent;
    const HWND top_owner = o && o != wm.desktop() ? o->handle : 0;
    const HWND previous = wm.active();

    auto st = std::make_unique<BoxState>();
    st->layout = msgbox_layout(text, caption, type, s->screen().width(), s->screen().height());
    st->focused = st->layout.default_index;
    const HWND box = create_system_window(kBoxClass, box_proc, st->layout.caption.c_str(),
                                          st->layout.style, st->layout.window, top_owner);
    Window* bw = wm.window(box);
    if (!bw) return 0;
    set_loop_state(*bw, st.get());
    const bool disabled = top_owner && IsWindowEnabled(top_owner);
    if (disabled) EnableWindow(top_owner, FALSE);
    ShowWindow(box, SW_SHOWNORMAL);
    UpdateWindow(box);

    MSG msg;
    while (!st->done && IsWindow(box)) {
        if (!next_message(msg)) break;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    const int result = st->result;

    // The owner is enabled before the box goes, so that activation can return to it.
    if (disabled && IsWindow(top_owner)) EnableWindow(top_owner, TRUE);
    if (Window* again = wm.window(box)) {
        set_loop_state<BoxState>(*again, nullptr);
        DestroyWindow(box);
    }
    const HWND back = top_owner ? top_owner : previous;
    if (Window* b = wm.window(back); b && b->visible() && b->enabled) SetActiveWindow(back);
    return result;
}
