// Scroll bars worked with the mouse: codes for arrows and shaft, repeating while held,
// and the thumb dragged.
#include <gtest/gtest.h>

#include <vector>

#include "modal/modal_program.h"
#include "system/session.h"
#include "user/metrics.h"
#include "user/window_manager.h"

using namespace modal_test;

namespace {

// Presses, holds and drags the parts of a window's two scroll bars, and checks the scroll messages
// the window gets, the position that results and the pixels drawn. start() puts both bars at 50
// and empties the log, so it comes before anything else but settings. bar() works out the geometry
// from the window's scroll state at that moment: a result kept from before a scroll still
// describes the old thumb, and tests call it again to see the new one. Mouse points are taken from
// this geometry, and the codes are read back from the log.
class ScrollBars : public ::testing::Test {
protected:
    ScrollBars() { reset_program(); }
    void start() {
        task = s.start(program_main);
        s.run_until_idle();
        // A position of 50 leaves shaft on both sides of the thumb, so paging can be tested either
        // way.
        s.in_task(task, [] {
            SetScrollPos(window, SB_VERT, 50, TRUE);
            SetScrollPos(window, SB_HORZ, 50, TRUE);
        });
        clear_log();
    }
    w16::ScrollGeometry bar(bool vertical) {
        const w16::NcLayout L = nc_layout_of(s, window);
        w16::Window& w = *s.session().wm().window(window);
        return vertical ? w16::scroll_geometry(L.vscroll, true, w.vscroll)
                        : w16::scroll_geometry(L.hscroll, false, w.hscroll);
    }
    // Returned by value, so a test can keep the state from before a drag or change its own copy.
    w16::ScrollBarInfo info(bool vertical) {
        w16::Window& w = *s.session().wm().window(window);
        return vertical ? w.vscroll : w.hscroll;
    }
    // A point of the shaft between the thumb and the arrow on that side.
    w16::Point page_point(bool vertical, bool before_thumb) {
        // Half way along the gap: with the arrow ending at 16 and the thumb starting at 60, the
        // point is at 38. Across the bar it uses the thumb's centre.
        const w16::ScrollGeometry g = bar(vertical);
        const w16::Point c = centre(g.thumb);
        if (vertical)
            return {c.x, before_thumb ? (g.arrow_first.bottom + g.thumb.top) / 2
                                      : (g.thumb.bottom + g.arrow_last.top) / 2};
        return {before_thumb ? (g.arrow_first.right + g.thumb.left) / 2
                             : (g.thumb.right + g.arrow_last.left) / 2,
                c.y};
    }
    std::vector<WPARAM> codes(UINT msg) { return logged_wparams(msg); }

