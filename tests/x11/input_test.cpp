// X keyboard and mouse events as the session's input, typed by xdotool through XTEST,
// as a user at the keyboard would.
#include <chrono>
#include <thread>

#include <X11/keysym.h>

#include <w16/windows.h>

#include "screen/x11/keys.h"
#include "x11/backend_fixture.h"

namespace w16 {
namespace {

using InputTest = testing::BackendTest;

// Lets the tests set aside the Shift, Control and Alt events that xdotool produces around the key
// under test.
bool is_modifier(uint16_t vk) { return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU; }

// Turns the received events into one line of text for SCOPED_TRACE, so a failed expectation shows
// the whole sequence and not just the value that differed.
std::string describe(const std::vector<InputEvent>& events) {
    std::string out;
    for (const InputEvent& e : events) {
        char line[96];
        // snprintf cuts an entry that would not fit in the buffer. The character is printed as a
        // number because many of them, such as 8 or 27, are control codes.
        std::snprintf(line, sizeof line, "[kind %d %s vk %#x ch %#x s%d c%d a%d b%d (%d,%d)] ",
                      int(e.kind), e.down ? "down" : "up", e.vk, e.ch, e.shift, e.ctrl, e.alt,
                      e.button, e.x, e.y);
        out += line;
    }
    return out;
}

// One key combination and what its press must report. The release is not described here, since the
// test expects the same virtual key with no character for every row.
struct KeyCase {
    const char* keys;  // xdotool's key names
    uint16_t vk;
    // The character sent with the press, 0 when the key types none. Control with a letter gives
    // the control code: ctrl+z is 'Z' - 64 = 90 - 64 = 26, and ctrl+bracketleft is 91 - 64 = 27.
    uint8_t ch;
    // The modifier state at the press of the key itself, after the modifiers have gone down.
    bool shift, ctrl, alt;
};

// clang-format off
const KeyCase kKeys[] = {
    {"Return",        VK_RETURN, 13,  false, false, false},
    {"BackSpace",     VK_BACK,   8,   false, false, false},
    {"Tab",           VK_TAB,    9,   false, false, false},
    {"shift+Tab",     VK_TAB,    9,   true,  false, false},
    {"Escape",        VK_ESCAPE, 27,  false, false, false},
    {"space",         VK_SPACE,  ' ', false, false, false},
    {"a",             'A',       'a', false, false, false},
    {"shift+a",       'A',       'A', true,  false, false},
    {"7",             '7',       '7', false, false, false},
    {"shift+1",       '1',       '!', true,  false, false},
    {"ctrl+z",        'Z',       26,  false, true,  false},
    {"ctrl+a",        'A',       1,   false, true,  false},
    {"ctrl+shift+c",  'C',       3,   true,  true,  false},
    {"ctrl+bracketleft", x11::kVkOemLeftBracket, 27, false, true, false},
    {"ctrl+Return",   VK_RETURN, 10,  false, true,  false},
    {"ctrl+5",        '5',       0,   false, true,  false},
    {"alt+o",         'O',       'o', false, false, true},
    {"alt+F4",        VK_F4,     0,   false, false, true},
    {"F1",            VK_F1,     0,   false, false, false},
    {"F5",            VK_F5,     0,   false, false, false},
    {"F12",           VK_F12,    0,   false, false, false},
    {"Prior",         VK_PRIOR,  0,   false, false, false},
    {"Next",          VK_NEXT,   0,   false, false, false},
    {"Home",          VK_HOME,   0,   false, false, false},
    {"End",           VK_END,    0,   false, false, false},
    {"Left",          VK_LEFT,   0,   false, false, false},
    {"Up",            VK_UP,     0,   false, false, false},
    {"Right",         VK_RIGHT,  0,   false, false, false},
    {"Down",          VK_DOWN,   0,   false, false, false},
    {"Insert",        VK_INSERT, 0,   false, false, false},
    {"Delete",        VK_DELETE, 0,   false, false, false},
    {"KP_Enter",      VK_RETURN, 13,  false, false, false},
    {"KP_Add",        VK_ADD,    '+', false, false, false},
    {"KP_Subtract",   VK_SUBTRACT, '-', false, false, false},
    {"KP_Multiply",   VK_MULTIPLY, '*', false, false, false},
    {"KP_Divide",     VK_DIVIDE, '/', false, false, false},
    {"KP_Home",       VK_HOME,   0,   false, false, false},
    {"KP_Up",         VK_UP,     0,   false, false, false},
    {"KP_Begin",      VK_CLEAR,  0,   false, false, false},
    {"semicolon",     x11::kVkOemSemicolon, ';', false, false, false},
    {"equal",         x11::kVkOemPlus, '=', false, false, false},
    {"comma",         x11::kVkOemComma, ',', false, false, false},
    {"minus",         x11::kVkOemMinus, '-', false, false, false},
    {"period",        x11::kVkOemPeriod, '.', false, false, false},
    {"slash",         x11::kVkOemSlash, '/', false, false, false},
    {"grave",         x11::kVkOemGrave, '`', false, false, false},
    {"bracketleft",   x11::kVkOemLeftBracket, '[', false, false, false},
    {"backslash",     x11::kVkOemBackslash, '\\', false, false, false},
    {"bracketright",  x11::kVkOemRightBracket, ']', false, false, false},
    {"apostrophe",    x11::kVkOemQuote, '\'', false, false, false},
    {"shift+apostrophe", x11::kVkOemQuote, '"', true, false, false},
};
// clang-format on

class KeyTest : public InputTest, public ::testing::WithParamInterface<KeyCase> {};

// Test names may hold only letters, digits and underscores, and must differ within the suite, so
// each other character becomes an underscore: "shift+Tab" gives shift_Tab. A new row must not
// collapse to the name of an existing one.
std::string key_name(const ::testing::TestParamInfo<KeyCase>& info) {
    std::string name;
    // The cast matters because isalnum is undefined for a negative char other than EOF.
    for (const char* p = info.param.keys; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
}

// Sends one combination through the real server and checks the press in full, then the release.
// Any event that is not a key event fails the test.
TEST_P(KeyTest, GivesVirtualKeyCharacterAndModifiers) {
    const KeyCase& c = GetParam();
    // Key events go to the focused window, so the focus must have arrived before typing starts;
    // the drain then discards what came in up to that point.
    xdotool({"windowfocus", "--sync", window_id()});
    drain();
    xdotool({"key", c.keys});
    std::vector<InputEvent> events = drain();
    SCOPED_TRACE(describe(events));
    // The modifiers come and go around the key; the key itself goes down once and up once.
    std::vector<InputEvent> key;
    for (const InputEvent& e : events) {
        ASSERT_EQ(e.kind, InputEvent::Kind::key);
        // Modifier events are skipped unless the row's own key is a modifier, so a row for Shift
        // itself could be added without changing this filter.
        if (!is_modifier(e.vk) || is_modifier(c.vk)) key.push_back(e);
    }
    // Must stop the test on failure, because key[0] and key[1] are read below.
    ASSERT_EQ(key.size(), 2u);
    EXPECT_TRUE(key[0].down);
    EXPECT_EQ(key[0].vk, c.vk);
    EXPECT_EQ(key[0].ch, c.ch);
    EXPECT_EQ(key[0].shift, c.shift);
    EXPECT_EQ(key[0].ctrl, c.ctrl);
    EXPECT_EQ(key[0].alt, c.alt);
    // xdotool lets go of the modifiers first, so the release carries none of them.
    EXPECT_FALSE(key[1].down);
    EXPECT_EQ(key[1].vk, c.vk);
    EXPECT_EQ(key[1].ch, 0);
}

// Each row of kKeys becomes a test of its own, named by key_name, so one failing key does not hide
// the others.
INSTANTIATE_TEST_SUITE_P(Keys, KeyTest, ::testing::ValuesIn(kKeys), key_name);

// The modifier keys report themselves, with their own state already changed.
TEST_F(InputTest, ModifierKeysCarryTheirNewState) {
    xdotool({"windowfocus", "--sync", window_id()});
    drain();
    // The three keys are tapped one after another, not held together, which gives six events: a
    // press and a release for each.
    xdotool({"key", "Shift_L", "Control_L", "Alt_L"});
    std::vector<InputEvent> events = drain();
    SCOPED_TRACE(describe(events));
    ASSERT_EQ(events.size(), 6u);
    const uint16_t vks[] = {VK_SHIFT, VK_CONTROL, VK_MENU};
    // Events come in pairs: Control, at i = 1, has its press at index 2 and its release at index
    // 3.
    for (int i = 0; i < 3; ++i) {
        const InputEvent& down = events[size_t(2 * i)];
        const InputEvent& up = events[size_t(2 * i + 1)];
        EXPECT_EQ(down.vk, vks[i]);
        EXPECT_TRUE(down.down);
        EXPECT_EQ(up.vk, vks[i]);
        EXPECT_FALSE(up.down);
        // Exactly one flag is set in each press, that of the key just pressed; a flag left over
        // from the previous key would fail here.
        EXPECT_EQ(down.shift, i == 0);
        EXPECT_EQ(down.ctrl, i == 1);
        EXPECT_EQ(down.alt, i == 2);
        EXPECT_FALSE(up.shift || up.ctrl || up.alt);
        EXPECT_EQ(down.ch, 0);
    }
}

// With Num Lock on, the keypad types digits; off, it is the navigation keys (above).
TEST_F(InputTest, KeypadFollowsNumLock) {
    xdotool({"windowfocus", "--sync", window_id()});
    // Turned on before the drain, so these events are discarded and only the later toggle reaches
    // the list.
    xdotool({"key", "Num_Lock"});
    drain();
    xdotool({"key", "KP_5", "KP_0", "KP_Decimal"});
    // Turns the lock off again, since it is state of the server and not of one key press. This
    // must come after the keypad keys, or they would act as navigation keys.
    xdotool({"key", "Num_Lock"});
    std::vector<InputEvent> events = drain();
    SCOPED_TRACE(describe(events));
    std::vector<InputEvent> downs;
    // Keeps presses of the keypad keys alone; the second Num_Lock tap is also in the list and has
    // to be left out before counting.
    for (const InputEvent& e : events)
        if (e.down && e.vk != VK_NUMLOCK && !is_modifier(e.vk)) downs.push_back(e);
    ASSERT_EQ(downs.size(), 3u);
    EXPECT_EQ(downs[0].vk, VK_NUMPAD5);
    EXPECT_EQ(downs[0].ch, '5');
    EXPECT_EQ(downs[1].vk, VK_NUMPAD0);
    EXPECT_EQ(downs[1].ch, '0');
    EXPECT_EQ(downs[2].vk, VK_DECIMAL);
    EXPECT_EQ(downs[2].ch, '.');
}

// Keys of a national layout, put on spare key codes while the backend runs: it must
// take in the new keyboard map, and type their characters in Windows Latin 1.
TEST_F(InputTest, CharactersBeyondAsciiInWindowsLatin1) {
    // The first keysym is the plain character and the second the shifted one, so this single key
    // supplies both 0xE9 and 0xC9. A result of 0 stops the test, as there would be no key to type.
    ASSERT_NE(probe_->map_spare_key(XK_eacute, XK_Eacute), 0);
    ASSERT_NE(probe_->map_spare_key(XK_EuroSign, XK_EuroSign), 0);
    xdotool({"windowfocus", "--sync", window_id()});
    drain();
    xdotool({"key", "eacute", "shift+eacute", "EuroSign"});
    std::vector<InputEvent> events = drain();
    SCOPED_TRACE(describe(events));
    // Collects characters only. The press of Shift has ch 0 and drops out, so the comparison
    // covers both the values and their order.
    std::vector<uint8_t> typed;
    for (const InputEvent& e : events)
        if (e.kind == InputEvent::Kind::key && e.down && e.ch) typed.push_back(e.ch);
    EXPECT_EQ(typed, (std::vector<uint8_t>{0xE9, 0xC9, 0x80}));
}

// A held key repeats as presses only: down, down, ..., up.
TEST_F(InputTest, AutoRepeatGivesRepeatedDowns) {
    xdotool({"windowfocus", "--sync", window_id()});
    drain();
    // Holding the key for a second leaves time for the server's auto-repeat to start. One xdotool
    // run does it all, so no drain falls between press and release.
    xdotool({"keydown", "x", "sleep", "1", "keyup", "x"});
    std::vector<InputEvent> events = drain();
    SCOPED_TRACE(describe(events));
    ASSERT_GE(events.size(), 2u);
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].vk, 'X');
        // True for all but the last event: with five events, the first four must be presses and
        // the fifth the release. A release between repeats would fail.
        EXPECT_EQ(events[i].down, i + 1 < events.size());
    }
    // Two events are a plain press and release, which shows nothing about repeating. The skip
    // comes after the loop so that even those two are checked.
    if (events.size() == 2) GTEST_SKIP() << "the server did not repeat the held key";
}

