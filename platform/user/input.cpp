// Input routing: keys to the focus (or the active window), the mouse to the capture or
// the window under it, each as a message in the input queue of the window's task.
#include "user/window_manager.h"

#include <cstdlib>

#include "kernel/scheduler.h"
#include "user/user_context.h"

namespace w16 {

namespace {

// The middle button's messages, which our declarations do not have yet.
constexpr UINT kMButtonDown = 0x0207;
constexpr UINT kMButtonUp = 0x0208;

}  // namespace

uint16_t WindowManager::key_state(int vk) const {
    if (vk < 0 || vk > 255) return 0;
    return keys_down_[size_t(vk)] ? 0x8000 : 0;
}

HCURSOR WindowManager::set_cursor(HCURSOR c) {
    HCURSOR old = cursor_;
    cursor_ = c;
    return old;
}

void WindowManager::enqueue_input(Window& w, UINT msg, WPARAM wp, LPARAM lp, uint8_t ch) {
    Task* t = session_.scheduler().task(w.task);
    if (!t) return;
    QueuedMessage q;
    q.msg.hwnd = w.handle;
    q.msg.message = msg;
    q.msg.wParam = wp;
    q.msg.lParam = lp;
    q.msg.time = DWORD(session_.scheduler().now());
    q.msg.pt = {INT(cursor_pos_.x), INT(cursor_pos_.y)};
    q.ch = ch;
    t->input.push_back(q);
    session_.scheduler().note_activity();
}

void WindowManager::inject(const InputEvent& ev) {
    if (ev.kind == InputEvent::Kind::key) route_key(ev);
    else if (ev.kind == InputEvent::Kind::mouse_move || ev.kind == InputEvent::Kind::mouse_button)
        route_mouse(ev);
    else if (ev.kind == InputEvent::Kind::wheel) route_wheel(ev);
}

void WindowManager::route_key(const InputEvent& ev) {
    uint16_t vk = ev.vk;
    bool was_down = vk < 256 && keys_down_[vk];
    if (vk < 256) keys_down_[vk] = ev.down ? 1 : 0;
    if (ev.down) {
        if (vk == VK_MENU) alt_alone_ = !was_down || alt_alone_;
        else alt_alone_ = false;
    }
    bool alt = ev.alt || (vk < 256 && keys_down_[VK_MENU]);
    bool ctrl = ev.ctrl || keys_down_[VK_CONTROL];
    Window* target = window(focus_);
    // With no focus (the active window is an icon) every key is a system key.
    bool sys = !target || (alt && !ctrl) || vk == VK_F10 || vk == VK_MENU;
    if (!target) target = window(active_);
    if (!target) return;
    UINT msg = ev.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM lp = 1;
    if (alt) lp |= LPARAM(1) << 29;
    if (!ev.down || was_down) lp |= LPARAM(1) << 30;
    if (!ev.down) lp |= LPARAM(uint32_t(1) << 31);
    // Bit 28 (reserved in Windows) marks the release of an Alt pressed on its own.
    if (!ev.down && vk == VK_MENU && alt_alone_) {
        lp |= LPARAM(1) << 28;
        alt_alone_ = false;
    }
    enqueue_input(*target, msg, vk, lp, ev.down ? ev.ch : 0);
}

Window* WindowManager::window_at(Point p) {
    Window* hit = nullptr;
    for (Window* t : desktop_->children)
        if (t->visible() && t->rect.contains(p)) {
            hit = t;
            break;
        }
    while (hit) {
        Window* deeper = nullptr;
        for (Window* c : hit->children)
            if (c->visible() && c->rect.contains(p)) {
                deeper = c;
                break;
            }
        if (!deeper) break;
        hit = deeper;
    }
    return hit;
}

bool WindowManager::double_click(const Window& w, bool non_client) {
    // A second press soon after the first, in the same place of the same window: a
    // press on another window (say, one uncovered by a drag) is a click of its own.
    uint64_t now = session_.scheduler().now();
    bool dbl = last_click_window_ && now - last_click_time_ < 500 && last_click_window_ == w.handle &&
               last_click_non_client_ == non_client && std::abs(last_click_pos_.x - cursor_pos_.x) < 4 &&
               std::abs(last_click_pos_.y - cursor_pos_.y) < 4;
    last_click_time_ = now;
    last_click_pos_ = cursor_pos_;
    // After a double click the next press starts afresh.
    last_click_window_ = dbl ? 0 : w.handle;
    last_click_non_client_ = non_client;
    return dbl;
}

void WindowManager::route_mouse(const InputEvent& ev) {
    cursor_pos_ = {ev.x, ev.y};
    // A release away from the press (a drag) starts no double click.
    if (ev.kind == InputEvent::Kind::mouse_button && !ev.down &&
        (std::abs(last_click_pos_.x - ev.x) >= 4 || std::abs(last_click_pos_.y - ev.y) >= 4))
        last_click_window_ = 0;
    Window* w = capture_ ? window(capture_) : window_at(cursor_pos_);
    if (!w) {
        // Over the desktop, whose cursor is the arrow.
        if (!capture_) SetCursor(LoadCursor(0, IDC_ARROW));
        return;
    }
    int ht = HTCLIENT;
    if (!capture_) {
        // The window says what part of it is under the mouse, and sets the cursor shape.
        HWND hwnd = w->handle;
        UINT mouse_msg = WM_MOUSEMOVE;
        if (ev.kind == InputEvent::Kind::mouse_button)
            mouse_msg = ev.button == 1   ? (ev.down ? WM_LBUTTONDOWN : WM_LBUTTONUP)
                        : ev.button == 2 ? (ev.down ? WM_RBUTTONDOWN : WM_RBUTTONUP)
                                         : (ev.down ? kMButtonDown : kMButtonUp);
        ht = w->enabled ? int16_t(LOWORD(send(hwnd, WM_NCHITTEST, 0, MAKELONG(ev.x, ev.y))))
                        : HTERROR;
        if (!window(hwnd)) return;
        send(hwnd, WM_SETCURSOR, hwnd, MAKELONG(ht, mouse_msg));
        if ((w = window(hwnd)) == nullptr) return;
    }
    if (ev.kind == InputEvent::Kind::mouse_button && ev.down && ev.button == 1) {
        Window* top = w;
        while (top->parent && top->parent != desktop_.get()) top = top->parent;
        if (top->enabled && top->handle != active_) activate(top->handle);
        if (!window(w->handle)) return;
    }
    if (!w->enabled && !capture_) {
        if (ev.kind == InputEvent::Kind::mouse_button && ev.down) MessageBeep(0);
        return;
    }
    Point client{ev.x - w->client.left, ev.y - w->client.top};
    WPARAM keys = (ev.shift ? MK_SHIFT : 0) | (ev.ctrl ? MK_CONTROL : 0);
    if (ev.kind == InputEvent::Kind::mouse_button) {
        int bit = ev.button == 1 ? MK_LBUTTON : ev.button == 2 ? MK_RBUTTON : MK_MBUTTON;
        if (ev.down) mouse_buttons_ |= bit;
        else mouse_buttons_ &= ~bit;
    }
    keys |= WPARAM(mouse_buttons_);
    if (ht == HTCLIENT) {
        UINT msg = WM_MOUSEMOVE;
        if (ev.kind == InputEvent::Kind::mouse_button) {
            bool dbl = false;
            if (ev.down && ev.button == 1) dbl = double_click(*w, false) && (w->cls->wc.style & CS_DBLCLKS);
            if (ev.button == 1) msg = ev.down ? (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
            else if (ev.button == 2) msg = ev.down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            else return;
        }
        enqueue_input(*w, msg, keys, MAKELONG(client.x, client.y), 0);
    } else {
        UINT msg = WM_NCMOUSEMOVE;
        if (ev.kind == InputEvent::Kind::mouse_button) {
            if (ev.button != 1) return;
            bool dbl = ev.down && double_click(*w, true);
            msg = ev.down ? (dbl ? WM_NCLBUTTONDBLCLK : WM_NCLBUTTONDOWN) : WM_NCLBUTTONUP;
        }
        enqueue_input(*w, msg, WPARAM(ht), MAKELONG(ev.x, ev.y), 0);
    }
}

}  // namespace w16
