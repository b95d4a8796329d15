/*
 * Runs a whole session inside a test's process, plays its user and reads back the result. Programs
 * and time go through the scheduler, input goes through the driver, and results come from the
 * screen and the window manager. Some queries here first let the session run until idle, while
 * others read the state as it stands, so a test that needs pending work done calls run_until_idle
 * before those.
 */
#include <w16/testapi.h>

#include "kernel/global_memory.h"
#include "system/driver.h"
#include "system/session.h"
#include "user/window_manager.h"

namespace w16::test {

// No backend is set, so the session makes its headless one.
TestSession::TestSession(const Options& o) {
    SessionOptions so;
    so.width = o.width;
    so.height = o.height;
    so.mode = o.mode;
    so.winver_major = o.winver_major;
    so.winver_minor = o.winver_minor;
    so.module_dirs = o.module_dirs;
    session_ = std::make_unique<Session>(std::move(so));
    driver_ = std::make_unique<Driver>(*session_);
}

// Windows are closed while the session can still run their programs. The driver was built on the
// session, so it goes first.
TestSession::~TestSession() {
    driver_->close_all();
    driver_.reset();
    session_.reset();
}

HTASK TestSession::start(W16WinMainProc win_main, const std::string& command_line,
                         const std::string& module_name) {
    return session_->scheduler().start_function(win_main, command_line, module_name);
}

HTASK TestSession::start_module(const std::string& name, const std::string& command_line,
                                std::string& error) {
    return session_->scheduler().start_module(name, command_line, error);
}

void TestSession::run_until_idle() { session_->scheduler().run_until_idle(); }
void TestSession::advance(uint32_t ms) { session_->scheduler().advance(ms); }
bool TestSession::running(HTASK task) const { return session_->scheduler().task(task) != nullptr; }
int TestSession::exit_code(HTASK task) const { return session_->scheduler().exit_code_of(task); }

void TestSession::key(const std::string& name, int times) {
    KeyStroke k;
    std::string error;
    // A name that does not parse presses nothing, and the error text is dropped.
    if (parse_key_name(name, k, error)) driver_->press(k, times);
}

void TestSession::type(const std::string& text) { driver_->type(text); }
void TestSession::click(int x, int y) { driver_->click(x, y); }
void TestSession::drag(int x1, int y1, int x2, int y2) { driver_->drag(x1, y1, x2, y2); }
void TestSession::resize(int w, int h) { driver_->resize_active(w, h); }
void TestSession::move(int x, int y) { driver_->move_active(x, y); }
void TestSession::close_active() { driver_->close_active(); }
bool TestSession::close_all() { return driver_->close_all(); }

std::string TestSession::text_capture() { return driver_->text_capture(); }

uint32_t TestSession::pixel(int x, int y) {
    session_->scheduler().run_until_idle();
    Surface& s = session_->screen();
    // On a 640 pixel wide screen x may be 0 to 639; any point outside gives 0 instead of reaching
    // the surface.
    if (x < 0 || y < 0 || x >= s.width() || y >= s.height()) return 0;
    return s.get(x, y);
}

bool TestSession::snapshot(const std::string& path, bool cursor) {
    std::string error;
    return driver_->snapshot(path, error, cursor);
}

std::vector<RECT> TestSession::repaint_differences() {
    session_->scheduler().run_until_idle();
    std::vector<RECT> out;
    for (const Rect& r : session_->wm().repaint_differences())
        out.push_back({INT(r.left), INT(r.top), INT(r.right), INT(r.bottom)});
    return out;
}

// The first run lets fn meet a settled session; the last one handles whatever fn set going before
// the test looks again.
void TestSession::in_task(HTASK task, const std::function<void()>& fn) {
    session_->scheduler().run_until_idle();
    session_->scheduler().call_in_task(task, [&]() -> LRESULT {
        fn();
        return 0;
    });
    session_->scheduler().run_until_idle();
}

std::vector<UINT> TestSession::beeps() { return session_->wm().beeps(); }
HCURSOR TestSession::cursor() { return session_->wm().cursor(); }
HWND TestSession::active_window() { return session_->wm().active(); }
HWND TestSession::focus_window() { return session_->wm().focus(); }

std::vector<HWND> TestSession::top_level_windows() {
    std::vector<HWND> out;
    for (Window* w : session_->wm().top_level_windows()) out.push_back(w->handle);
    return out;
}

// Gives the bounds of what awaits repainting, in client coordinates; an unknown window or an empty
// region gives an all-zero rectangle. With the client area's corner at (100,50), an update of
// (90,40,150,80) is cut to (100,50,150,80) and returned as (0,0,50,30).
RECT TestSession::update_rect(HWND hwnd) {
    RECT r{};
    Window* w = session_->wm().window(hwnd);
    if (!w) return r;
    // A copy, so that cutting it to the client area leaves the window's own update region alone.
    Region u = w->update;
    u.intersect(w->client);
    Rect b = u.bounds();
    if (b.empty()) return r;
    return {INT(b.left - w->client.left), INT(b.top - w->client.top), INT(b.right - w->client.left),
            INT(b.bottom - w->client.top)};
}

void TestSession::set_global_memory_limit(uint64_t bytes) { session_->global_memory().set_limit(bytes); }

}  // namespace w16::test
