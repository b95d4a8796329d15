// The text buffer on its own: no window, no platform, only its two effects counted.
#include <string.h>

#include <memory>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "state.h"
#include "text_helpers.h"

namespace {

int beeps = 0;
int invalidations = 0;

}  // namespace

void console_beep() { ++beeps; }
void console_invalidate_all() { ++invalidations; }

namespace {

class BufferTest : public ::testing::Test {
protected:
    // A block of exactly the buffer's size, so that the sanitizer sees any byte
    // outside it.
    void make_buffer(uint32_t size) {
        console_state = ConsoleState{};
        console_state.buffer_size = size;
        block = std::make_unique<char[]>(size);
        memset(block.get(), 0, size);
        console_state.buffer = block.get() + 1;
        console_state.top_line_ptr = console_state.buffer;
        beeps = 0;
        invalidations = 0;
    }
    void SetUp() override { make_buffer(8192); }

    // What vexlo_write does to the buffer.
    void write(const std::string& bytes) {
        buffer_make_room(static_cast<uint16_t>(bytes.size()));
        buffer_append(bytes.data(), static_cast<uint16_t>(bytes.size()));
    }

    std::unique_ptr<char[]> block;
    ConsoleState& cs = console_state;
};

TEST_F(BufferTest, AppendStoresLinesAndMovesInputStart) {
    write("ab\ncd");
    EXPECT_EQ(0, memcmp(cs.buffer, "ab\0cd\0", 6));
    EXPECT_EQ(cs.buffer_used, 5);
    EXPECT_EQ(cs.cursor_line, 1);
    EXPECT_EQ(cs.cursor_column, 2);
    EXPECT_EQ(cs.input_start, 3);
    EXPECT_TRUE(text_well_formed());
}

TEST_F(BufferTest, PrintableBytesWrapAfter127) {
    write(std::string(128, 'x'));
    EXPECT_EQ(text_lines(), (std::vector<std::string>{std::string(127, 'x'), "x"}));
    EXPECT_EQ(cs.cursor_line, 1);
    EXPECT_EQ(cs.cursor_column, 1);
    EXPECT_EQ(cs.buffer_used, 129);
    EXPECT_EQ(cs.input_start, 0) << "a wrap does not move input_start";
}

TEST_F(BufferTest, TabsPadToTheNextMultipleOfEight) {
    struct Case {
        int column;
        int spaces;
    };
    for (Case c : {Case{0, 8}, Case{5, 3}, Case{8, 8}, Case{125, 3}}) {
        make_buffer(8192);
        write(std::string(size_t(c.column), 'a') + "\t");
        EXPECT_EQ(cs.cursor_column, c.column + c.spaces) << "tab at column " << c.column;
        EXPECT_EQ(text_lines().back(), std::string(size_t(c.column), 'a') +
                                           std::string(size_t(c.spaces), ' '));
    }
    // The tab at 125 went past 127 without a wrap; the next printable byte wraps.
    EXPECT_EQ(cs.cursor_line, 0);
    write("z");
    EXPECT_EQ(cs.cursor_line, 1);
    EXPECT_EQ(text_lines()[1], "z");
}

TEST_F(BufferTest, ControlBytesAreDroppedAndHighBytesStored) {
    write(std::string("\0\x0c\r\x1a", 4));
    EXPECT_EQ(cs.buffer_used, 0);
    EXPECT_EQ(cs.cursor_column, 0);
    write("\x1c\xc8");
    EXPECT_EQ(text_lines()[0], "\x1c\xc8");
}

TEST_F(BufferTest, BelBeepsAndStoresNothing) {
    write("a\ab");
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(text_lines()[0], "ab");
}

TEST_F(BufferTest, BackspaceHonoursInputStart) {
    struct Case {
        uint16_t input_start;
        const char* kept;
    };
    for (Case c : {Case{0, "ab"}, Case{2, "ab"}, Case{3, "abc"}, Case{0xFFFF, "abc"}}) {
        make_buffer(8192);
        cs.input_start = c.input_start;
        write("abc\b");
        EXPECT_EQ(text_lines()[0], c.kept) << "input_start " << c.input_start;
        EXPECT_EQ(cs.cursor_column, int(strlen(c.kept)));
    }
}

TEST_F(BufferTest, EscTakesBackTheLineButNotTheNewline) {
    write("x\nhello\x1b");
    EXPECT_EQ(text_lines(), (std::vector<std::string>{"x", ""}));
    EXPECT_EQ(cs.cursor_column, 0);
    write("\b");  // right after the newline
    EXPECT_EQ(text_lines(), (std::vector<std::string>{"x", ""}));
    EXPECT_EQ(cs.cursor_line, 1);
    EXPECT_TRUE(text_well_formed());
}

TEST_F(BufferTest, BackspaceTakesBackOneSpaceOfATab) {
    write("a\t\b");
    EXPECT_EQ(cs.cursor_column, 7);
}

TEST_F(BufferTest, EmptyAppendStoresOnlyTheClosingNul) {
    write("ab");
    cs.buffer[2] = 'q';  // a byte taken back earlier
    buffer_append("", 0);
    EXPECT_EQ(cs.buffer[2], 0);
    EXPECT_EQ(cs.buffer_used, 2);
}

// Backspace and Esc across a wrap join the lines again: the text then reads as if
// the characters taken back had never been typed.
TEST_F(BufferTest, BackspaceAcrossAWrapJoinsTheLines) {
    write(std::string(128, 'x'));
    invalidations = 0;
    write("\b");
    EXPECT_EQ(text_lines(), (std::vector<std::string>{std::string(127, 'x')}));
    EXPECT_EQ(cs.cursor_line, 0);
    EXPECT_EQ(cs.cursor_column, 127);
    EXPECT_EQ(cs.buffer_used, 127);
    EXPECT_GE(invalidations, 1) << "two rows change";
    EXPECT_TRUE(text_well_formed());
    write("\b");
    EXPECT_EQ(cs.cursor_column, 126);
    write("yz");
    EXPECT_EQ(text_lines(), (std::vector<std::string>{std::string(126, 'x') + "y", "z"}));
}

TEST_F(BufferTest, EscAcrossTwoWrapsStopsAtInputStart) {
    write("keep\n");
    write(std::string(300, 'w'));
    EXPECT_EQ(cs.cursor_line, 3);
    write("\x1b");
    EXPECT_EQ(text_lines(), (std::vector<std::string>{"keep", ""}));
    EXPECT_EQ(cs.cursor_line, 1);
    EXPECT_TRUE(text_well_formed());
}

TEST_F(BufferTest, UnwrapKeepsTheViewOnTheText) {
    write(std::string(128, 'x'));
    cs.top_line = 1;  // the view shows only the wrapped part
    cs.top_line_ptr = cs.buffer + 128;
    write("\b");
    EXPECT_EQ(cs.top_line, 0);
    EXPECT_EQ(cs.top_line_ptr, cs.buffer);
}

// Lines of width characters, each with its number in front, and an empty last line.
void write_lines(int count, int width) {
    for (int i = 0; i < count; ++i) {
        char line[64];
        snprintf(line, sizeof line, "%0*d\n", width, i);
        buffer_make_room(static_cast<uint16_t>(strlen(line)));
        buffer_append(line, static_cast<uint16_t>(strlen(line)));
    }
}

// 100 lines of 9 characters and an empty last line in a buffer of 1024.
class DropTest : public BufferTest {
protected:
    void SetUp() override {
        make_buffer(1024);
        write_lines(100, 9);
        ASSERT_EQ(cs.buffer_used, 1000);
        ASSERT_EQ(cs.cursor_line, 100);
        ASSERT_EQ(cs.cursor_column, 0);
        ASSERT_EQ(cs.input_start, 1000);
        invalidations = 0;
    }
};

TEST_F(DropTest, DropsWholeLinesFromTheFront) {
    buffer_make_room(20);  // 1000 + 20 + 8 = 1028: drop point 256, inside line 25 (250-259)
    EXPECT_EQ(cs.buffer_used, 740);
    EXPECT_EQ(cs.cursor_line, 74);
    EXPECT_EQ(cs.cursor_column, 0);
    EXPECT_EQ(cs.input_start, 740);
    EXPECT_EQ(cs.top_line, VIEW_UNKNOWN);
    EXPECT_EQ(cs.left_column, VIEW_UNKNOWN);
    for (int i = 740; i < 1000; ++i) ASSERT_EQ(cs.buffer[i], 0) << "offset " << i;
    EXPECT_EQ(text_lines()[0], "000000026");
    EXPECT_TRUE(text_well_formed());
}

// The window still shows the old view until follow_cursor moves it: the drop says
// where that view stands in the text now, and repaints all only while painting is off
// (painting on, the write's follow_cursor scrolls what stays).
TEST_F(DropTest, KeepsTheShownViewInTheKeptText) {
    struct Case {
        int16_t top_line;
        int16_t paint_enabled;
        int16_t shown_top_line;  // 26 lines go
        int invalidations;
    };
    for (Case c : {Case{60, 1, 34, 0}, Case{26, 1, 0, 0}, Case{10, 1, -16, 0}, Case{60, 0, 34, 1}}) {
        SetUp();
        cs.top_line = c.top_line;
        cs.top_line_ptr = const_cast<char*>(line_pointer(c.top_line));
        cs.left_column = 3;
        cs.last_line = 99;
        cs.paint_enabled = c.paint_enabled;
        buffer_make_room(20);
        EXPECT_EQ(cs.shown_top_line, c.shown_top_line) << "top " << c.top_line;
        EXPECT_EQ(cs.shown_left_column, 3);
        EXPECT_EQ(cs.last_line, 73);
        EXPECT_EQ(cs.top_line_ptr, line_pointer(c.shown_top_line > 0 ? c.shown_top_line : 0))
            << "top " << c.top_line;
        EXPECT_EQ(invalidations, c.invalidations) << "paint " << c.paint_enabled;
        // A second drop before the view is recomputed moves the shown view on.
        write(std::string(600, 'w'));
        EXPECT_LT(cs.shown_top_line, c.shown_top_line);
        EXPECT_EQ(cs.top_line_ptr, line_pointer(cs.shown_top_line > 0 ? cs.shown_top_line : 0));
    }
}

TEST_F(DropTest, NoDropWhileTheWriteFits) {
    buffer_make_room(15);  // 1000 + 15 + 8 = 1023
    EXPECT_EQ(cs.buffer_used, 1000);
    EXPECT_EQ(cs.cursor_line, 100);
    EXPECT_EQ(invalidations, 0);
}

TEST_F(DropTest, NoInputLimitStaysThroughADrop) {
    cs.input_start = 0xFFFF;
    write(std::string(20, 'q'));
    EXPECT_EQ(cs.top_line, VIEW_UNKNOWN) << "the write made a drop";
    EXPECT_EQ(cs.input_start, 0xFFFF);
}

TEST_F(BufferTest, DropPointOnANulDropsJustPastIt) {
    make_buffer(1024);
    write_lines(100, 8);  // line k holds offsets 9k to 9k + 8; 512 = 9 * 56 + 8 is its NUL
    buffer_make_room(300);  // 900 + 300 + 8 >= 1024: drop point 512
    EXPECT_EQ(cs.buffer_used, 900 - 513);
    EXPECT_EQ(text_lines()[0], "00000057");
}

TEST_F(BufferTest, LineStepping) {
    write("one\n\nthree\nlast");
    char* line1 = next_line(cs.buffer);
    char* line2 = next_line(line1);
    char* line3 = next_line(line2);
    EXPECT_EQ(line1, cs.buffer + 4);
    EXPECT_EQ(line2, cs.buffer + 5);
    EXPECT_STREQ(line3, "last");
    EXPECT_EQ(next_line(line3), cs.buffer + cs.buffer_used + 1) << "past the last line";
    EXPECT_EQ(previous_line(line1), cs.buffer) << "line 1 steps back to the sentinel";
    EXPECT_EQ(previous_line(line2), line1) << "the empty line";
    EXPECT_EQ(previous_line(line3), line2) << "the line after the empty line";
}

// Writes that a drop of whole lines in front of the last line cannot serve. Each must
// keep every byte inside the text area, leave the text well formed, keep the end of
// what was written, and let output go on.
struct HardWrite {
    const char* name;
    friend void PrintTo(const HardWrite& c, std::ostream* out) { *out << c.name; }
    uint32_t buffer_size;
    std::string before;
    std::string write;
    std::string expected_tail;  // what the last line ends with afterwards
};

class HardWriteTest : public BufferTest, public ::testing::WithParamInterface<HardWrite> {};

TEST_P(HardWriteTest, StaysInsideAndGoesOn) {
    const HardWrite& c = GetParam();
    make_buffer(c.buffer_size);
    if (!c.before.empty()) write(c.before);
    write(c.write);
    ASSERT_TRUE(text_well_formed());
    std::string last = text_lines().back();
    ASSERT_GE(last.size(), c.expected_tail.size());
    EXPECT_EQ(last.substr(last.size() - c.expected_tail.size()), c.expected_tail);
    write("\nafter\n");
    ASSERT_TRUE(text_well_formed());
    std::vector<std::string> lines = text_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "after");
}