// The physical releases happen after the focus has gone elsewhere, so the expected ups have to be
// produced by the backend when it loses the focus. Without them the session would go on believing
// that Shift and K are held.
TEST_F(InputTest, KeysHeldWhenTheFocusLeavesComeUp) {
    xdotool({"windowfocus", "--sync", window_id()});
    drain();
    xdotool({"keydown", "shift", "keydown", "k"});
    // Has to come between the presses and the releases: the keys must still be down when the focus
    // leaves.
    probe_->focus_own_window();
    // Lets go of the keys on the server too, so that they do not stay held or keep repeating.
    // These releases must not add a second pair of ups to the result.
    xdotool({"keyup", "k", "keyup", "shift"});
    std::vector<InputEvent> events = drain();
    SCOPED_TRACE(describe(events));
    std::vector<std::pair<uint16_t, bool>> got;
    // Drops an event equal to the one before it, so the number of auto-repeats does not affect the
    // result: K down, K down, K up becomes K down, K up.
    for (const InputEvent& e : events)
        if (got.empty() || got.back() != std::pair{e.vk, e.down}) got.push_back({e.vk, e.down});
    // Down in the order pressed (repeats merged), up in virtual-key order.
    const std::vector<std::pair<uint16_t, bool>> want = {
        {VK_SHIFT, true}, {'K', true}, {VK_SHIFT, false}, {'K', false}};
    // Virtual-key order puts VK_SHIFT, 0x10, before 'K', 0x4B, although xdotool releases K first.
    EXPECT_EQ(got, want);
}

