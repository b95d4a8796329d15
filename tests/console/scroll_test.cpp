// Resizing, the scroll handlers and the navigation keys.
#include "console_fixture.h"

namespace {

using ScrollTest = ConsoleTest;

// Packs a size as WM_SIZE carries it: width in the low word, height in the high word.
LPARAM client(int width, int height) { return MAKELONG(width, height); }

// The tables are indexed by the SB_ scroll code, 0 to 8: line up and down, page up and down, the
// two thumb codes, top, bottom, end of scroll. The order of the slots is therefore fixed by
// Windows. The horizontal top and bottom steps of 127 are enough to cross all 127 columns and rely
// on the clamp to stop at the edge.
TEST_F(ScrollTest, InitialTables) {
    const ConsoleState fresh;
    EXPECT_EQ(std::vector<int16_t>(fresh.hscroll_steps, fresh.hscroll_steps + 9),
              (std::vector<int16_t>{-1, 1, -1, 1, 10000, 10000, -127, 127, 10001}));
    EXPECT_EQ(std::vector<int16_t>(fresh.vscroll_steps, fresh.vscroll_steps + 9),
              (std::vector<int16_t>{-1, 1, -1, 1, 10000, 10000, -1, 1, 10001}));
}

TEST_F(ScrollTest, BeforeAnyResizePagesMoveOneLine) {
    start();
    print_lines(50);
    const ConsoleState fresh;
    // start() has already sized the window and filled in the page slots, so the initial steps of
    // -1 and 1 are put back by hand.
    cs.vscroll_steps[SB_PAGEUP] = fresh.vscroll_steps[SB_PAGEUP];
    cs.vscroll_steps[SB_PAGEDOWN] = fresh.vscroll_steps[SB_PAGEDOWN];
    int16_t top = cs.top_line;
    WNDPROC(CONSOLE_WINDOW, WM_KEYDOWN, VK_NEXT, 0);
    EXPECT_EQ(cs.top_line, top + 1);
    WNDPROC(CONSOLE_WINDOW, WM_KEYDOWN, VK_PRIOR, 0);
    EXPECT_EQ(cs.top_line, top);
}

TEST_F(ScrollTest, PageStepsFollowTheWindowSize) {
    start();
    struct Case {
        int width, height;
        int16_t columns, rows;
    };
    // 16 pixels come off each dimension before dividing by the 8 by 16 cell, and part cells do not
    // count: 663 - 16 = 647 gives 80 columns with 7 pixels over, and 63 - 16 = 47 gives 2 rows
    // with 15 over.
    for (Case c : {Case{79 * 8 + 16, 25 * 16 + 16, 79, 25}, Case{80 * 8 + 16 + 7, 16 + 16, 80, 1},
                   Case{16 + 8, 2 * 16 + 16 + 15, 1, 2}}) {
        WNDPROC(CONSOLE_WINDOW, WM_SIZE, SIZENORMAL, client(c.width, c.height));
        EXPECT_EQ(cs.client_width, c.width);
        EXPECT_EQ(cs.client_height, c.height);
        EXPECT_EQ(cs.columns_visible, c.columns);
        EXPECT_EQ(cs.rows_visible, c.rows);
        // A horizontal page is half the columns, rounded toward zero both ways: 79 gives -39 and
        // 39, and a single column gives 0.
        EXPECT_EQ(cs.hscroll_steps[SB_PAGEUP], -(c.columns / 2));
        EXPECT_EQ(cs.hscroll_steps[SB_PAGEDOWN], c.columns / 2);
        // A vertical page is one row less than the window shows, so one line stays visible across
        // a page: 25 rows give -24 and 24.
        EXPECT_EQ(cs.vscroll_steps[SB_PAGEUP], 1 - c.rows);
        EXPECT_EQ(cs.vscroll_steps[SB_PAGEDOWN], c.rows - 1);
    }
}

TEST_F(ScrollTest, OneRowWindowPagesNowhere) {
    start();
    print_lines(50);
    // A height of 32 leaves (32 - 16) / 16 = 1 row, so the page steps are 1 - 1 = 0 in both
    // directions and the keys find nothing to move.
    WNDPROC(CONSOLE_WINDOW, WM_SIZE, SIZENORMAL, client(640, 32));
    int16_t top = cs.top_line;
    fake_clear_calls();
    WNDPROC(CONSOLE_WINDOW, WM_KEYDOWN, VK_NEXT, 0);
    WNDPROC(CONSOLE_WINDOW, WM_KEYDOWN, VK_PRIOR, 0);
    EXPECT_EQ(cs.top_line, top);
    EXPECT_EQ(fake_count("ScrollWindow"), 0u);
}

TEST_F(ScrollTest, ResizeSetsTheBarsAndKeepsTheView) {
    start();
    print_lines(60);
    cs.left_column = 4;
    int16_t top = cs.top_line;
    fake_clear_calls();
    WNDPROC(CONSOLE_WINDOW, WM_SIZE, SIZENORMAL, client(300, 200));
    // The view stays where it was although only (200 - 16) / 16 = 11 rows remain; a resize does
    // not bring the output line back into view.
    EXPECT_EQ(cs.top_line, top);
    EXPECT_EQ(cs.left_column, 4);
    std::vector<FakeCall> ranges = fake_calls("SetScrollRange");
    std::vector<FakeCall> positions = fake_calls("SetScrollPos");
    ASSERT_EQ(ranges.size(), 2u);
    ASSERT_EQ(positions.size(), 2u);
    // The range is set without a redraw and the position with one, so each bar is drawn once, with
    // both values in place. Left column 4 is position 5, and 60 printed lines plus the empty
    // output line give a vertical range of 1 to 61.
    EXPECT_EQ(ranges[0].args, (std::vector<int32_t>{CONSOLE_WINDOW, SB_HORZ, 1, 127, FALSE}));
    EXPECT_EQ(positions[0].args, (std::vector<int32_t>{CONSOLE_WINDOW, SB_HORZ, 5, TRUE}));
    EXPECT_EQ(ranges[1].args, (std::vector<int32_t>{CONSOLE_WINDOW, SB_VERT, 1, 61, FALSE}));
    EXPECT_EQ(positions[1].args, (std::vector<int32_t>{CONSOLE_WINDOW, SB_VERT, top + 1, TRUE}));
    EXPECT_EQ(fake_count("InvalidateRect"), 0u) << "the class repaints after a resize";
}

TEST_F(ScrollTest, ResizeBeforeTheFontIsMeasured) {
    // As if CreateWindow had sent a WM_SIZE: nothing to divide by yet.
    WNDPROC(CONSOLE_WINDOW, WM_SIZE, SIZENORMAL, client(640, 400));
    // Calls the handler directly as well, so that it is sure to run with the character size still
    // zero.
    size_handler(CONSOLE_WINDOW, WM_SIZE, SIZENORMAL, client(640, 400));
    EXPECT_EQ(cs.client_width, 640);
    EXPECT_EQ(cs.client_height, 400);
    EXPECT_EQ(cs.columns_visible, 0);
    EXPECT_EQ(cs.vscroll_steps[SB_PAGEDOWN], 1) << "page slots wait for a measured font";
}

// One scroll message and its result, used for both directions: from and to are a zero-based left
// column or top line, while thumb is the one-based position carried by the message.
struct HScrollCase {
    int16_t from;
    WPARAM code;
    int thumb;
    int16_t to;
};

TEST_F(ScrollTest, HorizontalStepsAndClamps) {
    start();
    // The result is clamped to 0 to 126. Thumb 127 gives column 126, and thumb 0 would give -1 and
    // stops at 0. SB_BOTTOM from 0 adds 127 and stops at 126. A page is 78 / 2 = 39, so SB_PAGEUP
    // from 3 stops at 0. Codes 9 and 0xFFFF lie outside the nine slots and must leave the view
    // alone instead of indexing the table.
    for (HScrollCase c : {HScrollCase{0, SB_THUMBPOSITION, 1, 0}, HScrollCase{0, SB_THUMBTRACK, 127, 126},
                          HScrollCase{5, SB_THUMBPOSITION, 0, 0}, HScrollCase{0, SB_BOTTOM, 0, 126},
                          HScrollCase{50, SB_TOP, 0, 0}, HScrollCase{10, SB_LINEDOWN, 0, 11},
                          HScrollCase{126, SB_LINEDOWN, 0, 126}, HScrollCase{0, SB_PAGEDOWN, 0, 39},
                          HScrollCase{3, SB_PAGEUP, 0, 0}, HScrollCase{7, SB_ENDSCROLL, 0, 7},
                          HScrollCase{7, 9, 0, 7}, HScrollCase{7, 0xFFFF, 0, 7}}) {
        cs.left_column = c.from;
        fake_clear_calls();
        // The thumb position is the low word only. The filled high word makes a handler that used
        // the whole value fail.
        WNDPROC(CONSOLE_WINDOW, WM_HSCROLL, c.code, MAKELONG(c.thumb, 0x7777));
        EXPECT_EQ(cs.left_column, c.to) << "from " << c.from << " code " << c.code;
        // Where clamping leaves the column unchanged, the handler has to return before it touches
        // the window or the bar.
        if (c.from == c.to) {
            EXPECT_EQ(fake_count("ScrollWindow"), 0u);
            EXPECT_EQ(fake_count("SetScrollPos"), 0u);
            EXPECT_EQ(fake_count("UpdateWindow"), 0u);
            continue;
        }
        std::vector<FakeCall> scroll = fake_calls("ScrollWindow");
        ASSERT_EQ(scroll.size(), 1u);
        // The contents move against the view: going from column 10 to 11 shifts the pixels by (10
        // - 11) * 8 = -8, to the left.
        EXPECT_EQ(scroll[0].args, (std::vector<int32_t>{CONSOLE_WINDOW, (c.from - c.to) * 8, 0}));
        EXPECT_TRUE(scroll[0].null_rect);
        EXPECT_EQ(fake_calls("SetScrollPos")[0].args,
                  (std::vector<int32_t>{CONSOLE_WINDOW, SB_HORZ, c.to + 1, TRUE}));
        EXPECT_EQ(fake_count("UpdateWindow"), 1u);
    }
}

TEST_F(ScrollTest, VerticalStepsClampAndMoveThePointer) {
    start();
    print_lines(99);
    print("line 99");  // cursor_line 99
    // Turned off only after the text is written. The moves below still call ScrollWindow and
    // SetScrollPos, so this setting does not hold back the scroll handlers.
    vexlo_set_paint(0);
    for (HScrollCase c : {HScrollCase{0, SB_THUMBPOSITION, 0, 0}, HScrollCase{0, SB_THUMBTRACK, 51, 50},
                          HScrollCase{50, SB_THUMBTRACK, 500, 99}, HScrollCase{99, SB_LINEDOWN, 0, 99},
                          HScrollCase{99, SB_PAGEUP, 0, 76}, HScrollCase{10, SB_PAGEUP, 0, 0},
                          HScrollCase{0, SB_PAGEDOWN, 0, 23}, HScrollCase{40, SB_BOTTOM, 0, 99},
                          HScrollCase{40, SB_TOP, 0, 0}, HScrollCase{5, SB_ENDSCROLL, 0, 5}}) {
        // Put the view where the case starts, by the handler itself.
        WNDPROC(CONSOLE_WINDOW, WM_VSCROLL, SB_THUMBPOSITION, c.from + 1);
        ASSERT_EQ(cs.top_line, c.from);
        // Drops the calls made by the move to the starting line, so the checks below see only the
        // scroll under test.
        fake_clear_calls();
        WNDPROC(CONSOLE_WINDOW, WM_VSCROLL, c.code, MAKELONG(c.thumb, 0));
        EXPECT_EQ(cs.top_line, c.to) << "from " << c.from << " code " << c.code;
        // A correct line number with a stale pointer would paint the wrong text, so the two are
        // checked together after each move.
        EXPECT_EQ(cs.top_line_ptr, line_pointer(c.to));
        if (c.from != c.to) {
            EXPECT_EQ(fake_calls("ScrollWindow")[0].args,
                      (std::vector<int32_t>{CONSOLE_WINDOW, 0, (c.from - c.to) * 16}));
            EXPECT_EQ(fake_calls("SetScrollPos")[0].args,
                      (std::vector<int32_t>{CONSOLE_WINDOW, SB_VERT, c.to + 1, TRUE}));
        } else {
            EXPECT_EQ(fake_count("ScrollWindow"), 0u);
        }
    }
}

TEST_F(ScrollTest, OneLineDoesNotScrollVertically) {
    start();
    print("only line");
    for (WPARAM code : {SB_LINEDOWN, SB_PAGEDOWN, SB_BOTTOM, SB_THUMBPOSITION}) {
        WNDPROC(CONSOLE_WINDOW, WM_VSCROLL, code, 40);
        EXPECT_EQ(cs.top_line, 0);
    }
    EXPECT_EQ(fake_count("ScrollWindow"), 0u);
}

TEST_F(ScrollTest, EndAndHomeWithAHundredLines) {
    start();
    print_lines(99);
    print("line 99");
    WNDPROC(CONSOLE_WINDOW, WM_VSCROLL, SB_THUMBPOSITION, 1);
    cs.left_column = 20;
    fake_clear_calls();
    WNDPROC(CONSOLE_WINDOW, WM_KEYDOWN, VK_END, 0);
    EXPECT_EQ(cs.left_column, 0) << "End sends SB_TOP horizontally";
    EXPECT_EQ(cs.top_line, 99);
    // Comparing as a C string also checks that the text in the buffer ends with a zero byte right
    // after the last line.
    EXPECT_STREQ(cs.top_line_ptr, "line 99");
    std::vector<FakeCall> sent = fake_calls("SendMessage");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].args, (std::vector<int32_t>{CONSOLE_WINDOW, WM_HSCROLL, SB_TOP, 0}));
    EXPECT_EQ(sent[1].args, (std::vector<int32_t>{CONSOLE_WINDOW, WM_VSCROLL, SB_BOTTOM, 0}));
    WNDPROC(CONSOLE_WINDOW, WM_KEYDOWN, VK_HOME, 0);
    EXPECT_EQ(cs.top_line, 0);
    EXPECT_EQ(cs.top_line_ptr, cs.buffer);
}