std::string numbered_lines(int count, int width) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        char number[16];
        snprintf(number, sizeof number, "%06d", i);
        text += std::string(number) + std::string(size_t(width - 6), '.') + "\n";
    }
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Buffer, HardWriteTest,
    ::testing::Values(
        // One write longer than the whole buffer.
        HardWrite{"longer_than_buffer", 1024, "", numbered_lines(40, 60) + "end", "end"},
        // As long as the text stored: the drop point lies in the last line.
        HardWrite{"as_long_as_text", 1024, numbered_lines(10, 60), std::string(700, 'y') + "!", "y!"},
        // Tabs store eight bytes each, far more than the 8-byte reserve.
        HardWrite{"tabs", 1024, "a\n", std::string(300, '\t') + "T", "T"},
        // One line of tabs longer than the buffer: its front is cut.
        HardWrite{"tab_line_longer_than_buffer", 1024, "", std::string(200, '\t'), "        "},
        // The sum of step 1 passes 65535 in 16 bits.
        HardWrite{"sum_past_65535", 65535, numbered_lines(1000, 64), std::string(1000, 'z') + "<", "z<"}),
    [](const ::testing::TestParamInfo<HardWrite>& info) { return std::string(info.param.name); });

TEST_F(BufferTest, LineCountStaysWithinSixteenBits) {
    make_buffer(65535);
    std::string newlines(60000, '\n');
    write(newlines);
    EXPECT_LE(cs.cursor_line, MAX_LINE_INDEX);
    EXPECT_TRUE(text_well_formed());
    write("x");
    EXPECT_EQ(text_lines().back(), "x");
}

