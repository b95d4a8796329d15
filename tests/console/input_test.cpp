// Keyboard input: the ring, the three reading functions and their echo.
#include <memory>

#include "console_fixture.h"

namespace {

// Keys go in as posted WM_CHAR messages and wait in the fake queue until a library call dispatches
// them into the ring. A test that needs a key in the ring at once calls WNDPROC itself.
class InputTest : public ConsoleTest {
protected:
    void type(const std::string& keys) {
        // The cast through uint8_t keeps codes from 128 up positive: where char is signed, 0xE9
        // would otherwise widen to a WPARAM with its high bits set.
        for (char key : keys) fake_post(CONSOLE_WINDOW, WM_CHAR, static_cast<uint8_t>(key), 0);
    }
    // Types a key at every other look at the empty queue, so that each dispatch
    // ends and the ring never fills, as with a user typing slower than the program.
    void type_slowly(const std::string& keys) {
        pending = keys;
        // The hook runs when the queue is found empty. The first look turns skip to true and posts
        // nothing, the second posts one key, and so on until pending runs out.
        fake.on_idle = [this] {
            skip = !skip;
            if (pending.empty() || skip) return;
            type(pending.substr(0, 1));
            pending.erase(0, 1);
        };
    }
    std::string pending;
    bool skip = false;
};

TEST_F(InputTest, NothingBeforeInit) {
    cs.input_start = 5;
    char line[VEXLO_GETS_SIZE];
    EXPECT_EQ(vexlo_getch(), 0);
    EXPECT_EQ(vexlo_getchar(), 0);
    EXPECT_EQ(vexlo_gets(line), nullptr);
    EXPECT_EQ(vexlo_typeahead_empty(), 0);
    EXPECT_EQ(cs.input_start, 5);
    EXPECT_EQ(fake.calls.size(), 0u);
}

TEST_F(InputTest, RingHolds255KeysThenBeeps) {
    start();
    // WNDPROC is called directly and nothing reads in between. The ring's block is 256 bytes but
    // holds 255 keys, so the last 45 of the 300 beep. The added 0x100 shows that just the low byte
    // is stored.
    for (int i = 0; i < 300; ++i) {
        // Codes 30 to 229 in the low byte: none that vexlo_getch translates.
        EXPECT_EQ(WNDPROC(CONSOLE_WINDOW, WM_CHAR, static_cast<WPARAM>(0x100 + 30 + i % 200), 0), 0);
    }
    EXPECT_EQ(fake_count("MessageBeep"), 300u - 255u);
    EXPECT_EQ(fake_count("DefWindowProc"), 0u);
    for (int i = 0; i < 255; ++i) ASSERT_EQ(vexlo_getch(), 30 + i % 200) << "key " << i;
    EXPECT_EQ(vexlo_typeahead_empty(), 1);
}

TEST_F(InputTest, RingWrapsAround) {
    start();
    // Each round stays below the 255 keys the ring holds, but the 600 keys together pass the end
    // of its 256 bytes twice.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 200; ++i) WNDPROC(CONSOLE_WINDOW, WM_CHAR, 'a' + i % 26, 0);
        for (int i = 0; i < 200; ++i) ASSERT_EQ(vexlo_getch(), 'a' + i % 26);
    }
    EXPECT_EQ(fake_count("MessageBeep"), 0u);
}

TEST_F(InputTest, GetchTranslatesEnterAndCtrlZ) {
    start();
    struct Case {
        uint8_t key;
        int16_t read;
    };
    // Ctrl+Z (26) reads as -1 while code 255 reads as 255, so the int16_t result keeps the two
    // apart.
    for (Case c : {Case{13, 10}, Case{26, -1}, Case{'a', 'a'}, Case{0, 0}, Case{10, 10},
                   Case{128, 128}, Case{233, 233}, Case{255, 255}}) {
        type(std::string(1, char(c.key)));
        EXPECT_EQ(vexlo_getch(), c.read) << "key " << int(c.key);
    }
    EXPECT_EQ(cs.buffer_used, 0) << "no echo";
}

TEST_F(InputTest, GetcharEchoes) {
    start();
    type("a\r");
    EXPECT_EQ(vexlo_getchar(), 'a');
    EXPECT_EQ(vexlo_getchar(), 0) << "Enter reads as 0";
    EXPECT_EQ(text_lines(), (std::vector<std::string>{"a", ""}));
    type("\x1a");
    EXPECT_EQ(vexlo_getchar(), -1);
    EXPECT_EQ(text_lines(), (std::vector<std::string>{"a", ""})) << "Ctrl+Z shows nothing";
    EXPECT_TRUE(text_well_formed());
}

TEST_F(InputTest, TypeaheadEmpty) {
    start();
    EXPECT_EQ(vexlo_typeahead_empty(), 1);
    WNDPROC(CONSOLE_WINDOW, WM_CHAR, 'k', 0);
    EXPECT_EQ(vexlo_typeahead_empty(), 0);
}

struct LineCase {
    const char* name;
    friend void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }
    std::string keys;
    bool read;               // vexlo_gets returned the array
    std::string stored;      // the array up to its terminator, when read
    std::vector<std::string> console;  // the console's lines afterwards
};

