// The paint walk, the caret and the two display settings.
#include "console_fixture.h"

namespace {

using PaintTest = ConsoleTest;

// A text call reduced to its client pixel position and its characters. The defaulted comparison
// lets whole vectors be checked in order, so a missing, extra or misplaced row fails, and the
// stream operator makes that failure readable.
struct Drawn {
    int x, y;
    std::string text;
    bool operator==(const Drawn&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Drawn& d) {
    return out << "(" << d.x << "," << d.y << ",\"" << d.text << "\")";
}

// Takes x and y from arguments 1 and 2. The character count in argument 3 is left out here; the
// pixel test below uses it for the width of the text.
std::vector<Drawn> drawn(const std::vector<FakeCall>& text_outs) {
    std::vector<Drawn> result;
    for (const FakeCall& call : text_outs) result.push_back({call.args[1], call.args[2], call.text});
    return result;
}

TEST_F(PaintTest, FullRepaintDrawsEveryLineAndStops) {
    start();
    print("one\ntwo\nthree");
    EXPECT_EQ(drawn(paint_all()),
              (std::vector<Drawn>{{0, 0, "one"}, {0, 16, "two"}, {0, 32, "three"}}));
    // One selection serves all three rows, so the font is chosen once per paint and not once per
    // line.
    std::vector<FakeCall> select = fake_calls("SelectObject");
    ASSERT_EQ(select.size(), 1u);
    EXPECT_EQ(select[0].args[1], 0x700 + SYSTEM_FIXED_FONT);
    EXPECT_EQ(fake_count("EndPaint"), 1u);
}

// With the default erase inside BeginPaint, the paint fills the background around its
// text itself: every pixel asked for is written once, by a fill or by a cell of text.
TEST_F(PaintTest, ErasingAndTextWriteEachPixelOnce) {
    struct Case {
        const char* what;
        std::string text;
        RECT update;
        int16_t left_column;
        int leading;
    };
    // The cases put edges where fills and text could overlap or leave a gap. RECT{20, 5, 117, 40}
    // starts 4 pixels into column 2 and ends 5 pixels into column 14, with both vertical edges
    // inside a row. With left column 5, "xy" lies wholly left of the view, so its row has to come
    // from fills alone.
    const Case cases[] = {
        {"lines of all lengths", "a\n\n" + std::string(100, 'w') + "\nmid", RECT{0, 0, 640, 400}, 0, 0},
        {"a rectangle inside", "0123456789\n0123\n01234567890123456789", RECT{20, 5, 117, 40}, 0, 0},
        {"scrolled right", "0123456789abcdef\nxy", RECT{0, 0, 300, 50}, 5, 0},
        {"external leading", "one\ntwo", RECT{0, 0, 100, 60}, 0, 3},
        {"no text", "", RECT{8, 8, 64, 64}, 0, 0},
    };
    for (const Case& c : cases) {
        // The cases share one test body, so the fake and the console state are both reset here,
        // and the leading is set before vexlo_init so that it is in place when the font is
        // measured.
        fake_reset();
        cs = ConsoleState{};
        fake.text_metrics.tmExternalLeading = c.leading;
        ASSERT_EQ(vexlo_init(1, 0, SW_SHOWNORMAL, 0), 1);
        print(c.text);
        cs.left_column = c.left_column;
        // Sends the erase message from inside BeginPaint, as Windows does, so the window procedure
        // has to handle it in the middle of a paint.
        fake.on_begin_paint = [] { WNDPROC(CONSOLE_WINDOW, WM_ERASEBKGND, 0x99, 0); };
        std::vector<FakeCall> text_outs = paint(c.update);
        const int w = c.update.right - c.update.left, h = c.update.bottom - c.update.top;
        std::vector<int> writes(size_t(w) * h, 0);
        // Counts one write for each pixel of a rectangle, clipped to the update rectangle. The
        // clipping matters because a row may be drawn with whole cells and a margin that reach
        // past its edges.
        auto add = [&](int left, int top, int right, int bottom) {
            for (int y = std::max(top, int(c.update.top)); y < std::min(bottom, int(c.update.bottom)); ++y)
                for (int x = std::max(left, int(c.update.left)); x < std::min(right, int(c.update.right)); ++x)
                    ++writes[size_t(y - c.update.top) * w + (x - c.update.left)];
        };
        // A cell counts as 8 by 16 pixels even in the case with external leading 3, so the pixel
        // rows between two lines of text must be covered by a fill.
        for (const FakeCall& t : text_outs) add(t.args[1], t.args[2], t.args[1] + 8 * t.args[3], t.args[2] + 16);
        for (const FakeCall& f : fake_calls("FillRect")) {
            EXPECT_EQ(f.args[5], 0x700 + WHITE_BRUSH) << c.what << ": the class brush";
            add(f.args[1], f.args[2], f.args[3], f.args[4]);
        }
        EXPECT_EQ(fake_count("DefWindowProc"), 0u) << c.what << ": the erase was left to the paint";
        // A count of 0 is a pixel left with its old contents; 2 is a pixel painted twice, which
        // would flicker.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(writes[size_t(y) * w + x], 1)
                    << c.what << ": pixel " << x + c.update.left << "," << y + c.update.top;
    }
}

// "short" has 5 characters, fewer than the 10 skipped, so its row makes no text call at all. The
// second line has 30 characters and keeps the last 20, drawn at x 0 because the view starts at
// column 10.
TEST_F(PaintTest, LeftColumnSkipsCharactersAndShortLines) {
    start();
    print("short\n" + std::string("0123456789abcdefghijklmnopqrst") + "\n");
    cs.left_column = 10;
    EXPECT_EQ(drawn(paint_all()), (std::vector<Drawn>{{0, 16, "abcdefghijklmnopqrst"}}));
}

TEST_F(PaintTest, EachRowIsCutToTheRectanglePlusAMargin) {
    start();
    print(std::string(100, 'w'));
    // 80 pixels wide: columns 0 to 10, plus the margin: 12 characters.
    EXPECT_EQ(drawn(paint(RECT{0, 0, 80, 400})), (std::vector<Drawn>{{0, 0, std::string(12, 'w')}}));
    // From pixel 36: column 4 onward, drawn at its own cell.
    EXPECT_EQ(drawn(paint(RECT{36, 0, 80, 16})), (std::vector<Drawn>{{32, 0, std::string(8, 'w')}}));
}

TEST_F(PaintTest, UpdateRectangleBelowTheTopStartsThere) {
    start();
    print_lines(6);
    // The bottom edge 48 is exactly where row 3 starts, and 48 / 16 = 3 still includes that row.
    // Below, a bottom of 40 gives 40 / 16 = 2, so row 2 is the last one.
    EXPECT_EQ(drawn(paint(RECT{0, 32, 640, 48})),
              (std::vector<Drawn>{{0, 32, "line 2"}, {0, 48, "line 3"}}));
    // Scrolled: row 2 shows line top_line + 2.
    cs.top_line = 1;
    // The line number and the pointer describe the same line and have to be changed together: the
    // walk reads its text from the pointer.
    cs.top_line_ptr = const_cast<char*>(line_pointer(1));
    EXPECT_EQ(drawn(paint(RECT{0, 32, 640, 40})), (std::vector<Drawn>{{0, 32, "line 3"}}));
}

TEST_F(PaintTest, RowsBelowTheTextDrawNothing) {
    start();
    print_lines(41);  // cursor_line 41
    vexlo_set_paint(0);
    cs.top_line = 40;
    cs.top_line_ptr = const_cast<char*>(line_pointer(40));
    EXPECT_TRUE(paint(RECT{0, 5 * 16, 640, 10 * 16}).empty());
    EXPECT_EQ(drawn(paint(RECT{0, 0, 640, 10 * 16})), (std::vector<Drawn>{{0, 0, "line 40"}}))
        << "row 1 holds the empty last line, and nothing follows it";
}

// Painting off, a long listing drops lines: the view is marked unknown and the paint
// must not walk from the old pointer.
TEST_F(PaintTest, UnknownViewWithPaintingOffIsPutOnTheOutputLine) {
    start();
    print_lines(30);
    EXPECT_EQ(cs.top_line, 13) << "moved once, at line 25";
    vexlo_set_paint(0);
    print_lines(2000);
    ASSERT_EQ(cs.top_line, VIEW_UNKNOWN);
    std::vector<Drawn> rows = drawn(paint_all());
    // The paint itself resolves the unknown view, with the same 12 rows above the output line that
    // a painted write gives.
    EXPECT_EQ(cs.top_line, cs.cursor_line - 12);
    EXPECT_EQ(cs.left_column, 0);
    EXPECT_EQ(cs.top_line_ptr, line_pointer(cs.top_line));
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0].text, "line " + std::to_string(2000 - 12));
    EXPECT_EQ(rows.back().text, "line 1999");
    std::vector<FakeCall> pos = fake_calls("SetScrollPos");
    ASSERT_EQ(pos.size(), 2u);
    EXPECT_EQ(pos[0].args[2], cs.top_line + 1);
    // The next write with painting on finds a consistent view.
    vexlo_set_paint(1);
    fake_clear_calls();
    print("more");
    std::vector<FakeCall> invalid = fake_calls("InvalidateRect");
    ASSERT_EQ(invalid.size(), 1u);
    EXPECT_EQ(invalid[0].args[3], 12 * 16) << "the output row";
}