    w16::test::TestSession s;
    HTASK task = 0;
};

// part uses the SB_ codes as names for places on the bar, and code is the message expected from
// there.
struct ClickCase {
    const char* name;
    bool vertical;
    int part;  // where the click goes
    int code;  // what the window is told first
    int moved;  // the position after it, from 50
};

// An arrow moves by 1, so 50 becomes 49 or 51, and the shaft by 10, so 50 becomes 40 or 60. The
// horizontal rows use the same constants, as SB_LINELEFT and SB_PAGELEFT have the values of
// SB_LINEUP and SB_PAGEUP.
const ClickCase kClickCases[] = {
    {"UpArrow", true, SB_LINEUP, SB_LINEUP, 49},
    {"DownArrow", true, SB_LINEDOWN, SB_LINEDOWN, 51},
    {"ShaftAboveTheThumb", true, SB_PAGEUP, SB_PAGEUP, 40},
    {"ShaftBelowTheThumb", true, SB_PAGEDOWN, SB_PAGEDOWN, 60},
    {"LeftArrow", false, SB_LINEUP, SB_LINEUP, 49},
    {"RightArrow", false, SB_LINEDOWN, SB_LINEDOWN, 51},
    {"ShaftLeftOfTheThumb", false, SB_PAGEUP, SB_PAGEUP, 40},
    {"ShaftRightOfTheThumb", false, SB_PAGEDOWN, SB_PAGEDOWN, 60},
};

class ScrollClick : public ScrollBars, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(ScrollClick, SendsTheCodeThenEndScroll) {
    const ClickCase& c = GetParam();
    start();
    const w16::ScrollGeometry g = bar(c.vertical);
    w16::Point p;
    switch (c.part) {
    case SB_LINEUP: p = centre(g.arrow_first); break;
    case SB_LINEDOWN: p = centre(g.arrow_last); break;
    default: p = page_point(c.vertical, c.part == SB_PAGEUP); break;
    }
    s.click(p.x, p.y);
    const UINT msg = c.vertical ? WM_VSCROLL : WM_HSCROLL;
    // Exactly two messages: a short click must not start repeating.
    EXPECT_EQ(codes(msg), (std::vector<WPARAM>{WPARAM(c.code), SB_ENDSCROLL}));
    EXPECT_TRUE(codes(c.vertical ? WM_HSCROLL : WM_VSCROLL).empty());
    EXPECT_EQ(GetScrollPos(window, c.vertical ? SB_VERT : SB_HORZ), c.moved);
    // lParam is zero because the bar belongs to the window and is no control with a handle, and
    // line and page codes carry no position.
    EXPECT_EQ(logged(msg).front().lp, 0);
}

INSTANTIATE_TEST_SUITE_P(Table, ScrollClick, ::testing::ValuesIn(kClickCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScrollBars, ArrowHeldRepeatsAfterTheFirstDelayThenQuickly) {
    start();
    const w16::Point p = centre(bar(true).arrow_last);
    mouse_move(s, p.x, p.y);
    mouse_button(s, p.x, p.y, true);
    EXPECT_EQ(codes(WM_VSCROLL).size(), 1u);
    // The press has sent one code. At 390 ms there is still one, at 410 ms the second has come,
    // and 200 ms more at 50 ms each add four, making six.
    s.advance(390);
    EXPECT_EQ(codes(WM_VSCROLL).size(), 1u) << "no repeat before the first delay";
    s.advance(20);
    EXPECT_EQ(codes(WM_VSCROLL).size(), 2u);
    s.advance(200);
    EXPECT_EQ(codes(WM_VSCROLL).size(), 6u) << "then one every 50 ms";
    mouse_button(s, p.x, p.y, false);
    // Time goes on after the release to show that the repeating has ended: six line codes and one
    // SB_ENDSCROLL, and the position at 50 + 6 = 56.
    s.advance(500);
    std::vector<WPARAM> expected(6, SB_LINEDOWN);
    expected.push_back(SB_ENDSCROLL);
    EXPECT_EQ(codes(WM_VSCROLL), expected);
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 56);
}

TEST_F(ScrollBars, ArrowDrawnDownAndRepeatsPausedWhileTheMouseIsOffIt) {
    start();
    const w16::Rect arrow = bar(true).arrow_first;
    const w16::Point p = centre(arrow);
    // The face's top-left inside the arrow's outline: light raised, shadow down.
    const int fx = arrow.left + 1, fy = arrow.top + 1;
    const uint32_t raised = s.pixel(fx, fy);
    mouse_move(s, p.x, p.y);
    mouse_button(s, p.x, p.y, true);
    EXPECT_EQ(s.pixel(fx, fy), w16::sys_pixel(COLOR_BTNSHADOW));
    // To the side of the bar with the button still down: the arrow is drawn raised and the repeats
    // wait, but tracking has not ended.
    mouse_move(s, p.x - 100, p.y);
    EXPECT_EQ(s.pixel(fx, fy), raised);
    s.advance(1000);
    EXPECT_EQ(codes(WM_VSCROLL).size(), 1u);
    mouse_move(s, p.x, p.y);
    s.advance(60);
    // Only a lower bound, so the test does not depend on whether coming back or the timer sends
    // the next code.
    EXPECT_GE(codes(WM_VSCROLL).size(), 2u);
    mouse_button(s, p.x, p.y, false);
    EXPECT_EQ(codes(WM_VSCROLL).back(), WPARAM(SB_ENDSCROLL));
    EXPECT_EQ(s.pixel(fx, fy), raised);
}

TEST_F(ScrollBars, PageHeldStopsWhenTheThumbReachesTheMouse) {
    start();
    const w16::ScrollGeometry g = bar(true);
    // Near the bottom arrow: pages from 50 go on until the thumb covers this point.
    const w16::Point p{centre(g.thumb).x, g.arrow_last.top - 3};
    mouse_move(s, p.x, p.y);
    mouse_button(s, p.x, p.y, true);
    s.advance(3000);
    mouse_button(s, p.x, p.y, false);
    const std::vector<WPARAM> got = codes(WM_VSCROLL);
    // At least two pages and the SB_ENDSCROLL, so that the page has really repeated.
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got.back(), WPARAM(SB_ENDSCROLL));
    for (size_t i = 0; i + 1 < got.size(); ++i) EXPECT_EQ(got[i], WPARAM(SB_PAGEDOWN));
    // Asks for the geometry again, because g still has the thumb at 50.
    EXPECT_TRUE(bar(true).thumb.contains(p)) << "the thumb has reached the mouse";
    // At most five pages and the SB_ENDSCROLL, though the button was held for 3000 ms.
    EXPECT_LT(got.size(), 7u) << "and it stopped there, short of the end";
}

