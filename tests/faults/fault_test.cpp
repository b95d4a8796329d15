// A program that faults ends as a task: one line names it and the fault, what it held is
// released, and the other programs go on.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include <w16/testapi.h>
#include <w16/windows.h>

#include "kernel/global_memory.h"
#include "system/session.h"
#include "user/window_manager.h"

using w16::test::TestSession;

namespace {

// The program that goes on beside the one that faults, partly under it: it counts its
// timer's ticks and the characters typed to it.
int ticks = 0;
int typed = 0;

LRESULT CALLBACK bystander_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_TIMER: {
        // Only the count's row: the rest is repainted only when something uncovers it.
        ++ticks;
        RECT row{0, 0, 200, 16};
        InvalidateRect(hwnd, &row, TRUE);
        return 0;
    }
    case WM_CHAR:
        ++typed;
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        std::string text = "ticks " + std::to_string(ticks);
        TextOut(dc, 0, 0, text.c_str(), INT(text.size()));
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

INT bystander(HINSTANCE instance, HINSTANCE, LPSTR, INT show) {
    WNDCLASS wc{};
    wc.lpfnWndProc = bystander_proc;
    wc.hInstance = instance;
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "bystander";
    if (!RegisterClass(&wc)) return 1;
    HWND w = CreateWindow("bystander", "Bystander", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, 0, 0, instance,
                          nullptr);
    SetTimer(w, 1, 100, nullptr);
    ShowWindow(w, show);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return INT(msg.wParam);
}

struct FaultCase {
    const char* command_line;  // the faulter's: how and where
    int signal;
    const char* says;          // what the line says of the fault
    const char* key = nullptr; // pressed to bring the fault about
    // Classes of the system's own windows, registered for the session on first use.
    size_t system_classes = 0;
};

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(TaskFault, EndsTheTaskAloneAndReleasesWhatItHeld) {
    const FaultCase cases[] = {
        {"null main", SIGSEGV, "SIGSEGV at 0x"},
        {"null paint", SIGSEGV, "(address 0x0)"},
        {"divide timer", SIGFPE, "SIGFPE at 0x"},
        {"divide main", SIGFPE, "(division by zero)"},
        {"abort enum", SIGABRT, "abort called at 0x"},
        {"abort paint", SIGABRT, "abort called at 0x"},
        {"illegal timer", SIGILL, "SIGILL at 0x"},
        {"bus paint", SIGBUS, "SIGBUS at 0x"},
        {"stack main", SIGSEGV, "(stack overflow)"},
        {"stack timer", SIGSEGV, "(stack overflow)"},
        {"null exit", SIGSEGV, "(address 0x0)"},
        {"strlen paint", SIGSEGV, "(address 0x0, in the C library function called there)"},
        {"null menu", SIGSEGV, "(address 0x0)", "Alt+F"},
        {"abort box", SIGABRT, "abort called at 0x", nullptr, 1},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.command_line);
        ticks = 0;
        typed = 0;
        TestSession ts;
        w16::Session& session = ts.session();
        HTASK other = ts.start(bystander, "", "BYSTANDER");
        ts.run_until_idle();
        size_t classes = session.wm().class_count();
        size_t timers = session.wm().timer_count();
        size_t blocks = session.global_memory().block_count();

        std::string error;
        testing::internal::CaptureStderr();
        HTASK faulter = ts.start_module(FAULTER_MODULE, c.command_line, error);
        ASSERT_NE(faulter, 0) << error;
        ts.advance(300);
        if (c.key) {
            ts.key(c.key);
            ts.advance(100);
        }
        if (ts.running(faulter)) {
            // It faults only as it ends: closed as a user closes it.
            ts.close_active();
            ts.advance(100);
        }
        std::string said = testing::internal::GetCapturedStderr();

        EXPECT_FALSE(ts.running(faulter));
        EXPECT_EQ(ts.exit_code(faulter), 128 + c.signal);
        EXPECT_EQ(count_of(said, "\n"), 1) << said;
        EXPECT_EQ(said.find("w16: FAULTER (task 2) faulted: "), 0u) << said;
        EXPECT_NE(said.find(c.says), std::string::npos) << said;
        EXPECT_NE(said.find(" in faulter.w16"), std::string::npos) << said;

        EXPECT_EQ(session.wm().class_count(), classes + c.system_classes);
        EXPECT_EQ(session.wm().timer_count(), timers);
        EXPECT_EQ(session.global_memory().block_count(), blocks);
        EXPECT_EQ(ts.top_level_windows().size(), 1u);
        EXPECT_EQ(ts.text_capture().find("Faulter"), std::string::npos) << ts.text_capture();
        // What its window covered, of the other window and of the desktop, is repainted.
        EXPECT_TRUE(ts.repaint_differences().empty());

        // It goes on, with its timer and its input: no modal loop of the faulted task is
        // left holding the keyboard.
        ASSERT_TRUE(ts.running(other));
        int before = ticks;
        ts.advance(1000);
        EXPECT_GE(ticks - before, 5);
        EXPECT_NE(ts.text_capture().find("ticks " + std::to_string(ticks)), std::string::npos);
        EXPECT_EQ(session.wm().capture(), 0);
        ts.click(100, 100);
        ts.type("ab");
        EXPECT_EQ(typed, 2);
    }
}

