// A recording fake of the Windows calls that the console library and the demos make,
// linked into their unit tests instead of the platform. Every call is logged in order;
// results come from the settings below.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <w16/windows.h>

struct FakeCall {
    std::string name;
    std::vector<int32_t> args;  // numbers and handles, in the call's order
    std::string text;           // the string argument, if any
    bool null_rect = false;     // a NULL rectangle (InvalidateRect, ScrollWindow)
};

struct FakeWindow {
    HWND handle = 0;
    HWND parent = 0;  // 0 for a top-level window
    std::string class_name;
    std::string text;
    RECT rect = {0, 0, 0, 0};
    HINSTANCE instance = 0;
};

struct FakeWindows {
    std::vector<FakeCall> calls;

    // Settings.
    std::map<int, INT> metrics;        // GetSystemMetrics
    TEXTMETRIC text_metrics = {};      // GetTextMetrics
    RECT paint_rect = {0, 0, 0, 0};    // what BeginPaint hands out
    std::deque<MSG> queue;             // what PeekMessage finds
    std::function<void()> on_idle;     // run when PeekMessage finds the queue empty
    std::function<void()> on_begin_paint;  // run inside BeginPaint (the erase it sends)
    int global_allocs_before_failure = -1;  // -1: GlobalAlloc never fails
    int local_allocs_before_failure = -1;
    BOOL register_class_result = TRUE;
    HWND create_window_result = 0x42;
    INT message_box_answer = IDOK;
    UINT set_timer_result = 1;
    WORD client_width = 640, client_height = 400;  // the WM_SIZE that ShowWindow sends
    uint8_t previous_instance_data[8] = {};        // what GetInstanceData copies
    LRESULT def_window_proc_result = 0;
    DWORD version = 0x0003;  // 3.0
    DWORD win_flags = WF_ENHANCED | WF_PMODE;
    std::vector<INT> task_counts = {1};  // successive GetNumTasks results; the last repeats
    std::vector<FakeWindow> windows;     // the window tree, parents before children
    HWND desktop = 0x10;
    BOOL enum_windows_result = TRUE;
    std::map<HINSTANCE, std::string> module_files;
    BOOL open_clipboard_result = TRUE;
    // The clipboard's CF_TEXT without its NUL, or none.
    bool clipboard_has_text = false;
    std::string clipboard_text;

    // State.
    WNDCLASS registered_class = {};
    size_t task_count_calls = 0;
    int live_global_blocks = 0;
};

extern FakeWindows fake;

// Back to the settings above, with no calls logged.
void fake_reset();
// The logged calls of one name.
std::vector<FakeCall> fake_calls(const std::string& name);
size_t fake_count(const std::string& name);
void fake_clear_calls();
// Queues a message for PeekMessage.
void fake_post(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