// Random streams of text, tabs, newlines, Backspace, Esc and control bytes, in writes
// of random length, with line input starting and ending at random: every write leaves
// the text well formed and inside its block, and the lines step back and forth alike.
TEST_F(BufferTest, RandomWritesStayWellFormed) {
    const char alphabet[] = "abcdefghij \t\t\n\n\n\b\b\x1b\x07\r\x01\xe9\xff";
    for (uint32_t size : {1024u, 1500u, 8192u, 65535u}) {
        for (unsigned seed = 1; seed <= 12; ++seed) {
            make_buffer(size);
            std::mt19937 random(seed * 7919 + size);
            for (int write_index = 0; write_index < 300; ++write_index) {
                size_t length = random() % 4 == 0 ? random() % 3000 : random() % 40;
                std::string bytes;
                for (size_t i = 0; i < length; ++i) bytes += alphabet[random() % (sizeof alphabet - 1)];
                switch (random() % 8) {
                case 0: cs.input_start = cs.buffer_used; break;  // a line input begins
                case 1: cs.input_start = 0xFFFF; break;          // and ends
                default: break;
                }
                if (random() % 5 == 0) {  // the user scrolled somewhere
                    cs.top_line = static_cast<int16_t>(random() % (cs.cursor_line + 1));
                    cs.top_line_ptr = const_cast<char*>(line_pointer(cs.top_line));
                }
                write(bytes);
                ASSERT_TRUE(text_well_formed()) << "size " << size << " seed " << seed << " write " << write_index;
                if (cs.top_line == VIEW_UNKNOWN) {
                    int shown = cs.shown_top_line > 0 ? cs.shown_top_line : 0;
                    ASSERT_EQ(cs.top_line_ptr, line_pointer(shown)) << "seed " << seed << " write " << write_index;
                }
                int16_t line = static_cast<int16_t>(random() % (cs.cursor_line + 1));
                ASSERT_EQ(find_line(line), line_pointer(line)) << "line " << line << " seed " << seed;
            }
            std::vector<char*> starts{cs.buffer};
            for (int i = 0; i < cs.cursor_line; ++i) starts.push_back(next_line(starts.back()));
            for (int i = cs.cursor_line; i > 0; --i) ASSERT_EQ(previous_line(starts[i]), starts[i - 1]);
        }
    }
}

}  // namespace