TEST_F(ScrollTest, KeysSendTheirScrollCodes) {
    start();
    struct Case {
        WPARAM key;
        // Message and code pairs in one flat list, in the order sent; an empty list is a key that
        // scrolls nothing.
        std::vector<int32_t> sent;  // message, code, ...
    };
    const Case cases[] = {
        {VK_PRIOR, {WM_VSCROLL, SB_PAGEUP}},   {VK_NEXT, {WM_VSCROLL, SB_PAGEDOWN}},
        {VK_END, {WM_HSCROLL, SB_TOP, WM_VSCROLL, SB_BOTTOM}},
        {VK_HOME, {WM_HSCROLL, SB_TOP, WM_VSCROLL, SB_TOP}},
        {VK_LEFT, {WM_HSCROLL, SB_LINEUP}},    {VK_UP, {WM_VSCROLL, SB_LINEUP}},
        {VK_RIGHT, {WM_HSCROLL, SB_LINEDOWN}}, {VK_DOWN, {WM_VSCROLL, SB_LINEDOWN}},
        {VK_SPACE, {}},  {VK_SELECT, {}}, {VK_INSERT, {}}, {VK_DELETE, {}},
        {VK_F1, {}},     {'A', {}},       {VK_RETURN, {}}, {0, {}},
    };
    for (const Case& c : cases) {
        fake_clear_calls();
        // Keys without a scroll code return 0 too and are not passed on to DefWindowProc.
        EXPECT_EQ(WNDPROC(CONSOLE_WINDOW, WM_KEYDOWN, c.key, 0), 0);
        std::vector<int32_t> sent;
        for (const FakeCall& call : fake_calls("SendMessage")) {
            sent.push_back(call.args[1]);
            sent.push_back(call.args[2]);
        }
        EXPECT_EQ(sent, c.sent) << "key " << c.key;
        EXPECT_EQ(fake_count("DefWindowProc"), 0u) << "key " << c.key;
    }
}

