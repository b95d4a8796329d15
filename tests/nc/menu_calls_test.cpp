// The Windows menu calls and the non-client area as a running session shows them.
#include <gtest/gtest.h>

#include <w16/testapi.h>

#include "system/session.h"
#include "user/menu.h"
#include "user/metrics.h"
#include "user/nonclient.h"

namespace {

// Filled by the task bodies below and read by the tests once the session is idle. Calls that
// should fail start out as TRUE and calls that should work as FALSE, so one that never ran fails
// its check. menu_main and owner_main share the object, and each overwrites the fields its own
// test reads.
struct Results {
    HTASK task = 0;
    HMENU bar = 0, popup = 0;
    BOOL appended[4] = {};
    BOOL bad_append = TRUE, bad_destroy = TRUE, destroyed = FALSE, destroyed_twice = TRUE;
    HMENU kept = 0;
} r;

// Makes its calls once and only records the results. It has no message loop, so the task ends
// during run_until_idle and the test can look at what was cleaned up.
INT menu_main(HINSTANCE, HINSTANCE, LPSTR, INT) {
    r.task = GetCurrentTask();
    r.bar = CreateMenu();
    r.popup = CreatePopupMenu();
    r.appended[0] = AppendMenu(r.popup, MF_STRING, 100, "&Refresh");
    r.appended[1] = AppendMenu(r.popup, MF_SEPARATOR, 0, nullptr);
    r.appended[2] = AppendMenu(r.popup, MF_STRING, 101, "&About...");
    // With MF_POPUP the id argument carries the popup's handle.
    r.appended[3] = AppendMenu(r.bar, MF_POPUP, r.popup, "&Ostrid");
    r.bad_append = AppendMenu(0x1234, MF_STRING, 1, "x");
    r.bad_destroy = DestroyMenu(0x1234);
    const HMENU scratch = CreateMenu();
    r.destroyed = DestroyMenu(scratch);
    // The handle is stale by now, so this second call must report failure.
    r.destroyed_twice = DestroyMenu(scratch);
    r.kept = CreateMenu();  // left for the end of the task to free
    return 0;
}

TEST(MenuCalls, CreateAppendDestroyInATask) {
    w16::test::TestSession s;
    const HTASK t = s.start(menu_main);
    // The table belongs to the session and not to the task, so the reference still serves after
    // the task has ended.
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
    // Zero also covers the popup, which hung in the bar and is not looked up by itself.
    EXPECT_EQ(menus.size(), 0u);
}

// Creates one menu and then waits in its message loop, which keeps the task and its menus alive
// while a test inspects them or runs code in the task. WM_QUIT makes GetMessage return 0 and ends
// it.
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
    // PostQuitMessage acts on the calling task, so it has to run inside this one; the second
    // run_until_idle then lets the loop return.
    s.in_task(t, [] { PostQuitMessage(0); });
    s.run_until_idle();
}

HWND main_window = 0;

// DefWindowProc is the whole window procedure, so the picture the test samples is the default
// non-client drawing. The handle is stored before the message loop starts, ready for the test when
// the session falls idle.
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
    // The test repeats this style and place in its NcState, so they must change together: 40 + 300
    // = 340 and 30 + 200 = 230 are the right and bottom edges there.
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
    // Not the window's real menu handle; the layout made from it still has the menu_bar that is
    // sampled below.
    st.menu = 1;
    const w16::NcLayout L = w16::nc_layout(st);
    RECT client;
    GetClientRect(main_window, &client);
    // Client coordinates start at 0, so right and bottom are the width and the height.
    EXPECT_EQ(client.right, L.client.width());
    EXPECT_EQ(client.bottom, L.client.height());
    // The picture: frame line, caption bar, menu bar, scroll-bar arrow.
    EXPECT_EQ(s.pixel(40, 30), w16::sys_pixel(COLOR_WINDOWFRAME));
    // The caption colour sampled next is that of an active window, so the test stops here if
    // another one is active.
    ASSERT_EQ(s.active_window(), main_window);
    EXPECT_EQ(s.pixel(L.caption.left + 25, L.caption.top + 2), w16::sys_pixel(COLOR_ACTIVECAPTION));
    EXPECT_EQ(s.pixel(L.menu_bar.right - 3, L.menu_bar.top + 3), w16::sys_pixel(COLOR_MENU));
    EXPECT_EQ(s.pixel(L.vscroll.left + 3, L.vscroll.bottom - 14), w16::sys_pixel(COLOR_BTNFACE));
    // The text capture shows the bar's labels under the window's line.
    const std::string text = s.text_capture();
    // The line breaks on both sides demand a line with nothing else on it: no '&' marks, and two
    // spaces between the labels.
    EXPECT_NE(text.find("\nOstrid  Help\n"), std::string::npos) << text;
    s.in_task(t, [] { PostQuitMessage(0); });
    s.run_until_idle();
}

}  // namespace