class GetsTest : public InputTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(GetsTest, EditsAndEnds) {
    const LineCase& c = GetParam();
    start();
    // The prompt stands before the input, so Backspace and Esc must leave it: each expected
    // console still begins with it.
    print("> ");
    type(c.keys);
    char line[VEXLO_GETS_SIZE];
    char* result = vexlo_gets(line);
    EXPECT_EQ(result != nullptr, c.read);
    if (c.read) {
        EXPECT_EQ(result, line);
        EXPECT_EQ(std::string(line), c.stored);
    }
    EXPECT_EQ(text_lines(), c.console);
    EXPECT_EQ(cs.input_start, 0xFFFF);
    EXPECT_TRUE(text_well_formed());
}

// A console line holds 127 characters, so after the prompt's 2 there is room for 125 of the 130
// typed and 5 wrap. code_0 passes its length because the literal would otherwise end at the zero
// byte. The character after \x1b must not be a hex digit, or it would join the escape.
INSTANTIATE_TEST_SUITE_P(
    Input, GetsTest,
    ::testing::Values(
        LineCase{"enter", "abc\r", true, "abc", {"> abc", ""}},
        LineCase{"ctrl_j", "ab\n", true, "ab", {"> ab", ""}},
        LineCase{"backspace_first", "\bab\r", true, "ab", {"> ab", ""}},
        LineCase{"backspace", "abc\b\bd\r", true, "ad", {"> ad", ""}},
        LineCase{"esc_then_keys", "wrong\x1bok\r", true, "ok", {"> ok", ""}},
        LineCase{"ctrl_z", "ab\x1a", false, "", {"> ab"}},
        LineCase{"code_0", std::string("ab\0cd", 5), true, "ab", {"> ab"}},
        LineCase{"high_codes", "\xe9\xff\r", true, "\xe9\xff", {"> \xe9\xff", ""}},
        // One stored byte for the tab, five spaces shown: Backspace forgets the tab
        // but takes back only one of the spaces.
        LineCase{"tab", "a\t\b\r", true, "a", {"> a    ", ""}},
        LineCase{"long_line_wraps", std::string(130, 'q') + "\r", true, std::string(130, 'q'),
                 {"> " + std::string(125, 'q'), std::string(5, 'q'), ""}},
        LineCase{"esc_across_a_wrap", std::string(130, 'q') + "\x1bz\r", true, "z", {"> z", ""}}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// Four bytes hold three characters and the terminator: a, b and c are stored, d, e and f beep, two
// Backspaces take back c and b, and x and y fill the freed places.
TEST_F(InputTest, GetsStopsStoringAtTheArraysEnd) {
    start();
    type("abcdef\b\bxy\r");
    auto line = std::make_unique<char[]>(4);  // the sanitizer sees a byte past it
    EXPECT_EQ(vexlo_gets_n(line.get(), 4), line.get());
    EXPECT_STREQ(line.get(), "axy");
    EXPECT_EQ(fake_count("MessageBeep"), 3u) << "d, e and f";
    EXPECT_EQ(text_lines(), (std::vector<std::string>{"axy", ""})) << "no echo for dropped keys";
}

TEST_F(InputTest, GetsHoldsItsDocumentedBound) {
    start();
    // Posted at once, 301 keys would overfill the ring and add its own beeps; typed slowly, each
    // beep counted is a key the full line refused.
    type_slowly(std::string(300, 'm') + "\r");
    auto line = std::make_unique<char[]>(VEXLO_GETS_SIZE);
    EXPECT_EQ(vexlo_gets(line.get()), line.get());
    EXPECT_EQ(std::string(line.get()), std::string(VEXLO_GETS_SIZE - 1, 'm'));
    EXPECT_EQ(fake_count("MessageBeep"), 300u - (VEXLO_GETS_SIZE - 1));
}

// Size 0 has no place even for a terminator, so the call fails and the byte keeps its marker. Size
// 1 succeeds with an empty line, and both z keys are dropped.
TEST_F(InputTest, GetsWithNoRoom) {
    start();
    char byte = 'u';
    EXPECT_EQ(vexlo_gets_n(&byte, 0), nullptr);
    EXPECT_EQ(byte, 'u');
    type("zz\r");
    EXPECT_EQ(vexlo_gets_n(&byte, 1), &byte) << "room for the terminator only";
    EXPECT_EQ(byte, 0);
}

TEST_F(InputTest, CloseDuringTheWaitEndsTheInput) {
    start();
    // The close comes from inside the wait, once the queue is empty. The readers must notice it
    // there: vexlo_gets returns null although a and b were already typed.
    fake.on_idle = [] { vexlo_close(); };
    EXPECT_EQ(vexlo_getch(), -1);
    EXPECT_EQ(cs.initialised, 0);
    TearDown();
    SetUp();
    start();
    type("ab");
    fake.on_idle = [] { vexlo_close(); };
    char line[VEXLO_GETS_SIZE];
    EXPECT_EQ(vexlo_gets(line), nullptr);
    EXPECT_EQ(vexlo_getchar(), 0) << "the library has stopped";
}

TEST_F(InputTest, KeysTypedBeforeAReadStay) {
    start();
    type("xy");
    // The yield moves both keys from the message queue into the ring; the clear then empties the
    // text and must leave the ring alone.
    vexlo_yield();
    vexlo_clear();
    EXPECT_EQ(vexlo_getch(), 'x');
    EXPECT_EQ(vexlo_getch(), 'y');
}

}  // namespace