TEST_F(ScrollTest, ArrowsAtTheEdgesCallNothing) {
    start();
    fake_clear_calls();
    WNDPROC(CONSOLE_WINDOW, WM_KEYDOWN, VK_LEFT, 0);
    WNDPROC(CONSOLE_WINDOW, WM_KEYDOWN, VK_UP, 0);
    EXPECT_EQ(fake_count("ScrollWindow"), 0u);
    EXPECT_EQ(fake_count("SetScrollPos"), 0u);
}

// A scroll that arrives while a drop has left the view unknown walks only the text.
TEST_F(ScrollTest, ScrollWithAnUnknownViewStaysInTheText) {
    start();
    print_lines(30);
    vexlo_set_paint(0);
    print_lines(2000);
    ASSERT_EQ(cs.top_line, VIEW_UNKNOWN);
    WNDPROC(CONSOLE_WINDOW, WM_VSCROLL, SB_LINEUP, 0);
    // The view is first put 12 lines above the output line, and the step of -1 is applied after
    // that.
    EXPECT_EQ(cs.top_line, cs.cursor_line - 12 - 1);
    EXPECT_EQ(cs.top_line_ptr, line_pointer(cs.top_line));
    int16_t top = cs.top_line;
    WNDPROC(CONSOLE_WINDOW, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(cs.top_line, top - 30) << "slot 6 is as the last painted write left it";
    EXPECT_EQ(cs.top_line_ptr, line_pointer(cs.top_line));
    vexlo_set_paint(1);
    print("x");
    // An unknown left column counts as 0 before the step is added, so one column to the right
    // gives 1.
    cs.left_column = VIEW_UNKNOWN;
    WNDPROC(CONSOLE_WINDOW, WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(cs.left_column, 1);
}

}  // namespace
