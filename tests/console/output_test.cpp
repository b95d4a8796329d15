// Output: the write path, its results, the scroll bars and the invalidated regions.
#include <string.h>

#include "console_fixture.h"

namespace {

using OutputTest = ConsoleTest;

// Expects a single InvalidateRect since the log was last cleared. A wrong count is reported
// without ending the test, and with no call the result has empty args, so check their size before
// indexing them.
FakeCall only_invalidation() {
    std::vector<FakeCall> calls = fake_calls("InvalidateRect");
    EXPECT_EQ(calls.size(), 1u);
    return calls.empty() ? FakeCall{} : calls[0];
}

// A rectangle as logged: window, erase, left, top, right, bottom.
std::vector<int32_t> rect(int left, int top, int right, int bottom) {
    return {CONSOLE_WINDOW, TRUE, left, top, right, bottom};
}

TEST_F(OutputTest, NothingBeforeInit) {
    EXPECT_EQ(vexlo_printf("%d", 5), 0);
    EXPECT_EQ(vexlo_putchar(65), 0);
    EXPECT_EQ(vexlo_puts("text"), 0);
    vexlo_clear();
    EXPECT_EQ(fake.calls.size(), 0u);
    EXPECT_EQ(cs.buffer_used, 0);
}

TEST_F(OutputTest, PrintfCountsAndEndsTheLine) {
    start();
    EXPECT_EQ(vexlo_printf("%d tasks running\n", 5), 16);
    EXPECT_EQ(text_lines(), (std::vector<std::string>{"5 tasks running", ""}));
    EXPECT_EQ(cs.cursor_line, 1);
    EXPECT_EQ(cs.cursor_column, 0);
}

TEST_F(OutputTest, PutcharResults) {
    start();
    struct Case {
        int16_t c;
        int16_t result;
        const char* stored;
    };
    // The low byte is stored and the whole value returned: 0x141 stores A and returns 0x141. A low
    // byte of 10 ends the line and reads 0 in the result, so 10 gives 0 and 0x10A gives 0x100.
    for (Case c : {Case{65, 65, "A"}, Case{10, 0, ""}, Case{-1, -1, "\xff"}, Case{0x141, 0x141, "A"},
                   Case{0x10A, 0x100, ""}}) {
        vexlo_clear();
        EXPECT_EQ(vexlo_putchar(c.c), c.result) << "putchar " << c.c;
        EXPECT_EQ(text_lines()[0], c.stored) << "putchar " << c.c;
    }
}

TEST_F(OutputTest, PutsWritesTheTextAndANewline) {
    start();
    char text[] = "first\nsecond";
    EXPECT_EQ(vexlo_puts(text), 0);
    EXPECT_STREQ(text, "first\nsecond");
    EXPECT_EQ(vexlo_puts(text), 0);
    EXPECT_EQ(text_lines(), (std::vector<std::string>{"first", "second", "first", "second", ""}));
}

// Two writes, each with its dispatch: a handler's output lands between them.
TEST_F(OutputTest, PutsIsTwoWrites) {
    start();
    msg_handler_set(0x300, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        vexlo_printf("[handler]");
        return 0;
    });
    fake_post(CONSOLE_WINDOW, 0x300, 0, 0);
    vexlo_puts("text");
    EXPECT_EQ(text_lines(), (std::vector<std::string>{"text[handler]", ""}));
}

TEST_F(OutputTest, PutsStopsWhenAHandlerClosedTheWindow) {
    start();
    msg_handler_set(0x300, [](HWND, UINT, WPARAM, LPARAM) -> LRESULT {
        vexlo_close();
        return 0;
    });
    // The close arrives in the dispatch after the text, between the two writes of vexlo_puts, so
    // the newline must find the library stopped and write nothing.
    fake_post(CONSOLE_WINDOW, 0x300, 0, 0);
    EXPECT_EQ(vexlo_puts("text"), 0);  // the sanitizer sees any write to the freed block
    EXPECT_EQ(cs.initialised, 0);
}

TEST_F(OutputTest, LongFormattedTextIsCutToTheBuffer) {
    start();
    std::string long_text(3000, 'k');
    // The format buffer holds 1023 characters and a terminator, and the result is the length
    // written, not the 3000 the text asked for. The text wraps into several lines, hence the sum
    // below.
    EXPECT_EQ(vexlo_printf("%s", long_text.c_str()), 1023);
    EXPECT_EQ(cs.format_buffer[1023], 0);
    size_t stored = 0;
    for (const std::string& line : text_lines()) stored += line.size();
    EXPECT_EQ(stored, 1023u);
}