TEST_F(ScrollBars, ThumbDragReportsPositionsAndEndsWithPositionAndEndScroll) {
    start();
    const w16::ScrollGeometry g = bar(true);
    const w16::ScrollBarInfo before = info(true);
    const w16::Point from = centre(g.thumb);
    const int dy = 40;
    s.drag(from.x, from.y, from.x, from.y + dy);
    // Adds the 40 pixels to the thumb's offset at the start and turns the sum into a position,
    // using the geometry and state from before the drag.
    const int expected = w16::scroll_pos_for_thumb(g, before, w16::thumb_offset(g) + dy);
    const std::vector<Logged> got = logged(WM_VSCROLL);
    ASSERT_GE(got.size(), 4u);
    int last = before.pos;
    // Leaves out the last two messages, SB_THUMBPOSITION and SB_ENDSCROLL. Written as i + 2 so
    // that the unsigned size is never taken below zero.
    for (size_t i = 0; i + 2 < got.size(); ++i) {
        EXPECT_EQ(got[i].wp, WPARAM(SB_THUMBTRACK));
        // The position is the low word of lParam; the cast keeps the sign of a negative one.
        const int pos = int16_t(LOWORD(got[i].lp));
        EXPECT_GT(pos, last) << "a new position each time";
        last = pos;
    }
    EXPECT_EQ(last, expected);
    EXPECT_EQ(got[got.size() - 2].wp, WPARAM(SB_THUMBPOSITION));
    EXPECT_EQ(int16_t(LOWORD(got[got.size() - 2].lp)), expected);
    EXPECT_EQ(got.back().wp, WPARAM(SB_ENDSCROLL));
    EXPECT_EQ(GetScrollPos(window, SB_VERT), expected);
}

