// Tasks, the run-time exit list, and the order in which a queue hands out messages.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include <w16/testapi.h>

#include "system/session.h"
#include "user/window_manager.h"

namespace {

std::vector<std::string> events;

LRESULT record_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    return DefWindowProc(hwnd, msg, wp, lp);
}

HWND make_window(HINSTANCE inst, const char* cls = "probe") {
    WNDCLASS wc{};
    wc.lpfnWndProc = record_proc;
    wc.hInstance = inst;
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = cls;
    RegisterClass(&wc);
    HWND h = CreateWindow(cls, "Probe", WS_OVERLAPPEDWINDOW, 10, 10, 200, 150, 0, 0, inst, nullptr);
    ShowWindow(h, SW_SHOWNORMAL);
    return h;
}

std::string name_of(UINT msg) {
    switch (msg) {
    case WM_PAINT: return "paint";
    case WM_TIMER: return "timer";
    case WM_USER: return "posted";
    case WM_KEYDOWN: return "keydown";
    case WM_KEYUP: return "keyup";
    case WM_CHAR: return "char";
    default: return std::to_string(msg);
    }
}

INT queue_order_main(HINSTANCE inst, HINSTANCE, LPSTR, INT) {
    HWND h = make_window(inst);
    UpdateWindow(h);  // the first paint happens now, not in the loop
    MSG msg;
    // Wait until the test has typed a key and let the timer fall due.
    SetTimer(h, 7, 100, nullptr);
    // Only the key is taken meanwhile: the timer falls due and stays due.
    GetMessage(&msg, 0, WM_KEYDOWN, WM_KEYDOWN);
    // The key-down is taken; now post, invalidate and let the timer be due at once.
    TranslateMessage(&msg);
    PostMessage(h, WM_USER, 1, 2);
    InvalidateRect(h, nullptr, TRUE);
    // Keys come one at a time; while this waits for the second key, the first one's
    // release joins the input queue.
    GetMessage(&msg, 0, WM_KEYDOWN, WM_KEYDOWN);
    for (int i = 0; i < 6 && GetMessage(&msg, 0, 0, 0); ++i) {
        events.push_back(name_of(msg.message));
        if (msg.message == WM_TIMER) KillTimer(h, 7);
        DispatchMessage(&msg);
        if (msg.message == WM_PAINT && events.size() >= 5) break;
    }
    DestroyWindow(h);
    return 3;
}

TEST(Queue, PostedAndInputBeforePaintBeforeTimer) {
    w16::test::TestSession s;
    HTASK t = s.start(queue_order_main);
    s.run_until_idle();
    s.advance(200);  // the timer is due from now on
    s.key("A");
    s.key("B");
    // The WM_CHAR that TranslateMessage posted and WM_USER are posted messages; the
    // key-up is input; then the paint; the timer comes last.
    std::vector<std::string> want{"char", "posted", "keyup", "paint", "timer"};
    ASSERT_GE(events.size(), want.size());
    events.resize(want.size());
    EXPECT_EQ(events, want);
    s.advance(10);
    EXPECT_FALSE(s.running(t));
    EXPECT_EQ(s.exit_code(t), 3);
}

// The session's 16 timers: setting one again keeps its slot, killing or a window's end
// frees slots, and the last timer left still comes when all the others have gone.
INT timer_slots_main(HINSTANCE inst, HINSTANCE, LPSTR, INT) {
    HWND a = make_window(inst, "timers a");
    HWND b = make_window(inst, "timers b");
    int failures = 0;
    for (UINT id = 1; id <= 8; ++id) failures += SetTimer(a, id, 1000, nullptr) != id;
    for (UINT id = 1; id <= 8; ++id) failures += SetTimer(b, id, 1000, nullptr) != id;
    failures += SetTimer(b, 9, 1000, nullptr) != 0;  // all 16 taken
    failures += SetTimer(a, 1, 500, nullptr) != 1;   // its own slot again
    failures += KillTimer(a, 1) != TRUE;
    failures += KillTimer(a, 1) != FALSE;
    failures += SetTimer(b, 9, 1000, nullptr) != 9;  // the freed slot
    DestroyWindow(a);                                // frees its other seven
    for (UINT id = 10; id <= 16; ++id) failures += SetTimer(b, id, 1000, nullptr) != id;
    failures += SetTimer(b, 17, 1000, nullptr) != 0;
    for (UINT id = 1; id <= 16; ++id)
        if (id != 5) failures += KillTimer(b, id) != TRUE;
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0) && msg.message != WM_TIMER) DispatchMessage(&msg);
    failures += msg.message != WM_TIMER || msg.hwnd != b || msg.wParam != 5;
    return INT(failures);
}

