// Output: the write path, its results, the scroll bars and the invalidated regions.
#include <string.h>

#include "console_fixture.h"

namespace {

using OutputTest = ConsoleTest;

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
    fake_post(CONSOLE_WINDOW, 0x300, 0, 0);
    EXPECT_EQ(vexlo_puts("text"), 0);  // the sanitizer sees any write to the freed block
    EXPECT_EQ(cs.initialised, 0);
}

TEST_F(OutputTest, LongFormattedTextIsCutToTheBuffer) {
    start();
    std::string long_text(3000, 'k');
    EXPECT_EQ(vexlo_printf("%s", long_text.c_str()), 1023);
    EXPECT_EQ(cs.format_buffer[1023], 0);
    size_t stored = 0;
    for (const std::string& line : text_lines()) stored += line.size();
    EXPECT_EQ(stored, 1023u);
}

TEST_F(OutputTest, VeryLongPutsGoesInPieces) {
    start();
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
        cs.rows_visible = 25;
        cs.columns_visible = 80;
    }
};

TEST_F(FollowTest, ViewMovesWhenTheOutputLineLeavesTheWindow) {
    print_lines(25);
    EXPECT_EQ(cs.cursor_line, 25);
    EXPECT_EQ(cs.top_line, 0) << "line 25 is the partly visible row";
    fake_clear_calls();
    print("\n");
    EXPECT_EQ(cs.top_line, 13);  // 26 - (25 + 1) / 2
    EXPECT_STREQ(cs.top_line_ptr, "line 13");
    EXPECT_TRUE(only_invalidation().null_rect) << "the whole window";
    std::vector<FakeCall> pos = fake_calls("SetScrollPos");
    ASSERT_EQ(pos.size(), 1u);
    EXPECT_EQ(pos[0].args, (std::vector<int32_t>{CONSOLE_WINDOW, SB_VERT, 14, TRUE}));
}

TEST_F(FollowTest, ViewMovesWhenTheColumnPassesTheWindow) {
    print(std::string(80, 'c'));
    EXPECT_EQ(cs.left_column, 0);
    fake_clear_calls();
    print("c");
    EXPECT_EQ(cs.left_column, 41);  // 81 - (80 + 1) / 2
    EXPECT_TRUE(only_invalidation().null_rect);
    std::vector<FakeCall> pos = fake_calls("SetScrollPos");
    ASSERT_EQ(pos.size(), 1u);
    EXPECT_EQ(pos[0].args, (std::vector<int32_t>{CONSOLE_WINDOW, SB_HORZ, 42, TRUE}));
    print("\n");
    EXPECT_EQ(cs.left_column, 0);
}

TEST_F(FollowTest, OneRowWriteInvalidatesFromItsFirstColumn) {
    print("\n\n" + std::string(10, 'a'));
    fake_clear_calls();
    print("xyz");
    EXPECT_EQ(only_invalidation().args, rect(10 * 8, 2 * 16, 81 * 8, 3 * 16));
}

TEST_F(FollowTest, BackspaceInvalidatesFromTheNewColumn) {
    cs.input_start = 0;
    print("abcdef");
    fake_clear_calls();
    print("\b\b");
    EXPECT_EQ(only_invalidation().args, rect(4 * 8, 0, 81 * 8, 16));
}

TEST_F(FollowTest, NewLinesInvalidateTheFullWidthOfTheirRows) {
    print("ab");
    fake_clear_calls();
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
    EXPECT_EQ(cs.top_line, cs.cursor_line - 13);
    EXPECT_EQ(cs.top_line_ptr, line_pointer(cs.top_line));
    EXPECT_EQ(cs.left_column, 0);
    fake_clear_calls();
    print_lines(300);
    EXPECT_GE(fake_count("InvalidateRect"), 1u);
    bool whole = false;
    for (const FakeCall& call : fake_calls("InvalidateRect")) whole = whole || call.null_rect;
    EXPECT_TRUE(whole) << "a write that drops invalidates the whole window";
    EXPECT_TRUE(text_well_formed());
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
