// The Windows menu calls and the non-client area as a running session shows them.
#include <gtest/gtest.h>

#include <w16/testapi.h>

#include "kernel/session.h"
#include "user/menu.h"
#include "user/metrics.h"
#include "user/nonclient.h"

namespace {

struct Results {
    HTASK task = 0;
    HMENU bar = 0, popup = 0;
    BOOL appended[4] = {};
    BOOL bad_append = TRUE, bad_destroy = TRUE, destroyed = FALSE, destroyed_twice = TRUE;
    HMENU kept = 0;
} r;

INT menu_main(HINSTANCE, HINSTANCE, LPSTR, INT) {
    r.task = GetCurrentTask();
    r.bar = CreateMenu();
    r.popup = CreatePopupMenu();
    r.appended[0] = AppendMenu(r.popup, MF_STRING, 100, "&Refresh");
    r.appended[1] = AppendMenu(r.popup, MF_SEPARATOR, 0, nullptr);
    r.appended[2] = AppendMenu(r.popup, MF_STRING, 101, "&About...");
    r.appended[3] = AppendMenu(r.bar, MF_POPUP, r.popup, "&Ostrid");
    r.bad_append = AppendMenu(0x1234, MF_STRING, 1, "x");
    r.bad_destroy = DestroyMenu(0x1234);
    const HMENU scratch = CreateMenu();
    r.destroyed = DestroyMenu(scratch);
    r.destroyed_twice = DestroyMenu(scratch);
    r.kept = CreateMenu();  // left for the end of the task to free
    return 0;
}

TEST(MenuCalls, CreateAppendDestroyInATask) {
    w16::test::TestSession s;
    const HTASK t = s.start(menu_main);
    w16::MenuTable& menus = s.session().menus();
    s.run_until_idle();
    ASSERT_NE(r.bar, 0);
    ASSERT_NE(r.popup, 0);
    for (BOOL ok : r.appended) EXPECT_TRUE(ok);
    EXPECT_FALSE(r.bad_append);
    EXPECT_FALSE(r.bad_destroy);
    EXPECT_TRUE(r.destroyed);
    EXPECT_FALSE(r.destroyed_twice);
    // The task has ended: what it left behind is gone.
    EXPECT_FALSE(s.running(t));
    EXPECT_EQ(menus.get(r.bar), nullptr);
    EXPECT_EQ(menus.get(r.kept), nullptr);
    EXPECT_EQ(menus.size(), 0u);
}

INT owner_main(HINSTANCE, HINSTANCE, LPSTR, INT) {
    r.task = GetCurrentTask();
    r.bar = CreateMenu();
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
    return 0;
}

TEST(MenuCalls, MenusBelongToTheCallingTask) {
    w16::test::TestSession s;
    const HTASK t = s.start(owner_main);
    s.run_until_idle();
    const w16::Menu* m = s.session().menus().get(r.bar);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->owner, t);
    EXPECT_EQ(r.task, t);
    EXPECT_FALSE(m->popup);
    s.in_task(t, [] { PostQuitMessage(0); });
    s.run_until_idle();
}

HWND main_window = 0;

INT window_main(HINSTANCE inst, HINSTANCE, LPSTR, INT) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = inst;
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "ncprobe";
    RegisterClass(&wc);
    HMENU bar = CreateMenu();
    HMENU pop = CreatePopupMenu();
    AppendMenu(pop, MF_STRING, 100, "&Refresh");
    AppendMenu(bar, MF_POPUP, pop, "&Ostrid");
    AppendMenu(bar, MF_STRING, 101, "&Help");
    main_window = CreateWindow("ncprobe", "Probe", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL,
                               40, 30, 300, 200, 0, bar, inst, nullptr);
    ShowWindow(main_window, SW_SHOWNORMAL);
    UpdateWindow(main_window);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
    return 0;
}

TEST(NcInSession, WindowShowsItsFrameCaptionAndMenu) {
    w16::test::TestSession s;
    const HTASK t = s.start(window_main);
    s.run_until_idle();
    ASSERT_NE(main_window, 0);
    // The client area the window manager reports is the one the layout gives.
    w16::NcState st;
    st.window = {40, 30, 340, 230};
    st.style = WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL;
    st.menu = 1;
    const w16::NcLayout L = w16::nc_layout(st);
    RECT client;
    GetClientRect(main_window, &client);
    EXPECT_EQ(client.right, L.client.width());
    EXPECT_EQ(client.bottom, L.client.height());
    // The picture: frame line, caption bar, menu bar, scroll-bar arrow.
    EXPECT_EQ(s.pixel(40, 30), w16::sys_pixel(COLOR_WINDOWFRAME));
    ASSERT_EQ(s.active_window(), main_window);
    EXPECT_EQ(s.pixel(L.caption.left + 25, L.caption.top + 2), w16::sys_pixel(COLOR_ACTIVECAPTION));
    EXPECT_EQ(s.pixel(L.menu_bar.right - 3, L.menu_bar.top + 3), w16::sys_pixel(COLOR_MENU));
    EXPECT_EQ(s.pixel(L.vscroll.left + 3, L.vscroll.bottom - 14), w16::sys_pixel(COLOR_BTNFACE));
    // The text capture shows the bar's labels under the window's line.
    const std::string text = s.text_capture();
    EXPECT_NE(text.find("\nOstrid  Help\n"), std::string::npos) << text;
    s.in_task(t, [] { PostQuitMessage(0); });
    s.run_until_idle();
}

}  // namespace
