/*
 * Translates between key names, strokes and the characters they type, using constant tables and no
 * state kept between calls. typed_char decides what a stroke types: parse_key_name calls it to
 * fill in ch, and key_for_char mostly works backwards by trying keys until typed_char gives the
 * wanted character, so a change there shows in both directions. A name is split at its plus signs,
 * its front parts are matched as modifiers and its last part goes to key_vk. The table key_vk
 * searches is also the source of key_name_list, which parse_key_name puts into its error for an
 * unknown key.
 */
#include "system/keys.h"

#include <strings.h>

#include <array>
#include <vector>

namespace w16 {

namespace {

struct Punctuation {
    uint16_t vk;
    char plain;
    char shifted;
};

// Read in both directions: typed_char looks a key up by vk, and key_for_char takes the vk values
// as keys to try, so a new row counts for both.
constexpr std::array<Punctuation, 11> punctuation{{
    {vk_oem_semicolon, ';', ':'},
    {vk_oem_plus, '=', '+'},
    {vk_oem_comma, ',', '<'},
    {vk_oem_minus, '-', '_'},
    {vk_oem_period, '.', '>'},
    {vk_oem_slash, '/', '?'},
    {vk_oem_backquote, '`', '~'},
    {vk_oem_lbracket, '[', '{'},
    {vk_oem_backslash, '\\', '|'},
    {vk_oem_rbracket, ']', '}'},
    {vk_oem_quote, '\'', '"'},
}};

// Indexed by the digit, so it must start with the character of Shift+0: Shift+2 takes index 2,
// '@'.
constexpr const char* shifted_digits = ")!@#$%^&*(";

struct NamedKey {
    const char* name;
    uint16_t vk;
};

// The first name of a key is its own; the names after it with the same key are the
// ones people bring from X (keysyms, the keypad's included) and from keyboard labels.
// The keypad is taken with Num Lock on, as the X backend reads it: its digits type.
constexpr NamedKey named_keys[] = {
    {"Enter", VK_RETURN},     {"Return", VK_RETURN},    {"KP_Enter", VK_RETURN},
    {"Esc", VK_ESCAPE},       {"Escape", VK_ESCAPE},
    {"Backspace", VK_BACK},
    {"Tab", VK_TAB},          {"KP_Tab", VK_TAB},
    {"Space", VK_SPACE},      {"KP_Space", VK_SPACE},
    {"PageUp", VK_PRIOR},     {"Prior", VK_PRIOR},      {"Page_Up", VK_PRIOR},
    {"PgUp", VK_PRIOR},       {"KP_Prior", VK_PRIOR},   {"KP_Page_Up", VK_PRIOR},
    {"PageDown", VK_NEXT},    {"Next", VK_NEXT},        {"Page_Down", VK_NEXT},
    {"PgDn", VK_NEXT},        {"KP_Next", VK_NEXT},     {"KP_Page_Down", VK_NEXT},
    {"Home", VK_HOME},        {"KP_Home", VK_HOME},
    {"End", VK_END},          {"KP_End", VK_END},
    {"Left", VK_LEFT},        {"KP_Left", VK_LEFT},
    {"Up", VK_UP},            {"KP_Up", VK_UP},
    {"Right", VK_RIGHT},      {"KP_Right", VK_RIGHT},
    {"Down", VK_DOWN},        {"KP_Down", VK_DOWN},
    {"Insert", VK_INSERT},    {"Ins", VK_INSERT},       {"KP_Insert", VK_INSERT},
    {"Delete", VK_DELETE},    {"Del", VK_DELETE},       {"KP_Delete", VK_DELETE},
    {"Clear", VK_CLEAR},      {"Begin", VK_CLEAR},      {"KP_Begin", VK_CLEAR},
    {"KP_Multiply", VK_MULTIPLY},
    {"KP_Add", VK_ADD},
    {"KP_Subtract", VK_SUBTRACT},
    {"KP_Decimal", VK_DECIMAL},
    {"KP_Divide", VK_DIVIDE},
};

struct Modifier {
    const char* name;
    bool KeyStroke::*flag;
};

// Two names may share a flag. That is how "Ctrl+Control+A" is caught as a modifier given twice.
constexpr Modifier modifiers[] = {
    {"Shift", &KeyStroke::shift},
    {"Ctrl", &KeyStroke::ctrl},
    {"Control", &KeyStroke::ctrl},
    {"Alt", &KeyStroke::alt},
};

bool named(const std::string& s, const char* name) { return ::strcasecmp(s.c_str(), name) == 0; }

// F1..F12, or KP_F1..KP_F4 with keypad true; no leading zero.
bool function_key(const std::string& digits, int highest, uint16_t& vk) {
    // The limit of two digits keeps n at 99 or less, so the sum below cannot overflow; "F01" is
    // refused for its leading zero.
    if (digits.empty() || digits.size() > 2 || digits[0] == '0') return false;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        n = n * 10 + (c - '0');
    }
    if (n < 1 || n > highest) return false;
    // Counts on the function key codes being consecutive: F5 is VK_F1 + 4.
    vk = uint16_t(VK_F1 + n - 1);
    return true;
}

// Goes from the exact forms to the patterns: a single character, the table, F keys, then the
// keypad. The name must not be empty, which parse_key_name checks first; vk is written only on
// success.
bool key_vk(const std::string& name, uint16_t& vk) {
    if (name.size() == 1) {
        char c = name[0];
        // Letter keys have their capital's code as vk, so "a" and "A" both name the same key, and
        // neither implies Shift.
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            vk = uint16_t(c);
            return true;
        }
        return false;
    }
    for (const NamedKey& k : named_keys)
        if (named(name, k.name)) {
            vk = k.vk;
            return true;
        }
    if (name[0] == 'F' || name[0] == 'f') return function_key(name.substr(1), 12, vk);
    // From here the name has at least three characters. For a bare "KP_", name[3] reads the
    // string's terminating null, so it matches neither test below and is refused.
    if (::strncasecmp(name.c_str(), "KP_", 3) != 0) return false;
    if (name.size() == 4 && name[3] >= '0' && name[3] <= '9') {
        vk = uint16_t(VK_NUMPAD0 + (name[3] - '0'));
        return true;
    }
    if (name[3] == 'F' || name[3] == 'f') return function_key(name.substr(4), 4, vk);
    return false;
}

}  // namespace

