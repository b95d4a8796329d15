/*
 * Checks the translation between key names, key strokes and characters in each direction.
 * parse_key_name turns text such as Ctrl+Enter into a KeyStroke, key_for_char finds the stroke
 * that types a character, and typed_char gives the character that a stroke types. Tables of cases
 * run through a loop, with SCOPED_TRACE showing the row that failed. The last test joins two of
 * the functions, sending each character to a stroke and back.
 */
#include "system/keys.h"

#include <gtest/gtest.h>
#include <sstream>

namespace w16 {
namespace {

// One name and the stroke it must give. ch is the character the stroke types, or 0 when it types
// none, as for arrows, function keys and Alt combinations.
struct GoodKey {
    const char* name;
    uint16_t vk;
    bool shift, ctrl, alt;
    uint8_t ch;
};

// The case of a name has no effect: "Z" without Shift types a small z, and only Shift makes it a
// capital. Ctrl with a letter types its place in the alphabet, so Ctrl+Z is 26, and adding Shift
// changes nothing: CTRL+SHIFT+A is still 1. Ctrl+Enter types 10 where Enter alone types 13.
const GoodKey good_keys[] = {
    {"Enter", VK_RETURN, false, false, false, 13},
    {"enter", VK_RETURN, false, false, false, 13},
    {"Ctrl+Enter", VK_RETURN, false, true, false, 10},
    {"ESC", VK_ESCAPE, false, false, false, 27},
    {"Backspace", VK_BACK, false, false, false, 8},
    {"Tab", VK_TAB, false, false, false, 9},
    {"Shift+Tab", VK_TAB, true, false, false, 9},
    {"PageUp", VK_PRIOR, false, false, false, 0},
    {"pagedown", VK_NEXT, false, false, false, 0},
    {"Home", VK_HOME, false, false, false, 0},
    {"End", VK_END, false, false, false, 0},
    {"Left", VK_LEFT, false, false, false, 0},
    {"Up", VK_UP, false, false, false, 0},
    {"Right", VK_RIGHT, false, false, false, 0},
    {"Down", VK_DOWN, false, false, false, 0},
    {"Insert", VK_INSERT, false, false, false, 0},
    {"Delete", VK_DELETE, false, false, false, 0},
    {"Space", VK_SPACE, false, false, false, ' '},
    {"F1", VK_F1, false, false, false, 0},
    {"f12", VK_F12, false, false, false, 0},
    {"Alt+F4", VK_F4, false, false, true, 0},
    {"a", 'A', false, false, false, 'a'},
    {"Z", 'Z', false, false, false, 'z'},
    {"F", 'F', false, false, false, 'f'},
    {"Shift+a", 'A', true, false, false, 'A'},
    {"Ctrl+Z", 'Z', false, true, false, 26},
    {"ctrl+a", 'A', false, true, false, 1},
    {"CTRL+SHIFT+A", 'A', true, true, false, 1},
    {"Alt+O", 'O', false, false, true, 0},  // a system key: it types nothing
    {"5", '5', false, false, false, '5'},
    {"Shift+5", '5', true, false, false, '%'},
    {"Shift+0", '0', true, false, false, ')'},
    {"Ctrl+Alt+Delete", VK_DELETE, false, true, true, 0},
    // The names people bring from X and from keyboard labels.
    {"Escape", VK_ESCAPE, false, false, false, 27},
    {"Return", VK_RETURN, false, false, false, 13},
    {"BackSpace", VK_BACK, false, false, false, 8},
    {"Prior", VK_PRIOR, false, false, false, 0},
    {"Next", VK_NEXT, false, false, false, 0},
    {"Page_Up", VK_PRIOR, false, false, false, 0},
    {"PgDn", VK_NEXT, false, false, false, 0},
    {"Del", VK_DELETE, false, false, false, 0},
    {"Ins", VK_INSERT, false, false, false, 0},
    {"Begin", VK_CLEAR, false, false, false, 0},
    {"Control+C", 'C', false, true, false, 3},
    {"KP_Enter", VK_RETURN, false, false, false, 13},
    {"KP_0", VK_NUMPAD0, false, false, false, '0'},
    {"kp_9", VK_NUMPAD9, false, false, false, '9'},
    {"Ctrl+KP_5", VK_NUMPAD5, false, true, false, 0},
    {"KP_Add", VK_ADD, false, false, false, '+'},
    {"KP_Subtract", VK_SUBTRACT, false, false, false, '-'},
    {"KP_Multiply", VK_MULTIPLY, false, false, false, '*'},
    {"KP_Divide", VK_DIVIDE, false, false, false, '/'},
    {"KP_Decimal", VK_DECIMAL, false, false, false, '.'},
    {"KP_Home", VK_HOME, false, false, false, 0},
    {"KP_Page_Down", VK_NEXT, false, false, false, 0},
    {"KP_F4", VK_F4, false, false, false, 0},
    {"Alt+KP_F4", VK_F4, false, false, true, 0},
};

TEST(Keys, GoodKeyNames) {
    for (const GoodKey& g : good_keys) {
        SCOPED_TRACE(g.name);
        KeyStroke k;
        std::string error;
        // ASSERT ends the test at the first name that does not parse, since the fields of k would
        // mean nothing after that.
        ASSERT_TRUE(parse_key_name(g.name, k, error)) << error;
        EXPECT_EQ(k.vk, g.vk);
        EXPECT_EQ(k.shift, g.shift);
        EXPECT_EQ(k.ctrl, g.ctrl);
        EXPECT_EQ(k.alt, g.alt);
        EXPECT_EQ(k.ch, g.ch);
    }
}

// Function keys are 1 to 12 with no leading zero, so F0, F01 and F13 all fail, and the keypad has
// only F1 to F4. A key name in front of a plus sign is no modifier, which is why Enter+A is
// refused although Enter is a key. Repeated modifiers are found without regard to case.
TEST(Keys, BadKeyNames) {
    struct Bad {
        const char* name;
        // A piece that the message must contain, not the whole of it: the message for an unknown
        // name goes on to list the valid ones.
        const char* error;
    } bad_keys[] = {
        {"", "missing key name"},
        {"Foo", "unknown key name 'Foo'"},
        {"F13", "unknown key name 'F13'"},
        {"F0", "unknown key name 'F0'"},
        {"F01", "unknown key name 'F01'"},
        {"KP_F5", "unknown key name 'KP_F5'"},
        {"KP_", "unknown key name 'KP_'"},
        {"KP_10", "unknown key name 'KP_10'"},
        {"KP_Equal", "unknown key name 'KP_Equal'"},
        {"ab", "unknown key name 'ab'"},
        {"!", "unknown key name '!'"},
        {"Ctrl+", "missing key after '+' in 'Ctrl+'"},
        {"+A", "empty modifier in key name '+A'"},
        {"Meta+A", "unknown modifier 'Meta' in 'Meta+A' (Shift, Ctrl or Alt)"},
        {"Enter+A", "unknown modifier 'Enter'"},
        {"Ctrl+ctrl+A", "modifier 'ctrl' given twice in 'Ctrl+ctrl+A'"},
    };
    for (const Bad& b : bad_keys) {
        SCOPED_TRACE(b.name);
        // The stroke starts out filled with a key that no row names, so a parser that stored a
        // partial result before failing would be noticed.
        KeyStroke k{VK_F9, true, true, true, 99};
        std::string error;
        EXPECT_FALSE(parse_key_name(b.name, k, error));
        EXPECT_NE(error.find(b.error), std::string::npos) << error;
        EXPECT_EQ(k.vk, VK_F9);  // untouched
    }
}

// The list an unknown name shows holds every name that parses, with the others of its
// key beside it.
TEST(Keys, UnknownNameListsTheNames) {
    KeyStroke k;
    std::string error;
    ASSERT_FALSE(parse_key_name("Esacpe", k, error));
    const std::string list = key_name_list();
    EXPECT_EQ(error, "unknown key name 'Esacpe'; the names are " + list);
    // The list is part of an error message, which has to stay on one line.
    EXPECT_EQ(list.find('\n'), std::string::npos);
    for (const char* part : {"Enter (Return, KP_Enter)", "Esc (Escape)", "PageUp (Prior, Page_Up, PgUp",
                             "F1..F12 (KP_F1..KP_F4)", "KP_0..KP_9", "A..Z", "0..9"})
        EXPECT_NE(list.find(part), std::string::npos) << part << " in " << list;
    // Every single name in the list parses.
    std::string names = list.substr(0, list.find(", F1..F12"));
    // Turns "Enter (Return, KP_Enter)" into the words Enter, Return and KP_Enter. The ranges were
    // cut off above because F1..F12 or A..Z is not a name that parses.
    for (char& c : names)
        if (c == '(' || c == ')' || c == ',') c = ' ';
    std::istringstream words(names);
    int count = 0;
    for (std::string name; words >> name; ++count) EXPECT_TRUE(parse_key_name(name, k, error)) << error;
    // Guards the loop itself: if the cut or the split left hardly any words, every check in it
    // would pass without testing much.
    EXPECT_GT(count, 40);
}

// Control characters that have a key of their own use it without Ctrl: 8 is Backspace, 9 Tab, 13
// Enter and 27 Esc. Others need Ctrl, so 1 is Ctrl+A, 26 is Ctrl+Z and 127 is Ctrl+Backspace.
TEST(Keys, CharactersTypedOnAUsKeyboard) {
    struct Typed {
        uint8_t ch;
        uint16_t vk;
        bool shift, ctrl;
        // What the stroke types, which differs from ch in one row only: a line feed is entered
        // with Enter, and Enter types 13.
        uint8_t types;
    } cases[] = {
        {'a', 'A', false, false, 'a'},
        {'A', 'A', true, false, 'A'},
        {'1', '1', false, false, '1'},
        {'!', '1', true, false, '!'},
        {'@', '2', true, false, '@'},
        {' ', VK_SPACE, false, false, ' '},
        {'\n', VK_RETURN, false, false, 13},
        {'\r', VK_RETURN, false, false, 13},
        {'\t', VK_TAB, false, false, 9},
        {'\b', VK_BACK, false, false, 8},
        {27, VK_ESCAPE, false, false, 27},
        {';', vk_oem_semicolon, false, false, ';'},
        {':', vk_oem_semicolon, true, false, ':'},
        {'"', vk_oem_quote, true, false, '"'},
        {'~', vk_oem_backquote, true, false, '~'},
        {'|', vk_oem_backslash, true, false, '|'},
        {'\\', vk_oem_backslash, false, false, '\\'},
        {'_', vk_oem_minus, true, false, '_'},
        {1, 'A', false, true, 1},
        {26, 'Z', false, true, 26},
        {127, VK_BACK, false, true, 127},
    };
    for (const Typed& t : cases) {
        // Without the cast the trace would print the byte as a character, which is unreadable for
        // control codes.
        SCOPED_TRACE(int(t.ch));
        KeyStroke k;
        ASSERT_TRUE(key_for_char(t.ch, k));
        EXPECT_EQ(k.vk, t.vk);
        EXPECT_EQ(k.shift, t.shift);
        EXPECT_EQ(k.ctrl, t.ctrl);
        EXPECT_FALSE(k.alt);
        EXPECT_EQ(k.ch, t.types);
    }
}

TEST(Keys, HighCharactersComeWithoutAKey) {
    // From 0x80 up the call succeeds but leaves vk at 0, so a caller cannot take true to mean that
    // there is a key to press. The character itself still arrives in ch.
    for (int ch : {0x80, 0xA0, 0xE9, 0xFF}) {
        KeyStroke k;
        ASSERT_TRUE(key_for_char(uint8_t(ch), k));
        EXPECT_EQ(k.vk, 0);
        EXPECT_EQ(k.ch, ch);
        EXPECT_FALSE(k.shift || k.ctrl || k.alt);
    }
}

TEST(Keys, UntypableCharacters) {
    // These return false, unlike the high characters above, which return true without a key.
    for (int ch : {0, 30, 31}) {
        KeyStroke k;
        EXPECT_FALSE(key_for_char(uint8_t(ch), k)) << ch;
    }
}

TEST(Keys, EveryPrintableCharacterRoundTrips) {
    // The stroke chosen for a character must type that character again.
    for (int ch = 1; ch < 128; ++ch) {
        KeyStroke k;
        // Only 32 to 126 must have a stroke. A control character may lack one, but if it has one
        // it must pass the checks below as well.
        bool printable = ch >= 32 && ch < 127;
        if (!key_for_char(uint8_t(ch), k)) {
            EXPECT_FALSE(printable) << ch;
            continue;
        }
        if (ch == '\n') continue;  // typed as Enter, which gives 13
        // Works out the character again from the key and the modifiers. Checking k.ch alone would
        // pass even with a wrong key, as long as ch had been copied into it.
        EXPECT_EQ(typed_char(k.vk, k.shift, k.ctrl, k.alt), ch) << ch;
        EXPECT_EQ(k.ch, ch);
    }
}

}  // namespace
}  // namespace w16