TEST_F(PaintTest, NoMetricsDrawsNothing) {
    start();
    print("text");
    // A zero width stands for a font not yet measured. The paint must give up before it divides by
    // it, yet still call EndPaint to match its BeginPaint.
    cs.char_width = 0;
    EXPECT_TRUE(paint_all().empty());
    EXPECT_EQ(fake_count("EndPaint"), 1u);
}

TEST_F(PaintTest, SetFontAcceptsOnlyTheFixedFonts) {
    struct Case {
        int16_t id;
        int16_t result;
    };
    for (Case c : {Case{OEM_FIXED_FONT, 1}, Case{ANSI_FIXED_FONT, 1}, Case{SYSTEM_FIXED_FONT, 1},
                   Case{ANSI_VAR_FONT, 0}, Case{SYSTEM_FONT, 0}, Case{DEVICE_DEFAULT_FONT, 0},
                   Case{0, 0}, Case{-1, 0}}) {
        // 99 is none of the ids tried, so it tells a refused font, which leaves the setting alone,
        // from a stored one. The variable-pitch ids lie between the fixed ones, so a plain range
        // check would let them through; columns are computed from a single character width, which
        // needs a fixed font.
        cs.font = 99;
        EXPECT_EQ(vexlo_set_font(c.id), c.result) << "font " << c.id;
        EXPECT_EQ(cs.font, c.result ? c.id : 99) << "font " << c.id;
    }
}

