// Several programs and instances in one session: instance data, classes that outlive
// the instance that registered them, and the clean-up of an ending task.
#include <gtest/gtest.h>

#include <string>

#include <w16/testapi.h>

#include "gdi/gdi.h"
#include "kernel/file_table.h"
#include "kernel/global_memory.h"
#include "kernel/proc_instances.h"
#include "system/session.h"
#include "user/window_manager.h"

namespace {

w16::test::Options with_modules() {
    w16::test::Options o;
    o.module_dirs = {W16_MODULE_DIR};
    return o;
}

HWND window_of(w16::test::TestSession& s, HTASK task) {
    for (HWND h : s.top_level_windows())
        if (s.session().wm().window(h)->task == task) return h;
    return 0;
}

TEST(Instances, FurtherInstanceCascadesFromThePreviousAndSharesTheClass) {
    w16::test::TestSession s(with_modules());
    std::string error;
    HTASK first = s.start_module("tamble2", "", error);
    ASSERT_NE(first, 0) << error;
    s.run_until_idle();
    HTASK second = s.start_module("TAMBLE2", "", error);
    ASSERT_NE(second, 0) << error;
    s.run_until_idle();
    w16::WindowManager& wm = s.session().wm();
    // The second copy read the first one's placement (GetInstanceData at the same place
    // in its own data) and moved it by the caption height.
    EXPECT_EQ(wm.window(window_of(s, first))->rect, (w16::Rect{80, 60, 560, 420}));
    EXPECT_EQ(wm.window(window_of(s, second))->rect, (w16::Rect{100, 80, 580, 440}));
    // Each instance has its own data: each counted the tasks it saw.
    std::string text = s.text_capture();
    EXPECT_NE(text.find("2 tasks running"), std::string::npos) << text;
    EXPECT_EQ(wm.class_count(), 1u);

    // The class lasts while any instance runs; the second window works on alone.
    s.in_task(first, [&] { DestroyWindow(window_of(s, first)); });
    s.run_until_idle();
    EXPECT_FALSE(s.running(first));
    EXPECT_EQ(s.exit_code(first), 0);
    EXPECT_TRUE(s.running(second));
    EXPECT_EQ(wm.class_count(), 1u);
    s.in_task(second, [&] { InvalidateRect(window_of(s, second), nullptr, TRUE); });
    EXPECT_NE(s.text_capture().find("2 tasks running"), std::string::npos);
    s.in_task(second, [&] { DestroyWindow(window_of(s, second)); });
    s.run_until_idle();
    EXPECT_FALSE(s.running(second));
    EXPECT_EQ(wm.class_count(), 0u);
}

// A task that ends leaves nothing behind and disturbs no other task.
int other_ticks = 0;
INT steady_main(HINSTANCE inst, HINSTANCE, LPSTR, INT) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = inst;
    wc.lpszClassName = "steady";
    RegisterClass(&wc);
    HWND h = CreateWindow("steady", "Steady", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, inst, nullptr);
    SetTimer(h, 1, 100, nullptr);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0))
        if (msg.message == WM_TIMER) ++other_ticks;
    return 0;
}

BOOL count_cb(HWND, LPARAM) { return TRUE; }
INT leaky_main(HINSTANCE inst, HINSTANCE, LPSTR, INT) {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = inst;
    wc.lpszClassName = "leaky";
    RegisterClass(&wc);
    HWND h = CreateWindow("leaky", "Leaky", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, 0, 0, inst, nullptr);
    ShowWindow(h, SW_SHOW);
    SetTimer(h, 1, 50, nullptr);
    SetTimer(0, 0, 70, nullptr);
    GlobalLock(GlobalAlloc(GMEM_MOVEABLE, 5000));
    GlobalAlloc(GMEM_MOVEABLE, 100000);
    MakeProcInstance(reinterpret_cast<FARPROC>(count_cb), inst);
    CreateSolidBrush(RGB(1, 2, 3));
    CreateMenu();
    OFSTRUCT of;
    OpenFile(W16_TEST_DATA_DIR "/pcx/make_fixtures.py", &of, OF_READ);
    return 0;  // and everything is left to the system
}

TEST(Instances, AnEndingTaskReleasesAllItOwned) {
    w16::test::TestSession s;
    w16::Session& ss = s.session();
    HTASK steady = s.start(steady_main);
    s.run_until_idle();
    size_t gdi_before = ss.gdi().object_count();
    HTASK leaky = s.start(leaky_main, "", "LEAKY");
    s.run_until_idle();
    EXPECT_FALSE(s.running(leaky));
    EXPECT_EQ(ss.global_memory().block_count_of(leaky), 0u);
    EXPECT_EQ(ss.procs().live_count(), 0u);
    EXPECT_EQ(ss.files().open_count(), 0u);
    EXPECT_EQ(ss.gdi().object_count(), gdi_before);
    EXPECT_EQ(ss.wm().timer_count(), 1u);   // the steady task's own
    EXPECT_EQ(ss.wm().class_count(), 1u);   // "leaky" went with its module
    EXPECT_EQ(s.top_level_windows().size(), 1u);
    s.advance(1000);
    EXPECT_TRUE(s.running(steady));
    EXPECT_GE(other_ticks, 9);
}

}  // namespace
