/*
 * Plays user input into a session and captures what the session shows. run() maps a parsed script
 * command to one of the actions here: keyboard and mouse actions end as InputEvents injected into
 * the window manager, while sizing, moving and closing address a window by its handle. These
 * actions then run the session until it is idle, so the next one meets their finished result. The
 * captures settle the session first for the same reason.
 */
#include "screen/driver.h"

#include <fstream>

#include "kernel/session.h"
#include "screen/png.h"
#include "user/window_manager.h"

namespace w16 {

void Driver::step() {
    // Input arrives at human pace: everything it causes is done before the next event.
    session_.run_until_idle();
}

// The modifier flags give the state once this event has happened: press() passes shift as true
// with Shift's own press and as false with its release. ch is 0 for releases and for the modifier
// keys.
void Driver::key_event(uint16_t vk, bool down, uint8_t ch, bool shift, bool ctrl, bool alt) {
    InputEvent ev;
    ev.kind = InputEvent::Kind::key;
    ev.vk = vk;
    ev.down = down;
    ev.ch = ch;
    ev.shift = shift;
    ev.ctrl = ctrl;
    ev.alt = alt;
    session_.wm().inject(ev);
    step();
}

// Modifiers go down in the order Ctrl, Alt, Shift and come up in reverse, so none stays held.
// Ctrl+Shift+A sends six events: Ctrl down, Shift down, A down, A up, Shift up, Ctrl up. A count
// of zero or less sends nothing.
void Driver::press(const KeyStroke& key, int times) {
    KeyStroke k = key;
    // With Alt held a key types nothing, but the system sees its character
    // (WM_SYSCHAR), which is how Alt+letter opens a menu.
    if (k.alt && !k.ch) k.ch = typed_char(k.vk, k.shift, k.ctrl, false);
    for (int i = 0; i < times; ++i) {
        if (k.ctrl) key_event(VK_CONTROL, true, 0, false, true, false);
        if (k.alt) key_event(VK_MENU, true, 0, false, k.ctrl, true);
        if (k.shift) key_event(VK_SHIFT, true, 0, true, k.ctrl, k.alt);
        key_event(k.vk, true, k.ch, k.shift, k.ctrl, k.alt);
        key_event(k.vk, false, 0, k.shift, k.ctrl, k.alt);
        if (k.shift) key_event(VK_SHIFT, false, 0, false, k.ctrl, k.alt);
        if (k.alt) key_event(VK_MENU, false, 0, false, k.ctrl, false);
        if (k.ctrl) key_event(VK_CONTROL, false, 0, false, false, false);
    }
}

// A character that key_for_char finds no stroke for is skipped without an error.
void Driver::type(const std::string& text) {
    for (char c : text) {
        KeyStroke k;
        if (key_for_char(uint8_t(c), k)) press(k);
    }
}

// Kind 0 moves the pointer; any other value is a button event, for which down tells press from
// release.
void Driver::mouse(int kind, int x, int y, bool down) {
    InputEvent ev;
    ev.kind = kind == 0 ? InputEvent::Kind::mouse_move : InputEvent::Kind::mouse_button;
    ev.button = 1;
    ev.down = down;
    ev.x = x;
    ev.y = y;
    session_.wm().inject(ev);
    step();
}

void Driver::click(int x, int y) {
    mouse(0, x, y, false);
    mouse(1, x, y, true);
    mouse(1, x, y, false);
}

// The pointer travels in eight steps, so the program sees movement between press and release and
// not one jump.
void Driver::drag(int x1, int y1, int x2, int y2) {
    mouse(0, x1, y1, false);
    mouse(1, x1, y1, true);
    const int steps = 8;
    // Multiplying before dividing makes the last step land exactly on the end: from 10 to 30 the
    // stops are 12, 15, 17, 20, 22, 25, 27 and 30.
    for (int i = 1; i <= steps; ++i)
        mouse(0, x1 + (x2 - x1) * i / steps, y1 + (y2 - y1) * i / steps, false);
    mouse(1, x2, y2, false);
}

void Driver::resize_active(int width, int height) {
    WindowManager& wm = session_.wm();
    Window* w = wm.window(wm.active());
    if (!w) return;
    HWND hwnd = w->handle;
    // The handle is kept, not the pointer: the window is looked up again when the lambda runs, and
    // one that has gone by then is left alone.
    session_.call_in_task(w->task, [&wm, hwnd, width, height]() -> LRESULT {
        if (Window* again = wm.window(hwnd))
            wm.set_window_rect(*again, {again->rect.left, again->rect.top, again->rect.left + width,
                                        again->rect.top + height});
        return 0;
    });
    step();
}

void Driver::move_active(int x, int y) {
    WindowManager& wm = session_.wm();
    Window* w = wm.window(wm.active());
    if (!w) return;
    HWND hwnd = w->handle;
    session_.call_in_task(w->task, [&wm, hwnd, x, y]() -> LRESULT {
        if (Window* again = wm.window(hwnd))
            wm.set_window_rect(*again, {x, y, x + again->rect.width(), y + again->rect.height()});
        return 0;
    });
    step();
}

void Driver::close_active() {
    WindowManager& wm = session_.wm();
    HWND hwnd = wm.active();
    if (!hwnd) return;
    // Posted as the system menu's Close, so the program can still ask to save or refuse.
    wm.post(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    step();
}

bool Driver::close_all(uint64_t limit_ms) {
    WindowManager& wm = session_.wm();
    // Handles are gathered before anything closes, since closing changes the window list. Owned
    // windows are left out, and a handle whose window went with an earlier one is skipped below.
    std::vector<HWND> list;
    for (Window* w : wm.top_level_windows())
        if (w->visible() && !w->owner) list.push_back(w->handle);
    for (HWND h : list)
        if (wm.window(h)) {
            wm.post(h, WM_SYSCOMMAND, SC_CLOSE, 0);
            step();
        }
    // Closing windows need not end their programs, so the session gives the result, not the loop.
    return session_.run_until_finished(limit_ms);
}

bool Driver::snapshot(const std::string& path, std::string& error) {
    session_.run_until_idle();
    return session_.wm().with_caret([&] { return write_png(session_.screen(), path, error); });
}

std::string Driver::text_capture() {
    session_.run_until_idle();
    return session_.wm().text_capture();
}

bool Driver::run(const ScriptCommand& c, std::string& error) {
    using K = ScriptCommand::Kind;
    // A number the command lacks reads as 0.
    auto n = [&](size_t i) { return i < c.numbers.size() ? c.numbers[i] : 0; };
    switch (c.kind) {
    case K::wait:
        session_.advance(uint64_t(n(0)));
        return true;
    case K::type:
        type(c.text);
        return true;
    case K::key:
        press(c.key, c.repeat);
        return true;
    case K::click:
        click(n(0), n(1));
        return true;
    case K::drag:
        drag(n(0), n(1), n(2), n(3));
        return true;
    case K::resize:
        resize_active(n(0), n(1));
        return true;
    case K::move:
        move_active(n(0), n(1));
        return true;
    case K::close:
        close_active();
        return true;
    case K::snap:
        if (!snapshot(c.text, error)) {
            error = "line " + std::to_string(c.line) + ": " + error;
            return false;
        }
        return true;
    case K::snaptext: {
        std::ofstream out(c.text, std::ios::binary);
        out << text_capture();
        if (!out) {
            error = "line " + std::to_string(c.line) + ": cannot write " + c.text;
            return false;
        }
        return true;
    }
    case K::start: {
        std::string why;
        if (!session_.start_module(c.text, c.args, why)) {
            error = "line " + std::to_string(c.line) + ": " + why;
            return false;
        }
        // Lets the new program finish starting up before the next command addresses its window.
        step();
        return true;
    }
    }
    return true;
}

}  // namespace w16