uint8_t typed_char(uint16_t vk, bool shift, bool ctrl, bool alt) {
    // Tested first, so that Alt wins over any other modifier and no key below has to look at it.
    if (alt) return 0;
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl+C gives 'C' - 'A' + 1 = 3. Shift makes no difference once Ctrl is held.
        if (ctrl) return uint8_t(vk - 'A' + 1);
        return uint8_t(shift ? vk : vk - 'A' + 'a');
    }
    if (vk >= '0' && vk <= '9') {
        if (ctrl) return 0;
        return uint8_t(shift ? shifted_digits[vk - '0'] : vk);
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return ctrl ? 0 : uint8_t('0' + (vk - VK_NUMPAD0));
    switch (vk) {
    case VK_MULTIPLY: return ctrl ? 0 : '*';
    case VK_ADD: return ctrl ? 0 : '+';
    case VK_SUBTRACT: return ctrl ? 0 : '-';
    case VK_DECIMAL: return ctrl ? 0 : '.';
    case VK_DIVIDE: return ctrl ? 0 : '/';
    case VK_SPACE: return ' ';
    case VK_RETURN: return ctrl ? 10 : 13;
    case VK_BACK: return ctrl ? 127 : 8;
    case VK_TAB: return ctrl ? 0 : 9;
    case VK_ESCAPE: return 27;
    default: break;
    }
    for (const Punctuation& p : punctuation) {
        if (p.vk != vk) continue;
        // With Ctrl only three punctuation keys type something, and only without Shift.
        if (ctrl) {
            if (shift) return 0;
            switch (p.plain) {
            case '[': return 27;
            case '\\': return 28;
            case ']': return 29;
            default: return 0;
            }
        }
        return uint8_t(shift ? p.shifted : p.plain);
    }
    return 0;
}