TEST_F(ScrollBars, DraggedThumbIsDrawnWhereItIsThenWhereTheProgramPutsIt) {
    // The program now ignores SB_THUMBPOSITION, so what is drawn during the drag can be told from
    // the position it has set.
    settings.apply_thumb_position = false;
    start();
    const w16::ScrollGeometry g = bar(true);
    const w16::Point from = centre(g.thumb);
    const int dy = 60;
    w16::ScrollBarInfo dragged = info(true);
    dragged.pos = w16::scroll_pos_for_thumb(g, dragged, w16::thumb_offset(g) + dy);
    // The thumb's place for the dragged position, which is a whole number, and not simply the old
    // place moved by 60 pixels.
    const w16::Rect there = w16::scroll_geometry(g.bar, true, dragged).thumb;
    // The thumb's outline is black, the shaft around it is not.
    const uint32_t black = w16::sys_pixel(COLOR_WINDOWFRAME);
    // Reads the screen anew at each call, at the top edge of the given thumb in the mouse's
    // column.
    const auto thumb_at = [&](const w16::Rect& t) { return s.pixel(from.x, t.top) == black; };
    EXPECT_TRUE(thumb_at(g.thumb));
    EXPECT_FALSE(thumb_at(there));
    mouse_move(s, from.x, from.y);
    mouse_button(s, from.x, from.y, true);
    mouse_move(s, from.x, from.y + dy);
    EXPECT_TRUE(thumb_at(there)) << "the thumb is drawn where it is dragged";
    EXPECT_FALSE(thumb_at(g.thumb));
    mouse_button(s, from.x, from.y + dy, false);
    // This program does not move the thumb for SB_THUMBPOSITION: it goes back.
    EXPECT_EQ(GetScrollPos(window, SB_VERT), 50);
    EXPECT_TRUE(thumb_at(g.thumb));
    EXPECT_FALSE(thumb_at(there));
}

TEST_F(ScrollBars, HorizontalThumbDragClampsAtTheEnd) {
    start();
    const w16::ScrollGeometry g = bar(false);
    const w16::Point from = centre(g.thumb);
    // Far past the end of the bar, so the position has to stop at its maximum of 100.
    s.drag(from.x, from.y, from.x + 2000, from.y);
    const std::vector<Logged> got = logged(WM_HSCROLL);
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[got.size() - 2].wp, WPARAM(SB_THUMBPOSITION));
    EXPECT_EQ(int16_t(LOWORD(got[got.size() - 2].lp)), 100);
    EXPECT_EQ(GetScrollPos(window, SB_HORZ), 100);
}

TEST_F(ScrollBars, QuickSecondClickScrollsAgain) {
    start();
    const w16::Point p = centre(bar(true).arrow_last);
    s.click(p.x, p.y);
    s.click(p.x, p.y);  // at once, in the same place: a double click
    // A press that is part of a double click must scroll like any other, with its own
    // SB_ENDSCROLL.
    EXPECT_EQ(codes(WM_VSCROLL),
              (std::vector<WPARAM>{SB_LINEDOWN, SB_ENDSCROLL, SB_LINEDOWN, SB_ENDSCROLL}));
}

TEST_F(ScrollBars, ShaftWithoutAThumbSendsNothing) {
    start();
    // A range from 0 to 0 leaves nothing to scroll, and so no thumb.
    s.in_task(task, [] { SetScrollRange(window, SB_VERT, 0, 0, TRUE); });
    const w16::ScrollGeometry g = bar(true);
    // With a thumb present, the middle of the shaft could lie on it and the click would test
    // something else.
    ASSERT_TRUE(g.thumb.empty());
    const w16::Point p = centre(g.shaft);
    s.click(p.x, p.y);
    EXPECT_TRUE(codes(WM_VSCROLL).empty());
}

TEST_F(ScrollBars, CaptureIsHeldWhileTrackingAndReleasedAfter) {
    start();
    const w16::Point p = centre(bar(true).arrow_first);
    mouse_move(s, p.x, p.y);
    mouse_button(s, p.x, p.y, true);
    // With the capture the window gets the mouse's moves and its release wherever they happen;
    // held on afterwards, it would take clicks meant for other windows.
    EXPECT_EQ(GetCapture(), window);
    mouse_button(s, p.x, p.y, false);
    EXPECT_EQ(GetCapture(), HWND(0));
}

}  // namespace
