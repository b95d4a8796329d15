// The platform's test API: a headless session in the test's own process, programs or
// plain functions run as its tasks, input as a user gives it, and what the screen shows.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <w16/module.h>
#include <w16/windows.h>

namespace w16 {
class Session;
class Driver;
}  // namespace w16

namespace w16::test {

struct Options {
    int width = 640;
    int height = 480;
    int mode = 2;  // 0 real, 1 standard, 2 enhanced
    int winver_major = 3;
    int winver_minor = 0;
    std::vector<std::string> module_dirs;  // where start_module looks; empty: beside the executable
};

class TestSession {
public:
    explicit TestSession(const Options& options = {});
    ~TestSession();
    TestSession(const TestSession&) = delete;
    TestSession& operator=(const TestSession&) = delete;

    Session& session() { return *session_; }

    // Runs win_main as a task's WinMain (with the run-time start-up and exit); the task
    // starts running at the next run_until_idle or advance.
    HTASK start(W16WinMainProc win_main, const std::string& command_line = "",
                const std::string& module_name = "TEST");
    // Starts a program module by name or path; 0 with error set when it cannot.
    HTASK start_module(const std::string& name, const std::string& command_line, std::string& error);

    void run_until_idle();
    void advance(uint32_t ms);
    bool running(HTASK task) const;
    int exit_code(HTASK task) const;

    // Input, as the script commands give it.
    void key(const std::string& name, int times = 1);
    void type(const std::string& text);
    void click(int x, int y);
    void drag(int x1, int y1, int x2, int y2);
    void resize(int width, int height);
    void move(int x, int y);
    void close_active();
    bool close_all();

    // What the screen shows.
    std::string text_capture();
    uint32_t pixel(int x, int y);  // 0x00RRGGBB, without the caret
    // The screen as PNG; with cursor, the mouse pointer drawn in (the PNG alone).
    bool snapshot(const std::string& path, bool cursor = false);
    // Redraws the whole screen from nothing into a second surface (desktop, then every
    // visible window bottom to top: its non-client area and, through its own WM_PAINT,
    // its client area) and returns the screen rectangles where it differs from the live
    // screen, caret and cursor excluded. Empty for a correct platform once idle.
    std::vector<RECT> repaint_differences();

    // Runs fn on the task's thread, as that program's own code, and returns when done.
    void in_task(HTASK task, const std::function<void()>& fn);

    std::vector<UINT> beeps();
    HCURSOR cursor();
    HWND active_window();
    HWND focus_window();
    std::vector<HWND> top_level_windows();
    // The bounding rectangle of a window's update region, client coordinates.
    RECT update_rect(HWND hwnd);
    void set_global_memory_limit(uint64_t bytes);

private:
    std::unique_ptr<Session> session_;
    std::unique_ptr<Driver> driver_;
};

}  // namespace w16::test