TEST_F(OutputTest, VeryLongPutsGoesInPieces) {
    start();
    // 70000 is more than a 16-bit length can hold and far more than the buffer keeps. The E shows
    // that the last piece arrived, while the oldest text has been dropped.
    std::string text(70000, 'p');
    text.back() = 'E';
    EXPECT_EQ(vexlo_puts(text.c_str()), 0);
    EXPECT_TRUE(text_well_formed());
    std::vector<std::string> lines = text_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "");
    EXPECT_EQ(lines[lines.size() - 2].back(), 'E');
}

TEST_F(OutputTest, WriteKeepsTheVerticalRangeAndTableSlots) {
    start();
    // Two newlines in one write give one SetScrollRange. The output line is 2, so the range runs
    // from 1 to 3 and the steps for top and bottom are -2 and 2.
    print("one\ntwo\n");
    std::vector<FakeCall> ranges = fake_calls("SetScrollRange");
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].args, (std::vector<int32_t>{CONSOLE_WINDOW, SB_VERT, 1, 3, FALSE}));
    EXPECT_EQ(cs.vscroll_steps[SB_TOP], -2);
    EXPECT_EQ(cs.vscroll_steps[SB_BOTTOM], 2);
    EXPECT_GT(fake_count("PeekMessage"), 0u);
    fake_clear_calls();
    print("same line");
    EXPECT_EQ(fake_count("SetScrollRange"), 0u) << "the line count did not change";
}

TEST_F(OutputTest, PaintingOffOnlyAppendsAndKeepsTheRange) {
    start();
    print_lines(3);
    vexlo_set_paint(0);
    fake_clear_calls();
    int16_t top = cs.top_line;
    // The newlines bring the output line to 3 + 40 = 43. The range still follows, up to 44, but
    // the steps keep the 3 of the last write with painting on.
    print_lines(40);
    EXPECT_EQ(cs.cursor_line, 43);
    EXPECT_EQ(cs.top_line, top) << "the view does not follow";
    EXPECT_EQ(fake_count("SetScrollPos"), 0u);
    EXPECT_EQ(fake_count("InvalidateRect"), 0u);
    EXPECT_EQ(fake_count("PeekMessage"), 0u) << "nothing dispatched";
    EXPECT_EQ(cs.vscroll_steps[SB_BOTTOM], 3) << "the slots keep their values";
    EXPECT_EQ(fake_calls("SetScrollRange").back().args[3], 44);
}

// follow_cursor with 25 whole rows and 80 whole columns.
class FollowTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        start();
        // Set by hand in place of the measured 24 and 78; calling measure_font in a test would
        // overwrite them. One column more than the whole ones is drawn, hence the 81 * 8 in the
        // expected rectangles.
        cs.rows_visible = 25;
        cs.columns_visible = 80;
    }
};

std::vector<int32_t> only_scroll() {
    std::vector<FakeCall> calls = fake_calls("ScrollWindow");
    EXPECT_EQ(calls.size(), 1u);
    return calls.empty() ? std::vector<int32_t>{} : calls[0].args;
}

// The rows of the old view that stay on screen are scrolled, not drawn again.
TEST_F(FollowTest, ViewMovesWhenTheOutputLineLeavesTheWindow) {
    print_lines(25);
    EXPECT_EQ(cs.cursor_line, 25);
    EXPECT_EQ(cs.top_line, 0) << "line 25 is the partly visible row";
    fake_clear_calls();
    print("\n");
    EXPECT_EQ(cs.top_line, 13);  // 26 - (25 + 1) / 2
    EXPECT_STREQ(cs.top_line_ptr, "line 13");
    EXPECT_EQ(only_scroll(), (std::vector<int32_t>{CONSOLE_WINDOW, 0, -13 * 16}));
    EXPECT_EQ(only_invalidation().args, rect(0, 12 * 16, 81 * 8, 14 * 16)) << "lines 25 and 26";
    std::vector<FakeCall> pos = fake_calls("SetScrollPos");
    ASSERT_EQ(pos.size(), 1u);
    EXPECT_EQ(pos[0].args, (std::vector<int32_t>{CONSOLE_WINDOW, SB_VERT, 14, TRUE}));
}

