// Window geometry at the ends of the int range: no arithmetic overflows (the sanitizer
// build checks), no window is left inverted, and the screen stays true.
#include <climits>
#include <string>

#include "coherence/coherence_fixture.h"
#include "system/session.h"
#include "user/window_manager.h"

namespace coherence {
namespace {

// Set by extremes_main inside the task, then read by the test body, so the task must have run
// before the first case.
HWND parent = 0;
HWND child = 0;

LRESULT proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The child shares this class and procedure; only the parent's end may stop the message loop.
    if (msg == WM_DESTROY && hwnd == parent) PostQuitMessage(0);
    return DefWindowProc(hwnd, msg, wp, lp);
}

INT extremes_main(HINSTANCE inst, HINSTANCE, LPSTR, INT) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = inst;
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "extremes";
    RegisterClass(&wc);
    parent = CreateWindow("extremes", "Extremes", WS_OVERLAPPEDWINDOW, 50, 40, 300, 200, 0, 0, inst, nullptr);
    child = CreateWindow("extremes", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 10, 80, 60, parent, 0, inst, nullptr);
    ShowWindow(parent, SW_SHOWNORMAL);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
    return 0;
}

TEST_F(Coherence, ExtremeRectanglesOverflowNothing) {
    ASSERT_TRUE(run(start_line("VORMIC") + "\nwait 300\n"));
    HTASK task = session.start(extremes_main);
    ASSERT_TRUE(run("wait 100\n"));
    // The first rectangle is 4294967295 wide, more than an int holds. The second and {100, 100,
    // 50, 50} come in inverted. The last is a plain 300 by 200, so each window ends its round at a
    // usable size.
    const w16::Rect cases[] = {
        {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {INT_MAX, INT_MAX, INT_MIN, INT_MIN}, {0, 0, INT_MAX, INT_MAX},
        {INT_MAX - 1, INT_MAX - 1, INT_MAX, INT_MAX}, {-INT_MAX, -INT_MAX, -INT_MAX + 5, -INT_MAX + 5},
        {INT_MIN, 0, INT_MIN + 1, 10}, {100, 100, 50, 50}, {20, 30, 320, 230},
    };
    w16::WindowManager& wm = session.session().wm();
    // The child goes first, while its parent still has its ordinary size.
    for (HWND which : {child, parent}) {
        for (const w16::Rect& r : cases) {
            SCOPED_TRACE(std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
                         "," + std::to_string(r.bottom));
            session.in_task(task, [&] { wm.set_window_rect(*wm.window(which), r); });
            const w16::Window& w = *wm.window(which);
            // Equal edges pass: a rectangle may end up empty, but not inverted.
            EXPECT_LE(w.rect.left, w.rect.right);
            EXPECT_LE(w.rect.top, w.rect.bottom);
            EXPECT_LE(w.client.left, w.client.right);
            EXPECT_LE(w.client.top, w.client.bottom);
            EXPECT_EQ(differences(), "");
        }
    }
    // The calls a program makes, with 16-bit extremes, then a drag and keys on what is left.
    const INT values[][4] = {{32767, 32767, 32767, 32767}, {-32768, -32768, 32767, 32767},
                             {-32768, -32768, -32768, -32768}, {0, 0, -32768, -32768}};
    // Position plus size also leaves the 16-bit range here: 32767 + 32767 = 65534. The last row
    // asks for a negative size.
    for (auto& v : values) {
        session.in_task(task, [&] { MoveWindow(parent, v[0], v[1], v[2], v[3], TRUE); });
        EXPECT_EQ(differences(), "");
    }
    // Back to the starting place and size, so that the keys below act on an ordinary window.
    session.in_task(task, [&] { MoveWindow(parent, 50, 40, 300, 200, TRUE); });
    ASSERT_TRUE(run("key Alt+Space\nkey S\nkey Right\nkey Left x100\nkey Enter\n"
                    "key Alt+Space\nkey M\nkey Left x200\nkey Up x200\nkey Enter\nclose\nwait 300\n"));
    // The close destroys the parent, whose WM_DESTROY posts the quit message; GetMessage then
    // returns 0 and extremes_main returns.
    EXPECT_FALSE(session.running(task));
}

}  // namespace
}  // namespace coherence