bool parse_key_name(const std::string& name, KeyStroke& key, std::string& error) {
    KeyStroke k;
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t plus = name.find('+', start);
        // For the last part plus is npos; the count is then huge and substr stops at the end.
        // "Alt+F4" gives "Alt" and "F4", while "Ctrl+" gives an empty last part, reported below as
        // a missing key.
        parts.push_back(name.substr(start, plus - start));
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string& m = parts[i];
        bool* flag = nullptr;
        for (const Modifier& known : modifiers)
            if (named(m, known.name)) flag = &(k.*known.flag);
        if (!flag) {
            error = m.empty() ? "empty modifier in key name '" + name + "'"
                              : "unknown modifier '" + m + "' in '" + name +
                                    "' (Shift, Ctrl or Alt)";
            return false;
        }
        if (*flag) {
            error = "modifier '" + m + "' given twice in '" + name + "'";
            return false;
        }
        *flag = true;
    }
    const std::string& last = parts.back();
    if (last.empty()) {
        error = name.empty() ? "missing key name" : "missing key after '+' in '" + name + "'";
        return false;
    }
    if (!key_vk(last, k.vk)) {
        error = "unknown key name '" + last + "'; the names are " + key_name_list();
        return false;
    }
    // Worked out after the modifiers are complete: "Ctrl+c" gives vk 'C' and ch 3. The caller's
    // key is assigned only now, so a failed call leaves it as it was.
    k.ch = typed_char(k.vk, k.shift, k.ctrl, k.alt);
    key = k;
    return true;
}

std::string key_name_list() {
    std::string list;
    for (size_t i = 0; i < std::size(named_keys); ++i) {
        bool first = true;
        // Stays true only when no earlier row has this vk, so each key is listed once, under its
        // first name. The list begins "Enter (Return, KP_Enter), Esc (Escape), Backspace".
        for (size_t j = 0; j < i && first; ++j) first = named_keys[j].vk != named_keys[i].vk;
        if (!first) continue;
        if (!list.empty()) list += ", ";
        list += named_keys[i].name;
        std::string others;
        for (size_t j = i + 1; j < std::size(named_keys); ++j)
            if (named_keys[j].vk == named_keys[i].vk)
                others += std::string(others.empty() ? "" : ", ") + named_keys[j].name;
        if (!others.empty()) list += " (" + others + ")";
    }
    return list + ", F1..F12 (KP_F1..KP_F4), KP_0..KP_9, a letter A..Z or a digit 0..9";
}

bool key_for_char(uint8_t ch, KeyStroke& key) {
    if (ch == 0) return false;
    if (ch >= 128) {
        key = KeyStroke{0, false, false, false, ch};
        return true;
    }
    // Must come before the search, which would find 10 as Ctrl+Enter. Both characters come back
    // with ch 13.
    if (ch == '\n' || ch == '\r') {
        key = KeyStroke{VK_RETURN, false, false, false, 13};
        return true;
    }
    // Every key that types something, tried plain first, then with Shift, then with
    // Ctrl, so that the simplest stroke wins ('\b' is Backspace, not Ctrl+H).
    std::vector<uint16_t> keys{VK_SPACE, VK_RETURN, VK_BACK, VK_TAB, VK_ESCAPE};
    for (uint16_t c = 'A'; c <= 'Z'; ++c) keys.push_back(c);
    for (uint16_t c = '0'; c <= '9'; ++c) keys.push_back(c);
    for (const Punctuation& p : punctuation) keys.push_back(p.vk);
    // Pairs of Shift and Ctrl: 'A' is found in the second round as Shift+A, 3 in the third as
    // Ctrl+C. The keypad is not among the keys, so '*' is Shift+8.
    const bool modifiers[3][2] = {{false, false}, {true, false}, {false, true}};
    for (const auto& [shift, ctrl] : modifiers)
        for (uint16_t vk : keys)
            if (typed_char(vk, shift, ctrl, false) == ch) {
                key = KeyStroke{vk, shift, ctrl, false, ch};
                return true;
            }
    // Reached for 30 and 31, which no stroke tried here types.
    return false;
}

}  // namespace w16
