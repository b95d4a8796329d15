// SetScrollPos and SetScrollRange in a session: they draw only the bar they change, only
// where its picture changed, and leave it as a fresh drawing of the bar would be.
#include <functional>

#include <gtest/gtest.h>

#include <w16/testapi.h>

#include "screen/surface.h"
#include "system/session.h"
#include "user/nonclient.h"
#include "user/scrollbar.h"

namespace w16 {
namespace {

HWND window = 0;
HINSTANCE instance = 0;

INT bars_main(HINSTANCE inst, HINSTANCE, LPSTR, INT) {
    instance = inst;
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.hInstance = inst;
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "bars";
    RegisterClass(&wc);
    window = CreateWindow("bars", "Bars", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, 30, 20,
                          300, 240, 0, 0, inst, nullptr);
    SetScrollRange(window, SB_VERT, 0, 100, FALSE);
    SetScrollRange(window, SB_HORZ, 0, 100, FALSE);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
    return 0;
}

Rect window_rect() {
    RECT r;
    GetWindowRect(window, &r);
    return {r.left, r.top, r.right, r.bottom};
}

Rect bar_rect(int bar) {
    NcState st;
    st.window = window_rect();
    st.style = WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE;
    NcLayout layout = nc_layout(st);
    return bar == SB_VERT ? layout.vscroll : layout.hscroll;
}

// Whether the screen shows the bar exactly as drawing it afresh from its range and
// position does.
::testing::AssertionResult bar_as_drawn_afresh(Surface& screen, int bar) {
    ScrollBarInfo info;
    INT lo = 0, hi = 0;
    GetScrollRange(window, bar, &lo, &hi);
    info.min = lo;
    info.max = hi;
    info.pos = GetScrollPos(window, bar);
    const Rect r = bar_rect(bar);
    Surface fresh(screen.width(), screen.height());
    paint_scroll_bar(fresh, Region(r), scroll_geometry(r, bar == SB_VERT, info));
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (screen.get(x, y) != fresh.get(x, y))
                return ::testing::AssertionFailure() << "differs at " << x << "," << y;
    return ::testing::AssertionSuccess();
}

struct Step {
    const char* what;
    int bar;
    bool range;  // SetScrollRange(lo, hi) rather than SetScrollPos(pos)
    int lo, hi, pos;
    bool redraw;
    bool draws;  // whether the call changes any pixel
};

TEST(ScrollBarRedraw, DrawsOnlyTheBarItChangesAndOnlyWhenItsPictureChanges) {
    test::TestSession s;
    HTASK task = s.start(bars_main);
    s.run_until_idle();
    const Step steps[] = {
        {"the position it has", SB_VERT, false, 0, 0, 0, TRUE, false},
        {"a new position", SB_VERT, false, 0, 0, 40, TRUE, true},
        {"a new position without redrawing", SB_VERT, false, 0, 0, 60, FALSE, false},
        {"the same position after one without redrawing", SB_VERT, false, 0, 0, 60, TRUE, true},
        {"a range so long that one step moves no pixel", SB_VERT, true, 0, 30000, 0, TRUE, true},
        {"one step in that range", SB_VERT, false, 0, 0, 61, TRUE, false},
        {"the horizontal bar", SB_HORZ, false, 0, 0, 100, TRUE, true},
        {"an empty range, so no thumb", SB_HORZ, true, 5, 5, 0, TRUE, true},
        {"the empty range again", SB_HORZ, true, 5, 5, 0, TRUE, false},
        {"a range that brings the thumb back", SB_HORZ, true, 0, 10, 0, TRUE, true},
    };
    for (const Step& step : steps) {
        s.in_task(task, [&] {
            Surface& screen = s.session().screen();
            screen.clear_damage();
            if (step.range) SetScrollRange(window, step.bar, step.lo, step.hi, step.redraw);
            else SetScrollPos(window, step.bar, step.pos, step.redraw);
            const Region& damage = screen.damage();
            EXPECT_EQ(!damage.empty(), step.draws) << step.what;
            Region outside = damage;
            outside.subtract(bar_rect(step.bar));
            EXPECT_TRUE(outside.empty()) << step.what << ": drew outside the bar";
            if (step.redraw) {
                EXPECT_TRUE(bar_as_drawn_afresh(screen, step.bar)) << step.what;
            }
        });
    }
    s.close_all();
}

// A thumb moved without redrawing, then part of its bar uncovered before the task
// waits: the bar shows the new thumb alone, and the rest of the frame is left alone.
TEST(ScrollBarRedraw, UncoveringAStaleBarDrawsOnlyTheBar) {
    test::TestSession s;
    HTASK task = s.start(bars_main);
    s.run_until_idle();
    s.in_task(task, [&] {
        Surface& screen = s.session().screen();
        SetScrollPos(window, SB_VERT, 20, TRUE);
        SetScrollRange(window, SB_VERT, 0, 40, FALSE);  // the thumb moves to the middle
        const Rect bar = bar_rect(SB_VERT);
        const Rect covered{bar.left - 20, bar.top + 40, bar.right + 20, bar.top + 60};
        HWND over = CreateWindow("bars", "", WS_POPUP, covered.left, covered.top, covered.width(),
                                 covered.height(), 0, 0, instance, nullptr);
        ASSERT_NE(over, 0);
        ShowWindow(over, SW_SHOWNOACTIVATE);
        screen.clear_damage();
        DestroyWindow(over);
        EXPECT_TRUE(bar_as_drawn_afresh(screen, SB_VERT));
        Region outside = screen.damage();
        outside.subtract(bar);
        outside.subtract(covered);
        EXPECT_TRUE(outside.empty()) << "drew outside the bar and what was uncovered";
    });
    s.close_all();
}

// A window moved, resized or given a menu bar has its bars elsewhere: a thumb moved
// after each change is drawn in the bar where it now lies, and nowhere else.
TEST(ScrollBarRedraw, AThumbMovedAfterItsWindowChangedIsDrawnWhereTheBarNowIs) {
    test::TestSession s;
    HTASK task = s.start(bars_main);
    s.run_until_idle();
    struct Change {
        const char* what;
        std::function<void()> make;
    };
    const Change changes[] = {
        {"moved", [] { MoveWindow(window, 60, 50, 300, 240, TRUE); }},
        {"made taller", [] { MoveWindow(window, 60, 50, 300, 320, TRUE); }},
        {"made narrower", [] { MoveWindow(window, 60, 50, 200, 320, TRUE); }},
        {"given a menu bar",
         [] {
             HMENU menu = CreateMenu();
             AppendMenu(menu, MF_STRING, 1, "&File");
             SetMenu(window, menu);
         }},
    };
    int pos = 10;
    for (const Change& c : changes) {
        s.in_task(task, [&] {
            SetScrollPos(window, SB_VERT, pos, TRUE);
            SetScrollPos(window, SB_HORZ, pos, TRUE);
            c.make();
        });
        s.run_until_idle();
        pos += 20;
        s.in_task(task, [&] {
            SetScrollPos(window, SB_VERT, pos, TRUE);
            SetScrollPos(window, SB_HORZ, pos, TRUE);
        });
        s.run_until_idle();
        EXPECT_TRUE(s.repaint_differences().empty()) << c.what;
    }
    s.close_all();
}

// A task that keeps its turn leaves a bar whose range changed stale; it is drawn as the
// turn ends. A send to another task's window ends the turn, and so the receiver sees it
// drawn; a repaint check made meanwhile does not count as drawing the live bar.
Surface* live_screen = nullptr;
HWND other = 0;
bool fresh_at_send = false;

LRESULT CALLBACK other_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_USER) {
        fresh_at_send = bool(bar_as_drawn_afresh(*live_screen, SB_VERT));
        return 1;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

INT other_main(HINSTANCE inst, HINSTANCE, LPSTR, INT) {
    WNDCLASS wc{};
    wc.lpfnWndProc = other_proc;
    wc.hInstance = inst;
    wc.lpszClassName = "other";
    RegisterClass(&wc);
    other = CreateWindow("other", "Other", WS_OVERLAPPED, 400, 300, 100, 80, 0, 0, inst, nullptr);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
    return 0;
}

void make_vertical_bar_stale() {
    SetScrollPos(window, SB_VERT, 20, TRUE);
    SetScrollRange(window, SB_VERT, 0, 40, FALSE);  // the thumb moves, undrawn
}

TEST(ScrollBarRedraw, AStaleBarIsDrawnWhenItsTaskLetsAnotherRun) {
    test::TestSession s;
    live_screen = &s.session().screen();
    HTASK task = s.start(bars_main);
    s.start(other_main);
    s.run_until_idle();
    ASSERT_NE(other, 0);
    fresh_at_send = false;
    s.in_task(task, [&] {
        make_vertical_bar_stale();
        EXPECT_EQ(SendMessage(other, WM_USER, 0, 0), 1);
    });
    EXPECT_TRUE(fresh_at_send) << "the receiver saw the sender's bar undrawn";
    s.close_all();
}

TEST(ScrollBarRedraw, ARepaintCheckLeavesAStaleBarToBeDrawn) {
    test::TestSession s;
    HTASK task = s.start(bars_main);
    s.run_until_idle();
    s.in_task(task, [&] {
        make_vertical_bar_stale();
        s.repaint_differences();
    });
    s.run_until_idle();
    EXPECT_TRUE(bar_as_drawn_afresh(s.session().screen(), SB_VERT));
    EXPECT_TRUE(s.repaint_differences().empty());
    s.close_all();
}

}  // namespace
}  // namespace w16