TEST_F(PaintTest, FontBeforeInitIsMeasuredAtCreation) {
    EXPECT_EQ(vexlo_set_font(ANSI_FIXED_FONT), 1);
    // Without a window there is nothing to measure or repaint, so the id is only stored, and
    // start-up then uses it.
    EXPECT_EQ(fake.calls.size(), 0u);
    start();
    fake_clear_calls();
    print("x");
    paint_all();
    EXPECT_EQ(fake_calls("SelectObject")[0].args[1], 0x700 + ANSI_FIXED_FONT);
}

TEST_F(PaintTest, FontAfterInitMeasuresAndRepaints) {
    start();
    // A new width in the fake shows that the font is measured again: (640 - 16) / 10 = 62 columns
    // instead of 78.
    fake.text_metrics.tmAveCharWidth = 10;
    EXPECT_EQ(vexlo_set_font(OEM_FIXED_FONT), 1);
    EXPECT_EQ(cs.char_width, 10);
    EXPECT_EQ(cs.columns_visible, (640 - 16) / 10);
    std::vector<FakeCall> invalid = fake_calls("InvalidateRect");
    ASSERT_EQ(invalid.size(), 1u);
    EXPECT_TRUE(invalid[0].null_rect);
    EXPECT_EQ(invalid[0].args[1], TRUE);
    vexlo_set_paint(0);
    fake_clear_calls();
    vexlo_set_font(SYSTEM_FIXED_FONT);
    EXPECT_EQ(fake_count("InvalidateRect"), 0u) << "painting is off";
}

TEST_F(PaintTest, SetPaintReturnsThePreviousSetting) {
    EXPECT_EQ(vexlo_set_paint(0), 0) << "before start-up";
    // The call before start-up is refused, not just answered with 0: the setting keeps its initial
    // 1.
    EXPECT_EQ(cs.paint_enabled, 1);
    start();
    EXPECT_EQ(vexlo_set_paint(0), 1);
    EXPECT_EQ(fake_count("InvalidateRect"), 0u);
    // Only switching on invalidates, and it takes the whole window, since writes made while
    // painting was off left no update region behind.
    EXPECT_EQ(vexlo_set_paint(1), 0);
    std::vector<FakeCall> invalid = fake_calls("InvalidateRect");
    ASSERT_EQ(invalid.size(), 1u);
    EXPECT_TRUE(invalid[0].null_rect);
    vexlo_set_paint(5);
    EXPECT_EQ(vexlo_set_paint(1), 5) << "stored unchanged";
}