TEST(TaskFault, TheSenderOfAMessageWhoseHandlerFaultsGoesOn) {
    TestSession ts;
    HTASK other = ts.start(bystander, "", "BYSTANDER");
    std::string error;
    HTASK faulter = ts.start_module(FAULTER_MODULE, "null sent", error);
    ASSERT_NE(faulter, 0) << error;
    ts.advance(100);
    HWND target = ts.active_window();
    LRESULT answer = -1;
    testing::internal::CaptureStderr();
    ts.in_task(other, [&] { answer = SendMessage(target, WM_USER, 0, 0); });
    std::string said = testing::internal::GetCapturedStderr();
    // The call that the faulted task could not finish answers 0.
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(ts.exit_code(faulter), 128 + SIGSEGV);
    EXPECT_NE(said.find("w16: FAULTER (task 2) faulted: SIGSEGV at 0x"), std::string::npos) << said;
    EXPECT_TRUE(ts.running(other));
    int before = ticks;
    ts.advance(500);
    EXPECT_GT(ticks, before);
}

TEST(TaskFault, AnotherInstanceOfTheProgramGoesOnAndItStartsAgain) {
    // The second instance runs a private copy of the module; its fault is named by the
    // module's own file, and the first instance, whose class the second used, goes on.
    TestSession ts;
    std::string error;
    HTASK first = ts.start_module(FAULTER_MODULE, "none", error);
    ASSERT_NE(first, 0) << error;
    ts.advance(100);
    testing::internal::CaptureStderr();
    HTASK second = ts.start_module(FAULTER_MODULE, "null paint", error);
    ts.advance(200);
    HTASK third = ts.start_module(FAULTER_MODULE, "divide timer", error);
    ts.advance(200);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ts.exit_code(second), 128 + SIGSEGV);
    EXPECT_EQ(ts.exit_code(third), 128 + SIGFPE);
    EXPECT_NE(said.find("w16: FAULTER (task 2) faulted: SIGSEGV at 0x"), std::string::npos) << said;
    EXPECT_NE(said.find("w16: FAULTER (task 3) faulted: SIGFPE at 0x"), std::string::npos) << said;
    EXPECT_EQ(count_of(said, " in faulter.w16"), 2) << said;
    EXPECT_TRUE(ts.running(first));
    EXPECT_EQ(ts.top_level_windows().size(), 1u);
    EXPECT_TRUE(ts.repaint_differences().empty());
}

}  // namespace