TEST_F(InputTest, KeysWindowsHasNoNameForAreDropped) {
    // The focus matters even though no event is expected: with the keys going to another window,
    // the list would be empty without proving anything.
    xdotool({"windowfocus", "--sync", window_id()});
    drain();
    xdotool({"key", "Super_L", "Hyper_R", "XF86AudioMute"});
    std::vector<InputEvent> events = drain();
    SCOPED_TRACE(describe(events));
    // The whole list is checked, unfiltered, so neither a press nor a release may get through for
    // these keys.
    EXPECT_TRUE(events.empty());
}

// Positions are given to xdotool in window pixels and expected in framebuffer pixels, half as
// large and rounded down: 101 becomes 50, 51 becomes 25, 399 becomes 199 and 299 becomes 149. Odd
// positions are used so that the rounding is tested as well.
TEST_F(InputTest, MouseEventsAreInScreenPixels) {
    // The pointer is placed first and its move drained, so the list begins with the first click.
    xdotool({"mousemove", "--window", window_id(), "101", "51"});
    drain();
    // X numbers the middle button 2 and the right button 3, and reports wheel notches as buttons 4
    // and 5.
    xdotool({"click", "1", "click", "3", "click", "2", "click", "4", "click", "5"});
    xdotool({"keydown", "shift", "click", "1", "keyup", "shift"});
    // Both moves are sent before anything is drained, so they can be merged into one event.
    xdotool({"mousemove", "--window", window_id(), "10", "20", "mousemove", "--window",
             window_id(), "399", "299"});
    std::vector<InputEvent> events = drain();
    SCOPED_TRACE(describe(events));
    std::vector<InputEvent> mouse;
    for (const InputEvent& e : events)
        if (e.kind != InputEvent::Kind::key) mouse.push_back(e);
    // Three clicks, a notch of the wheel up and one down, a shifted click, then the
    // moves, merged.
    ASSERT_EQ(mouse.size(), 11u);
    // The right button is expected as 2 and the middle as 3, the reverse of X's numbers. The 0
    // holds the place of the wheel, whose two events take up one pair of indices.
    const int buttons[] = {1, 2, 3, 0, 1};
    // Pair i sits at indices 2i and 2i + 1, press then release. The loop skips i = 3, the wheel at
    // 6 and 7, so the shifted click is found at 8 and 9 and the merged move at 10.
    for (int i = 0; i < 5; ++i) {
        if (i == 3) continue;
        for (int k = 0; k < 2; ++k) {
            const InputEvent& e = mouse[size_t(2 * i + k)];
            EXPECT_EQ(e.kind, InputEvent::Kind::mouse_button);
            EXPECT_EQ(e.button, buttons[i]);
            EXPECT_EQ(e.down, k == 0);
            EXPECT_EQ(e.x, 50);
            EXPECT_EQ(e.y, 25);
            // The state must return to unshifted as well as be set: the three earlier clicks carry
            // no Shift.
            EXPECT_EQ(e.shift, i == 4);
        }
    }
    for (int k = 0; k < 2; ++k) {
        const InputEvent& e = mouse[size_t(6 + k)];
        EXPECT_EQ(e.kind, InputEvent::Kind::wheel);
        // Wheel up is -1 and wheel down is 1. A notch is one event, although X sends a press and a
        // release for it.
        EXPECT_EQ(e.notches, k == 0 ? -1 : 1);
        EXPECT_EQ(e.x, 50);
        EXPECT_EQ(e.y, 25);
    }
    // Merging keeps the last position: the earlier move to window pixel (10, 20), which would be
    // (5, 10), leaves no event of its own.
    EXPECT_EQ(mouse[10].kind, InputEvent::Kind::mouse_move);
    EXPECT_EQ(mouse[10].x, 199);
    EXPECT_EQ(mouse[10].y, 149);
}

}  // namespace
}  // namespace w16