// With only the background right of blank_from, a write invalidates its rows as far as
// blank_from or the text of the lines it wrote, whichever reaches further, and up to
// the whole width for a line longer than the view.
TEST_F(FollowTest, AWriteInvalidatesAsFarAsItsLinesReach) {
    const int whole = 81 * 8;  // the columns drawn, past the client's 640
    struct Case {
        const char* what;
        std::string text;
        int blank_from;
        int right;
    };
    const Case cases[] = {
        {"a short line: blank_from", "abc\n", 40, 40},
        {"a line past blank_from", std::string(20, 'x') + "\n", 40, 20 * 8},
        {"the longest of the lines written", std::string(30, 'y') + "\nab\n", 40, 30 * 8},
        {"a line nearly as wide as the view", std::string(79, 'z') + "\n", 40, 79 * 8},
        {"a line as long as a paint draws: the columns drawn", std::string(82, 'z') + "\n", 40, whole},
        {"a line longer than a paint draws", std::string(83, 'z') + "\n", 40, 640},
        {"a line between blank lines", "\n\nab\n", 8, 2 * 8},
        {"nothing known of the background", "ab\n", BLANK_UNKNOWN, whole},
    };
    for (const Case& c : cases) {
        vexlo_clear();
        // vexlo_clear leaves last_line as it is, so both marks are set to the start of the emptied
        // text; a stale one would shift the rectangle.
        cs.last_line = cs.cursor_line;
        cs.last_column = cs.cursor_column;
        // blank_from is in pixels: abc reaches 24, so 40 wins, while 20 characters reach 160 and
        // win over 40. Each text ends in a newline, so the column is 0 again and the view does not
        // move sideways.
        cs.blank_from = static_cast<int16_t>(c.blank_from);
        fake_clear_calls();
        print(c.text);
        FakeCall call = only_invalidation();
        ASSERT_EQ(call.args.size(), 6u) << c.what;
        EXPECT_EQ(call.args[4], c.right) << c.what;
    }
}

TEST_F(FollowTest, ViewMovesWhenTheColumnPassesTheWindow) {
    print(std::string(80, 'c'));
    EXPECT_EQ(cs.left_column, 0);
    fake_clear_calls();
    print("c");
    EXPECT_EQ(cs.left_column, 41);  // 81 - (80 + 1) / 2
    // Columns 41 to 79 were wholly visible and move to 0 to 38, so drawing starts at column 39,
    // pixel 312.
    EXPECT_EQ(only_scroll(), (std::vector<int32_t>{CONSOLE_WINDOW, -41 * 8, 0}));
    EXPECT_EQ(only_invalidation().args, rect((80 - 41) * 8, 0, 81 * 8, 16));
    std::vector<FakeCall> pos = fake_calls("SetScrollPos");
    ASSERT_EQ(pos.size(), 1u);
    EXPECT_EQ(pos[0].args, (std::vector<int32_t>{CONSOLE_WINDOW, SB_HORZ, 42, TRUE}));
    print("\n");
    EXPECT_EQ(cs.left_column, 0);
}

// Nothing to keep: a move past all the window shows, or both ways at once.
TEST_F(FollowTest, ViewMovesThatKeepNothingInvalidateTheWholeWindow) {
    struct Case {
        const char* what;
        std::string before, write;
        int16_t top_line, left_column;
    };
    const Case cases[] = {
        {"down past the window's height", "", std::string(60, '\n'), 47, 0},
        {"down and right at once", std::string(25, '\n'), "\n" + std::string(90, 'r'), 13, 50},
    };
    // The 60 newlines give a top line of 60 - 13 = 47, past the rows of the old view. The second
    // case moves down to 26 - 13 = 13 and right to 90 - 40 = 50; a move along both axes is not
    // scrolled.
    for (const Case& c : cases) {
        vexlo_clear();
        cs.last_line = cs.last_column = 0;
        print(c.before);
        fake_clear_calls();
        print(c.write);
        EXPECT_EQ(cs.top_line, c.top_line) << c.what;
        EXPECT_EQ(cs.left_column, c.left_column) << c.what;
        EXPECT_EQ(fake_count("ScrollWindow"), 0u) << c.what;
        EXPECT_TRUE(only_invalidation().null_rect) << c.what;
    }
}