TEST_F(PaintTest, CaretInViewAtTheBoundaries) {
    start();
    struct Case {
        int16_t line, column, top, left;
        bool in_view;
    };
    // Both limits are inclusive. With 25 rows and 80 columns, row 25 and column 80 are in view, 26
    // and 81 are not. The last case checks that the origin is subtracted first: 30 - 5 = 25 and 90
    // - 10 = 80.
    cs.rows_visible = 25;
    cs.columns_visible = 80;
    for (Case c : {Case{0, 80, 0, 0, true}, Case{0, 81, 0, 0, false}, Case{25, 0, 0, 0, true},
                   Case{26, 0, 0, 0, false}, Case{3, 9, 0, 10, false}, Case{3, 10, 0, 10, true},
                   Case{30, 90, 5, 10, true}}) {
        cs.cursor_line = c.line;
        cs.cursor_column = c.column;
        cs.top_line = c.top;
        cs.left_column = c.left;
        EXPECT_EQ(caret_in_view(), c.in_view) << c.line << "," << c.column;
    }
}

TEST_F(PaintTest, UpdateCaretShowsAndHidesOnlyOnChange) {
    start();
    cs.caret_shown = 0;
    cs.cursor_line = 25;
    cs.cursor_column = 3;
    cs.rows_visible = 25;
    fake_clear_calls();
    update_caret();
    // Column 3 * 8 = 24 and row 25 * 16 = 400, with the view at the origin.
    EXPECT_EQ(fake_calls("SetCaretPos")[0].args, (std::vector<int32_t>{24, 400}));
    EXPECT_EQ(fake_count("ShowCaret"), 1u);
    // Windows counts HideCaret calls, and each needs its own ShowCaret to undo it. caret_shown
    // keeps the two paired by allowing a call only when the state changes.
    update_caret();
    EXPECT_EQ(fake_count("ShowCaret"), 1u) << "already shown";
    cs.cursor_line = 26;
    update_caret();
    EXPECT_EQ(fake_count("HideCaret"), 1u);
    EXPECT_EQ(cs.caret_shown, 0);
    update_caret();
    EXPECT_EQ(fake_count("HideCaret"), 1u);
}

TEST_F(PaintTest, PaintEndsWithTheCaret) {
    start();
    print("ab");
    paint_all();
    std::vector<std::string> order;
    for (const FakeCall& call : fake.calls) order.push_back(call.name);
    auto end_paint = std::find(order.begin(), order.end(), "EndPaint");
    auto caret = std::find(order.begin(), order.end(), "SetCaretPos");
    // A missing SetCaretPos would give end(), which also compares greater than EndPaint, so its
    // presence is checked first.
    ASSERT_NE(caret, order.end());
    EXPECT_LT(end_paint, caret);
    EXPECT_EQ(fake_calls("SetCaretPos")[0].args, (std::vector<int32_t>{16, 0}));
}

TEST_F(PaintTest, FocusCreatesAndDestroysTheCaret) {
    start();
    print("abc");
    WNDPROC(CONSOLE_WINDOW, WM_SETFOCUS, 0, 0);
    EXPECT_EQ(fake_calls("CreateCaret")[0].args, (std::vector<int32_t>{CONSOLE_WINDOW, 0, 2, 16}));
    EXPECT_EQ(fake_calls("SetCaretPos")[0].args, (std::vector<int32_t>{24, 0}));
    // CreateCaret makes a hidden caret; it takes this ShowCaret to make it visible.
    EXPECT_EQ(fake_count("ShowCaret"), 1u);
    EXPECT_EQ(cs.caret_shown, 1);
    fake_clear_calls();
    WNDPROC(CONSOLE_WINDOW, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(fake_count("HideCaret"), 1u);
    EXPECT_EQ(fake_count("DestroyCaret"), 1u);
    EXPECT_EQ(cs.caret_shown, 0);
    fake_clear_calls();
    WNDPROC(CONSOLE_WINDOW, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(fake_count("HideCaret"), 0u) << "already hidden: DestroyCaret only";
    EXPECT_EQ(fake_count("DestroyCaret"), 1u);
}

TEST_F(PaintTest, FocusWithTheOutputOutOfViewCreatesAHiddenCaret) {
    start();
    // The output is at column 0, left of the view. The caret is created all the same, so that a
    // later update_caret has one to show once the output is back in view.
    cs.left_column = 5;
    WNDPROC(CONSOLE_WINDOW, WM_SETFOCUS, 0, 0);
    EXPECT_EQ(fake_count("CreateCaret"), 1u);
    EXPECT_EQ(fake_count("ShowCaret"), 0u);
    EXPECT_EQ(cs.caret_shown, 0);
}

}  // namespace
