// What one session holds is bounded, and the driver keeps any input within the screen's
// coordinates.
#include <gtest/gtest.h>
#include <w16/testapi.h>
#include <w16/windows.h>

#include <climits>
#include <functional>

#include "kernel/session_limits.h"
#include "system/session.h"
#include "user/window_manager.h"

namespace {

// Two small window programs run as tasks in a test session, one using up the session's window
// allowance, the other offering a window to move, resize, drag and click. Each task leaves its
// results in variables of this namespace, which the test body reads only after run_until_idle has
// let the task get that far. The first task ends by itself; the second stays in its message loop
// while the test drives it.
void register_plain_class(HINSTANCE inst, const char* name) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = inst;
    wc.lpszClassName = name;
    RegisterClass(&wc);
}

int created = 0;
bool created_after_destroy = false;

INT many_windows_main(HINSTANCE inst, HINSTANCE, LPSTR, INT) {
    register_plain_class(inst, "many");
    HWND parent = CreateWindow("many", "Parent", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, inst, nullptr);
    created = parent ? 1 : 0;
    HWND last = 0;
    // The parent counts as one, and <= allows one try beyond the limit: with created equal to the
    // limit, the next CreateWindow must return 0. Were it to succeed, the loop would still end,
    // with created one too high for the test.
    while (created <= int(w16::limits::windows)) {
        HWND h = CreateWindow("many", "", WS_CHILD, 0, 0, 1, 1, parent, 0, inst, nullptr);
        if (!h) break;
        last = h;
        ++created;
    }
    // Handles are 16-bit: many windows made and destroyed wrap them round, and none
    // made then may take the handle of one still there.
    for (int i = 0; i < 6000; ++i) {
        // The session is full here, so the create below can succeed only if this destroy gave its
        // place back.
        DestroyWindow(last);
        last = CreateWindow("many", "", WS_CHILD, 0, 0, 1, 1, parent, 0, inst, nullptr);
        if (!last || last == GetDesktopWindow() || last == parent) return 1;
    }
    created_after_destroy = true;
    return 0;
}

TEST(SessionLimits, CreateWindowPastTheLimitReturnsZero) {
    w16::test::TestSession s;
    HTASK t = s.start(many_windows_main);
    s.run_until_idle();
    EXPECT_FALSE(s.running(t));
    EXPECT_EQ(s.exit_code(t), 0);
    EXPECT_EQ(created, int(w16::limits::windows));
    EXPECT_TRUE(created_after_destroy) << "each window destroyed makes room for one more";
}

HWND shown = 0;

INT shown_window_main(HINSTANCE inst, HINSTANCE, LPSTR, INT) {
    register_plain_class(inst, "shown");
    shown = CreateWindow("shown", "Shown", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, 0, 0, inst, nullptr);
    ShowWindow(shown, SW_SHOWNORMAL);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
    return 0;
}

// The test API takes any int; what reaches the window manager stays within +-32767, and
// nothing overflows on the way (the sanitizer build aborts if it does).
TEST(SessionLimits, TheDriverTakesAnyIntegers) {
    w16::test::TestSession s;
    s.start(shown_window_main);
    s.run_until_idle();
    // Looks the window up again at each call, so every step sees the rectangle it has just
    // produced.
    auto rect = [&] { return s.session().wm().window(shown)->rect; };
    struct Step {
        const char* what;
        std::function<void()> act;
        w16::Rect want;
    } steps[] = {
        {"move far right", [&] { s.move(INT_MAX, INT_MAX); }, {32567, 32667, 32767, 32767}},
        {"move far left", [&] { s.move(INT_MIN, INT_MIN); }, {-32767, -32767, -32567, -32667}},
        {"back", [&] { s.move(10, 10); }, {10, 10, 210, 110}},
        {"the largest size", [&] { s.resize(INT_MAX, INT_MAX); }, {10, 10, 32767, 32767}},
        {"a negative size", [&] { s.resize(INT_MIN, -5); }, {10, 10, 10, 10}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        w16::Rect r = rect();
        // An exact match is asked only where the wanted rectangle has an area; the negative size,
        // 10 - 10 = 0 wide, gets just the range check below.
        if (step.want.right - step.want.left > 0 && step.want.bottom - step.want.top > 0) {
            EXPECT_EQ(r, step.want);
        }
        for (int v : {r.left, r.top, r.right, r.bottom}) {
            EXPECT_GE(v, -32767);
            EXPECT_LE(v, 32767);
        }
    }
    s.resize(200, 100);
    s.drag(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    s.drag(INT_MAX, 0, INT_MIN, 0);
    s.click(INT_MAX, INT_MIN);
    s.click(INT_MIN, INT_MAX);
    EXPECT_NE(s.session().wm().window(shown), nullptr);
}

}  // namespace