TEST_F(FollowTest, OneRowWriteInvalidatesFromItsFirstColumn) {
    print("\n\n" + std::string(10, 'a'));
    fake_clear_calls();
    print("xyz");
    EXPECT_EQ(only_invalidation().args, rect(10 * 8, 2 * 16, 81 * 8, 3 * 16));
}

TEST_F(FollowTest, BackspaceInvalidatesFromTheNewColumn) {
    // Backspace does not reach back past input_start; 0 opens the whole line to it. Six characters
    // less two leave column 4, the left edge below.
    cs.input_start = 0;
    print("abcdef");
    fake_clear_calls();
    print("\b\b");
    EXPECT_EQ(only_invalidation().args, rect(4 * 8, 0, 81 * 8, 16));
}

TEST_F(FollowTest, NewLinesInvalidateTheFullWidthOfTheirRows) {
    print("ab");
    fake_clear_calls();
    // The write starts at column 2, but rows 1 and 2 are new from column 0, so the one rectangle
    // has to begin at column 0 for all three rows.
    print("cd\nef\ng");
    EXPECT_EQ(only_invalidation().args, rect(0, 0, 81 * 8, 3 * 16));
}

TEST_F(FollowTest, AfterClearTheNextWriteInvalidatesNothing) {
    print_lines(3);
    fake_clear_calls();
    vexlo_clear();
    EXPECT_EQ(fake_count("InvalidateRect"), 0u) << "clear does not invalidate";
    fake_clear_calls();
    print("one line\n");
    std::vector<int32_t> r = only_invalidation().args;
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[3], 3 * 16) << "last_line still 3";
    EXPECT_EQ(r[5], 2 * 16);
    EXPECT_GT(r[3], r[5]) << "an empty rectangle";
}

TEST_F(FollowTest, DropRecentresTheOutputLine) {
    print_lines(2000);  // about 17 KB: the default buffer drops
    EXPECT_NE(cs.top_line, VIEW_UNKNOWN);
    // A drop removes the oldest lines and renumbers the rest, so top_line and top_line_ptr must
    // both be set anew. The output line lands in row (25 + 1) / 2 = 13.
    EXPECT_EQ(cs.top_line, cs.cursor_line - 13);
    EXPECT_EQ(cs.top_line_ptr, line_pointer(cs.top_line));
    EXPECT_EQ(cs.left_column, 0);
    // Each write that drops recentres the view; the old one still shows the kept lines a
    // few rows lower, which are scrolled up, never the whole window drawn.
    int drops = 0;
    for (int i = 0; i < 300; ++i) {
        fake_clear_calls();
        uint16_t used = cs.buffer_used;
        int16_t top = cs.top_line;
        print("line " + std::to_string(2000 + i) + "\n");
        // An append without a drop raises buffer_used, so a lower value means that old lines went.
        bool dropped = cs.buffer_used < used;
        drops += dropped;
        // Without a drop the view stays, or recentres as the output line leaves it.
        if (!dropped && cs.top_line != top) {
            ASSERT_GT(cs.cursor_line, top + 24) << "write " << i;
        }
        ASSERT_TRUE(cs.top_line == top || cs.top_line == cs.cursor_line - 13) << "write " << i;
        if (dropped) {
            ASSERT_EQ(cs.top_line, cs.cursor_line - 13) << "write " << i;
        }
        ASSERT_EQ(cs.top_line_ptr, line_pointer(cs.top_line)) << "write " << i;
        for (const FakeCall& call : fake_calls("ScrollWindow")) {
            ASSERT_EQ(call.args[1], 0) << "write " << i;
            ASSERT_LT(call.args[2], 0) << "write " << i;
            ASSERT_GT(call.args[2], -24 * 16) << "write " << i;
        }
        for (const FakeCall& call : fake_calls("InvalidateRect")) ASSERT_FALSE(call.null_rect) << "write " << i;
    }
    // Without this the loop could pass with hardly a drop to check.
    EXPECT_GT(drops, 5);
    EXPECT_TRUE(text_well_formed());
}

// 101 lines of 9 characters in a buffer of 1024, the view centred on the output line
// (24 rows: the output line in row 12).
class SmallBufferTest : public ConsoleTest {
protected:
    void SetUp() override {
        ConsoleTest::SetUp();
        start(1024);
        // Each line takes 10 bytes, 9 digits and its end, so 101 lines fill 1010. The digits keep
        // the line's first number, which tells after a drop what text a pointer has reached.
        for (int i = 0; i < 101; ++i) print(std::to_string(100000000 + i) + "\n");
        ASSERT_EQ(cs.buffer_used, 1010);
        cs.top_line = 101 - 12;
        cs.top_line_ptr = const_cast<char*>(line_pointer(cs.top_line));
        cs.last_line = 101;
        cs.last_column = 0;
        fake_clear_calls();
    }
};

