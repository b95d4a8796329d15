// Focus and activation: the window that takes the keys, the active top-level window
// (raised with the windows it owns), and disabling, which takes the focus away.
#include "user/window_manager.h"

#include <algorithm>

#include "user/user_context.h"

namespace w16 {

HWND WindowManager::set_focus(HWND hwnd) {
    HWND old = focus_;
    if (hwnd == old) return old;
    if (hwnd && !window(hwnd)) return 0;
    focus_ = hwnd;
    if (old && window(old)) send(old, WM_KILLFOCUS, hwnd, 0);
    if (hwnd && focus_ == hwnd && window(hwnd)) send(hwnd, WM_SETFOCUS, old, 0);
    return old;
}

void WindowManager::activate(HWND hwnd) {
    Window* w = window(hwnd);
    if (!w || w->is_child() || w == desktop_.get()) return;
    // Bring it, and the windows it owns, to the top.
    if (desktop_->children.empty() || desktop_->children.front() != w) {
        // Windows only rise here: what is to be repainted is what the risen ones gained.
        std::vector<std::pair<Window*, Region>> risen;
        risen.emplace_back(w, footprint(*w));
        for (Window* t : desktop_->children)
            if (t->owner == w) risen.emplace_back(t, footprint(*t));
        std::erase(desktop_->children, w);
        desktop_->children.insert(desktop_->children.begin(), w);
        std::vector<Window*> owned;
        for (Window* t : desktop_->children)
            if (t->owner == w) owned.push_back(t);
        for (Window* o : owned) {
            std::erase(desktop_->children, o);
            desktop_->children.insert(desktop_->children.begin(), o);
        }
        std::vector<Window*> topmost;
        for (Window* t : desktop_->children)
            if (t->topmost) topmost.push_back(t);
        for (auto it = topmost.rbegin(); it != topmost.rend(); ++it) {
            std::erase(desktop_->children, *it);
            desktop_->children.insert(desktop_->children.begin(), *it);
        }
        Region gained;
        for (auto& [t, before] : risen) {
            Region now = footprint(*t);
            now.subtract(before);
            gained.add(now);
        }
        expose(gained);
    }
    HWND old = active_;
    if (old == hwnd) return;
    active_ = hwnd;
    if (Window* o = window(old)) {
        paint_nonclient(*o);
        send(old, WM_ACTIVATE, 0, MAKELONG(hwnd, 0));
    }
    if ((w = window(hwnd)) == nullptr) return;
    paint_nonclient(*w);
    session_.backend().set_title(w->text);
    send(hwnd, WM_ACTIVATE, 1, MAKELONG(old, (w->style & WS_MINIMIZE) ? 1 : 0));
    // The focus stays with no window but the active one: an icon takes none, and keys
    // then go to the icon.
    Window* f = window(focus_);
    while (f && f->parent != desktop_.get()) f = f->parent;
    if (f && f->handle != active_) set_focus(0);
}

bool WindowManager::enable(Window& w, bool on) {
    bool was_disabled = !w.enabled;
    w.enabled = on;
    if (on) w.style &= ~WS_DISABLED;
    else w.style |= WS_DISABLED;
    if (!on && (focus_ == w.handle)) set_focus(0);
    return was_disabled;
}

}  // namespace w16