TEST(Queue, TimerSlotsAreFreedAndTheLastTimerStillComes) {
    w16::test::TestSession s;
    HTASK t = s.start(timer_slots_main);
    s.run_until_idle();
    s.advance(1500);
    ASSERT_FALSE(s.running(t)) << "the last timer never came";
    EXPECT_EQ(s.exit_code(t), 0) << "timer calls that answered wrongly";
    EXPECT_EQ(s.session().wm().timer_count(), 0u) << "timers counted that are gone";
}

// ---------------------------------------------------------------- exit list

std::vector<int> ran;
void exit_a() { ran.push_back(1); }
void exit_b() { ran.push_back(2); }
void exit_nested() {
    ran.push_back(3);
    exit(5);  // goes on with the functions not yet run, then ends the task
}

INT exit_order_main(HINSTANCE, HINSTANCE, LPSTR, INT) {
    atexit(exit_a);
    atexit(exit_nested);
    atexit(exit_b);
    return 9;
}

TEST(ExitList, RunsLastFirstEachOnceAndNestedExitWins) {
    w16::test::TestSession s;
    HTASK t = s.start(exit_order_main);
    s.run_until_idle();
    EXPECT_EQ(ran, (std::vector<int>{2, 3, 1}));
    EXPECT_FALSE(s.running(t));
    EXPECT_EQ(s.exit_code(t), 5);
}

int full_results[40];
void noop() {}
INT exit_full_main(HINSTANCE, HINSTANCE, LPSTR, INT) {
    for (int i = 0; i < 33; ++i) full_results[i] = atexit(noop);
    return 0;
}

TEST(ExitList, HoldsThirtyTwoFunctions) {
    w16::test::TestSession s;
    s.start(exit_full_main);
    s.run_until_idle();
    for (int i = 0; i < 32; ++i) EXPECT_EQ(full_results[i], 0) << i;
    EXPECT_NE(full_results[32], 0);
}

// exit ends the task, not the process, and another task goes on.
int survivor_ticks = 0;
INT quitter_main(HINSTANCE, HINSTANCE, LPSTR, INT) {
    exit(4);
}
INT survivor_main(HINSTANCE inst, HINSTANCE, LPSTR, INT) {
    HWND h = make_window(inst, "survivor");
    SetTimer(h, 1, 50, nullptr);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        if (msg.message == WM_TIMER && ++survivor_ticks == 3) PostQuitMessage(7);
        DispatchMessage(&msg);
    }
    return INT(msg.wParam);
}

TEST(Tasks, ExitEndsOnlyItsTask) {
    w16::test::TestSession s;
    HTASK a = s.start(survivor_main);
    HTASK b = s.start(quitter_main);
    s.run_until_idle();
    EXPECT_FALSE(s.running(b));
    EXPECT_EQ(s.exit_code(b), 4);
    EXPECT_TRUE(s.running(a));
    s.advance(1000);
    EXPECT_EQ(survivor_ticks, 3);
    EXPECT_FALSE(s.running(a));
    EXPECT_EQ(s.exit_code(a), 7);
}

// A program polling PeekMessage between pieces of work is idle only after a poll with
// nothing done since the one before: a step that leaves no trace, after one that did,
// does not end its turn.
int steps_done = 0;
INT worker_main(HINSTANCE inst, HINSTANCE, LPSTR, INT) {
    HWND h = make_window(inst, "worker");
    MSG msg;
    for (steps_done = 0; steps_done < 200; ++steps_done) {
        // Every other step draws; the ones between only compute.
        if (steps_done % 2 == 0) InvalidateRect(h, nullptr, FALSE);
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
    return 3;
}

TEST(Tasks, APollerAtWorkRunsToTheEndInOneTurn) {
    w16::test::TestSession s;
    HTASK t = s.start(worker_main);
    s.run_until_idle();
    EXPECT_EQ(steps_done, 200);
    EXPECT_FALSE(s.running(t));
    EXPECT_EQ(s.exit_code(t), 3);
}

// Memory that a task leaves allocated goes with it; a lowered limit makes allocation fail.
HGLOBAL big = 0, small = 0;
INT memory_main(HINSTANCE, HINSTANCE, LPSTR, INT) {
    big = GlobalAlloc(GMEM_MOVEABLE, 70000);
    small = GlobalAlloc(GMEM_MOVEABLE, 100);
    return 0;
}

TEST(Tasks, MemoryLimitAndCleanUp) {
    w16::test::TestSession s;
    s.set_global_memory_limit(50000);
    s.start(memory_main);
    s.run_until_idle();
    EXPECT_EQ(big, 0);
    EXPECT_NE(small, 0);
    EXPECT_EQ(GlobalSize(small), 0u);  // freed when the task ended
}

}  // namespace