TEST_F(SmallBufferTest, ADropThatLeavesTheSameLinesOnScreenRedrawsOnlyTheWrite) {
    print("abcdef");  // 1010 + 6 + 8 = 1024: 26 lines go, the view stays on the same lines
    EXPECT_EQ(cs.cursor_line, 75);
    EXPECT_EQ(cs.top_line, 63);
    EXPECT_STREQ(cs.top_line_ptr, "100000089");
    EXPECT_EQ(fake_count("ScrollWindow"), 0u);
    EXPECT_EQ(only_invalidation().args, rect(0, 12 * 16, 640, 13 * 16));
    EXPECT_EQ(fake_count("SetScrollPos"), 1u) << "the line number of the top changed";
}

TEST_F(SmallBufferTest, ADropThatMovesTheViewScrollsWhatStays) {
    print("ab\ncd\nef");  // two lines more: the view comes two rows further down
    EXPECT_EQ(cs.cursor_line, 77);
    EXPECT_EQ(cs.top_line, 65);
    EXPECT_STREQ(cs.top_line_ptr, "100000091");
    EXPECT_EQ(only_scroll(), (std::vector<int32_t>{CONSOLE_WINDOW, 0, -2 * 16}));
    EXPECT_EQ(only_invalidation().args, rect(0, 10 * 16, 640, 13 * 16)) << "lines 75 to 77";
}

TEST_F(SmallBufferTest, ADropAfterPagingUpRecentresFromFarAway) {
    cs.top_line = 5;
    cs.top_line_ptr = const_cast<char*>(line_pointer(5));
    print("abcdef");
    EXPECT_EQ(cs.top_line, 63) << "recentred on the output line";
    EXPECT_EQ(cs.top_line_ptr, line_pointer(63));
    EXPECT_EQ(fake_count("ScrollWindow"), 0u);
    EXPECT_TRUE(only_invalidation().null_rect) << "nothing of the old view stays";
}

TEST_F(OutputTest, ClearEmptiesAndResetsTheVerticalBar) {
    start();
    print_lines(5);
    cs.input_start = 17;
    int16_t last_line = cs.last_line;
    fake_clear_calls();
    vexlo_clear();
    EXPECT_EQ(cs.buffer_used, 0);
    EXPECT_EQ(cs.cursor_line, 0);
    EXPECT_EQ(cs.top_line_ptr, cs.buffer);
    EXPECT_EQ(cs.input_start, 17);
    EXPECT_EQ(cs.last_line, last_line);
    // The sentinel before cs.buffer takes one byte of the block, so the text area ends at
    // buffer_size - 1.
    for (uint32_t i = 0; i < cs.buffer_size - 1; ++i) ASSERT_EQ(cs.buffer[i], 0);
    std::vector<FakeCall> range = fake_calls("SetScrollRange");
    ASSERT_EQ(range.size(), 1u);
    EXPECT_EQ(range[0].args, (std::vector<int32_t>{CONSOLE_WINDOW, SB_VERT, 1, 1, FALSE}));
    std::vector<FakeCall> pos = fake_calls("SetScrollPos");
    ASSERT_EQ(pos.size(), 1u);
    EXPECT_EQ(pos[0].args, (std::vector<int32_t>{CONSOLE_WINDOW, SB_VERT, 1, TRUE}));
}

}  // namespace

namespace {

// Null text is handled function by function: printf and puts write nothing, the title becomes
// empty instead of keeping its old text, and vexlo_ask still answers 1.
TEST_F(OutputTest, NullTextIsRefused) {
    start();
    EXPECT_EQ(vexlo_printf(nullptr), 0);
    EXPECT_EQ(vexlo_puts(nullptr), 0);
    EXPECT_EQ(vexlo_gets_n(nullptr, 10), nullptr);
    vexlo_set_title(nullptr);
    EXPECT_STREQ(cs.title, "");
    EXPECT_EQ(vexlo_error_box(nullptr), 0);
    EXPECT_EQ(vexlo_ask(0, nullptr), 1);
    EXPECT_EQ(cs.buffer_used, 0) << "nothing written";
}

}  // namespace