// InsertMenu, DeleteMenu, RemoveMenu and the item-state calls on a two-level menu, run
// in a task as a program runs them.
TEST(MenuCalls, EditingAndStateOfItems) {
    w16::test::TestSession s;
    const HTASK t = s.start(owner_main);
    s.run_until_idle();
    // The lambda runs in the task, so the new menus are that task's own. Its bar is a second one,
    // apart from the bar that owner_main made.
    s.in_task(t, [] {
        const HMENU bar = CreateMenu();
        const HMENU file = CreatePopupMenu();
        AppendMenu(file, MF_STRING, 10, "&New");
        AppendMenu(file, MF_STRING, 12, "&Save");
        AppendMenu(bar, MF_POPUP, file, "&File");
        AppendMenu(bar, MF_STRING, 20, "&Help");

        // By command reaches into the popup; by position counts in the menu given.
        EXPECT_TRUE(InsertMenu(bar, 12, MF_BYCOMMAND | MF_STRING, 11, "&Open"));
        // The bar now reads First, File, Help.
        EXPECT_TRUE(InsertMenu(bar, 0, MF_BYPOSITION | MF_STRING, 5, "&First"));
        EXPECT_TRUE(InsertMenu(bar, UINT(-1), MF_BYPOSITION | MF_STRING, 30, "&Last"));
        // Position 4 equals the item count, so it still appends; position 9 below lies past the
        // end and is refused.
        EXPECT_TRUE(InsertMenu(bar, 4, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr));  // at the end
        EXPECT_FALSE(InsertMenu(bar, 99, MF_BYCOMMAND | MF_STRING, 1, "x"));
        EXPECT_FALSE(InsertMenu(bar, 9, MF_BYPOSITION | MF_STRING, 1, "x"));
        EXPECT_FALSE(InsertMenu(0x1234, 0, MF_BYPOSITION | MF_STRING, 1, "x"));
        // No cycle through insertion either: the bar cannot go into its own popup.
        EXPECT_FALSE(InsertMenu(file, 0, MF_BYPOSITION | MF_POPUP, bar, "&Loop"));
        // First, File, Help, Last and the separator; the refused calls added nothing. The popup
        // has New, Open, Save.
        EXPECT_EQ(GetMenuItemCount(bar), 5);
        EXPECT_EQ(GetMenuItemCount(file), 3);
        EXPECT_EQ(GetMenuItemCount(0x1234), -1);
        const UINT ids[] = {10, 11, 12};
        for (INT i = 0; i < 3; ++i) EXPECT_EQ(GetMenuItemID(file, i), ids[i]);
        EXPECT_EQ(GetMenuItemID(bar, 0), 5u);
        EXPECT_EQ(GetMenuItemID(bar, 1), UINT(-1)) << "a popup has no id";
        EXPECT_EQ(GetMenuItemID(bar, 5), UINT(-1));
        // A popup's state carries its item count in the high byte: three items give 3 << 8, or
        // 0x300, beside MF_POPUP.
        EXPECT_EQ(GetMenuState(bar, 1, MF_BYPOSITION), UINT(MF_POPUP | (3 << 8)));
        EXPECT_EQ(GetMenuState(bar, 4, MF_BYPOSITION), UINT(MF_SEPARATOR));

        // The old state comes back; -1 for an item that is not there.
        EXPECT_EQ(EnableMenuItem(bar, 11, MF_BYCOMMAND | MF_GRAYED), MF_ENABLED);
        EXPECT_EQ(EnableMenuItem(bar, 11, MF_BYCOMMAND | MF_ENABLED), MF_GRAYED);
        EXPECT_EQ(EnableMenuItem(bar, 0, MF_BYPOSITION | MF_DISABLED), MF_ENABLED);
        EXPECT_EQ(EnableMenuItem(bar, 77, MF_BYCOMMAND | MF_GRAYED), -1);
        // Position 2 of the popup is Save, id 12. The next call finds the same item from the bar
        // by command and so gets MF_CHECKED back as its old state.
        EXPECT_EQ(CheckMenuItem(file, 2, MF_BYPOSITION | MF_CHECKED), MF_UNCHECKED);
        EXPECT_EQ(CheckMenuItem(bar, 12, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
        EXPECT_EQ(CheckMenuItem(bar, 77, MF_BYCOMMAND | MF_CHECKED), -1);
        EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), UINT(MF_DISABLED));
        EXPECT_EQ(GetMenuState(bar, 77, MF_BYCOMMAND), UINT(-1));

        // RemoveMenu leaves the popup to its caller; DeleteMenu destroys it.
        EXPECT_TRUE(RemoveMenu(bar, 1, MF_BYPOSITION));
        // The removed item 1 was File; its handle still answers, so it can be hung in the bar
        // again.
        EXPECT_EQ(GetMenuItemCount(file), 3);
        EXPECT_TRUE(AppendMenu(bar, MF_POPUP, file, "&File"));
        EXPECT_TRUE(DeleteMenu(bar, 10, MF_BYCOMMAND));
        EXPECT_EQ(GetMenuItemCount(file), 2);
        // File was appended last, so it sits at position 5 - 1 = 4. Deleting it also ends the
        // popup's handle, and the count of a dead handle is -1.
        EXPECT_TRUE(DeleteMenu(bar, UINT(GetMenuItemCount(bar) - 1), MF_BYPOSITION));
        EXPECT_EQ(GetMenuItemCount(file), -1);
        EXPECT_FALSE(DeleteMenu(bar, 12, MF_BYCOMMAND)) << "went with its popup";
        EXPECT_EQ(GetMenuItemCount(bar), 4);
        DestroyMenu(bar);
        PostQuitMessage(0);
    });
    s.run_until_idle();
}
