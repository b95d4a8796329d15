/*
 * Turns user actions into work for the session's window manager and lets the session settle after
 * each one. Keys, mouse and wheel become InputEvents for inject(), while resizing, moving and
 * closing reach the active window through a call in its task or a posted message; step() then runs
 * the scheduler until idle. run() maps a script command onto the same methods and puts the
 * script's line number into their errors. Snapshots and captures also wait for idle first.
 */
#include "system/driver.h"

#include <algorithm>
#include <cstdint>

#include "screen/cp1252.h"
#include "screen/output_file.h"
#include "screen/png.h"
#include "system/session.h"
#include "system/text_capture.h"
#include "user/clipboard.h"
#include "user/cursor.h"
#include "user/window_manager.h"

namespace w16 {

namespace {

// Screen coordinates are 16-bit. Whatever the caller gives, what the driver passes on
// stays within them, and the sums below are made in 64 bits, so none overflows.
constexpr int64_t kCoordinate = 32767;

int coordinate(int64_t v) { return int(std::clamp<int64_t>(v, -kCoordinate, kCoordinate)); }

}  // namespace

void Driver::step() {
    // Input arrives at human pace: everything it causes is done before the next event.
    session_.scheduler().run_until_idle();
}

// The flags give the modifiers as they stand after the event: press() sends Shift's own key-down
// with shift true and its key-up with shift false.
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

void Driver::press(const KeyStroke& key, int times) {
    KeyStroke k = key;
    // With Alt held a key types nothing, but the system sees its character
    // (WM_SYSCHAR), which is how Alt+letter opens a menu.
    if (k.alt && !k.ch) k.ch = typed_char(k.vk, k.shift, k.ctrl, false);
    // Each round presses the modifiers anew and releases them in reverse order, so none stays
    // held. Alt+F goes out as VK_MENU down with alt set, F down with its character, F up with
    // character 0, then VK_MENU up with alt clear. A count below 1 sends nothing.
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

// Each byte is one character; one that key_for_char() finds no key for is skipped without an
// error. The cast keeps bytes above 127 from turning negative where char is signed.
void Driver::type(const std::string& text) {
    for (char c : text) {
        KeyStroke k;
        if (key_for_char(uint8_t(c), k)) press(k);
    }
}

// Moves made during a drag also carry down as false, so the held button shows only in the press
// sent before them.
void Driver::mouse(int kind, int x, int y, bool down) {
    InputEvent ev;
    ev.kind = kind == 0 ? InputEvent::Kind::mouse_move : InputEvent::Kind::mouse_button;
    ev.button = 1;
    ev.down = down;
    ev.x = coordinate(x);
    ev.y = coordinate(y);
    session_.wm().inject(ev);
    step();
}

void Driver::click(int x, int y) {
    mouse(0, x, y, false);
    mouse(1, x, y, true);
    mouse(1, x, y, false);
}

// From x 10 to 50 the moves land on 15, 20 and so on up to 50; the last one, with i equal to
// steps, hits the end exactly. The 64-bit parameters keep b - a and its product from overflowing.
void Driver::drag(int x1, int y1, int x2, int y2) {
    mouse(0, x1, y1, false);
    mouse(1, x1, y1, true);
    const int64_t steps = 8;
    auto along = [steps](int64_t a, int64_t b, int64_t i) { return coordinate(a + (b - a) * i / steps); };
    for (int64_t i = 1; i <= steps; ++i) mouse(0, along(x1, x2, i), along(y1, y2, i), false);
    mouse(1, x2, y2, false);
}

// Negative sizes count as 0, and the far edges stop at the coordinate limit: with left at 32000, a
// width of 1000 asks for right 32767, only 767 wide.
void Driver::resize_active(int width, int height) {
    WindowManager& wm = session_.wm();
    Window* w = wm.window(wm.active());
    if (!w) return;
    HWND hwnd = w->handle;
    // Captures the handle and looks it up again inside the task, since the Window may be gone by
    // the time the call runs and a kept pointer would dangle.
    session_.scheduler().call_in_task(w->task, [&wm, hwnd, width, height]() -> LRESULT {
        if (Window* again = wm.window(hwnd)) {
            int left = coordinate(again->rect.left), top = coordinate(again->rect.top);
            wm.set_window_rect(*again, {left, top, coordinate(int64_t(left) + std::max(width, 0)),
                                        coordinate(int64_t(top) + std::max(height, 0))});
        }
        return 0;
    });
    step();
}

void Driver::move_active(int x, int y) {
    WindowManager& wm = session_.wm();
    Window* w = wm.window(wm.active());
    if (!w) return;
    HWND hwnd = w->handle;
    session_.scheduler().call_in_task(w->task, [&wm, hwnd, x, y]() -> LRESULT {
        if (Window* again = wm.window(hwnd)) {
            // The window keeps its size; near the edge of the coordinates its corner stops.
            const Rect& r = again->rect;
            int64_t w = std::clamp<int64_t>(int64_t(r.right) - r.left, 0, kCoordinate);
            int64_t h = std::clamp<int64_t>(int64_t(r.bottom) - r.top, 0, kCoordinate);
            // The upper bound leaves room for the size: a window 800 wide moved to x 32700 gets
            // left 31967 and right 32767. With w and h held to 0..32767 the bounds cannot cross,
            // which std::clamp requires.
            int64_t left = std::clamp<int64_t>(x, -kCoordinate, kCoordinate - w);
            int64_t top = std::clamp<int64_t>(y, -kCoordinate, kCoordinate - h);
            wm.set_window_rect(*again, {int(left), int(top), int(left + w), int(top + h)});
        }
        return 0;
    });
    step();
}

void Driver::close_active() {
    WindowManager& wm = session_.wm();
    HWND hwnd = wm.active();
    if (!hwnd) return;
    wm.post(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    step();
}

// Handles are collected first because closing one window may destroy others; each is looked up
// again and skipped if gone. Hidden and owned windows are not asked themselves.
bool Driver::close_all(uint64_t limit_ms) {
    WindowManager& wm = session_.wm();
    std::vector<HWND> list;
    for (Window* w : wm.top_level_windows())
        if (w->visible() && !w->owner) list.push_back(w->handle);
    for (HWND h : list)
        if (wm.window(h)) {
            wm.post(h, WM_SYSCOMMAND, SC_CLOSE, 0);
            step();
        }
    return session_.scheduler().run_until_finished(limit_ms);
}

// The callback's result comes back through with_caret(). The screen is copied only when there is a
// pointer to draw, so that drawing it leaves the session's own pixels alone.
bool Driver::snapshot(const std::string& path, std::string& error, bool cursor) {
    session_.scheduler().run_until_idle();
    WindowManager& wm = session_.wm();
    return wm.with_caret([&] {
        const CursorImage* pointer = (cursor || cursor_in_snapshots_) ? cursor_picture(session_.cursors(), wm.cursor()) : nullptr;
        if (!pointer) return write_png(session_.screen(), path, error);
        Surface copy = session_.screen();
        draw_cursor(copy, wm.cursor_pos(), *pointer);
        return write_png(copy, path, error);
    });
}

void Driver::wheel(int x, int y, int notches) {
    mouse(0, x, y, false);
    InputEvent ev;
    ev.kind = InputEvent::Kind::wheel;
    ev.x = coordinate(x);
    ev.y = coordinate(y);
    ev.notches = std::clamp(notches, -script_limits::notches, script_limits::notches);
    session_.wm().inject(ev);
    step();
}

bool Driver::clipboard_from_file(const std::string& path, std::string& error) {
    std::string data;
    // The file may fill only half of max_text, because turning LF into CR LF can double it: 100
    // bare line feeds become 200 bytes.
    if (!read_input_file(path, Clipboard::max_text / 2, data, error)) return false;
    session_.clipboard().put_text(crlf_from_lf(cp1252_from_utf8(data)));
    step();
    return true;
}

bool Driver::clipboard_to_file(const std::string& path, std::string& error) {
    session_.scheduler().run_until_idle();
    session_.clipboard().refresh();
    const std::string text = session_.clipboard().text().value_or("");
    return write_output_file(path, utf8_from_cp1252(lf_from_crlf(text)), error);
}

std::string Driver::text_capture() {
    session_.scheduler().run_until_idle();
    return w16::text_capture(session_);
}

// Only snapshots, text captures, clipboard transfers and program starts can return false; the
// others succeed even when there is no active window to act on.
bool Driver::run(const ScriptCommand& c, std::string& error) {
    using K = ScriptCommand::Kind;
    auto n = [&](size_t i) { return i < c.numbers.size() ? c.numbers[i] : 0; };
    switch (c.kind) {
    // Commands built by hand rather than parsed keep the parser's bounds too.
    case K::wait:
        // A negative wait becomes 0 before the cast, which would otherwise make it a huge unsigned
        // time.
        session_.scheduler().advance(uint64_t(std::clamp(n(0), 0, script_limits::wait_ms)));
        return true;
    case K::type:
        type(c.text);
        return true;
    case K::key:
        press(c.key, std::min(c.repeat, script_limits::repeat));
        return true;
    case K::click:
        click(n(0), n(1));
        return true;
    case K::hover:
        hover(n(0), n(1));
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
        if (!snapshot(c.text, error, c.cursor)) {
            error = "line " + std::to_string(c.line) + ": " + error;
            return false;
        }
        return true;
    case K::snaptext:
        if (!write_output_file(c.text, text_capture(), error)) {
            error = "line " + std::to_string(c.line) + ": " + error;
            return false;
        }
        return true;
    case K::wheel:
        wheel(n(0), n(1), n(2));
        return true;
    case K::clipboard_set:
    case K::clipboard_get: {
        const bool ok = c.kind == K::clipboard_set ? clipboard_from_file(c.text, error)
                                                   : clipboard_to_file(c.text, error);
        if (!ok) error = "line " + std::to_string(c.line) + ": " + error;
        return ok;
    }
    case K::start: {
        std::string why;
        if (!session_.scheduler().start_module(c.text, c.args, why)) {
            error = "line " + std::to_string(c.line) + ": " + why;
            return false;
        }
        step();
        return true;
    }
    }
    return true;
}

}  // namespace w16
