/*
 * Translates between key strokes and the characters they type, for a US keyboard layout.
 * typed_char holds the rules from key to character, and key_for_char inverts it by trying strokes
 * until one types the wanted character, so the two cannot disagree on the keys it searches.
 * parse_key_name reads names such as "Ctrl+Shift+F4" and fills in the character through typed_char
 * as well. A character of 0 stands for a stroke that types nothing.
 */
#include "screen/keys.h"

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

// Read by typed_char for the characters and by key_for_char for the keys to try; a key added here
// is known to both.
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

// Indexed by the digit's value, so it starts with the character above 0: Shift+4 gives '$'.
constexpr const char* shifted_digits = ")!@#$%^&*(";

struct NamedKey {
    const char* name;
    uint16_t vk;
};

// Names are matched without regard to case.
constexpr std::array<NamedKey, 15> named_keys{{
    {"Enter", VK_RETURN},
    {"Esc", VK_ESCAPE},
    {"Backspace", VK_BACK},
    {"Tab", VK_TAB},
    {"PageUp", VK_PRIOR},
    {"PageDown", VK_NEXT},
    {"Home", VK_HOME},
    {"End", VK_END},
    {"Left", VK_LEFT},
    {"Up", VK_UP},
    {"Right", VK_RIGHT},
    {"Down", VK_DOWN},
    {"Insert", VK_INSERT},
    {"Delete", VK_DELETE},
    {"Space", VK_SPACE},
}};

bool named(const std::string& s, const char* name) { return ::strcasecmp(s.c_str(), name) == 0; }

bool key_vk(const std::string& name, uint16_t& vk) {
    // Virtual key codes of letters and digits equal their upper-case ASCII codes. A lone "F" is
    // settled here as the letter, so a function key name below has at least one character after
    // the F.
    if (name.size() == 1) {
        char c = name[0];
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
    if ((name[0] == 'F' || name[0] == 'f') && name.size() <= 3) {
        int n = 0;
        for (size_t i = 1; i < name.size(); ++i) {
            if (name[i] < '0' || name[i] > '9') return false;
            n = n * 10 + (name[i] - '0');
        }
        // The leading-zero test refuses "F01", which would otherwise pass as F1. "F10" gives n =
        // 10 and so VK_F1 + 9, while "F13" is refused.
        if (name[1] != '0' && n >= 1 && n <= 12) {
            vk = uint16_t(VK_F1 + n - 1);
            return true;
        }
    }
    return false;
}

}  // namespace

uint8_t typed_char(uint16_t vk, bool shift, bool ctrl, bool alt) {
    if (alt) return 0;
    if (vk >= 'A' && vk <= 'Z') {
        // Ctrl with a letter gives the control codes 1 to 26, with or without Shift: Ctrl+C is 3.
        if (ctrl) return uint8_t(vk - 'A' + 1);
        return uint8_t(shift ? vk : vk - 'A' + 'a');
    }
    if (vk >= '0' && vk <= '9') {
        if (ctrl) return 0;
        return uint8_t(shift ? shifted_digits[vk - '0'] : vk);
    }
    switch (vk) {
    case VK_SPACE: return ' ';
    case VK_RETURN: return ctrl ? 10 : 13;
    case VK_BACK: return ctrl ? 127 : 8;
    case VK_TAB: return ctrl ? 0 : 9;
    case VK_ESCAPE: return 27;
    default: break;
    }
    for (const Punctuation& p : punctuation) {
        if (p.vk != vk) continue;
        // With Ctrl just three of these keys type something, and only without Shift.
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
        // On the last part plus is npos; the oversized length makes substr take the rest of the
        // name. "Ctrl+" therefore ends in an empty part, which is reported below as a missing key.
        parts.push_back(name.substr(start, plus - start));
        if (plus == std::string::npos) break;
        start = plus + 1;
    }
    // The last part is the key itself, so the loop stops before it.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string& m = parts[i];
        bool* flag = named(m, "Shift") ? &k.shift
                     : named(m, "Ctrl") ? &k.ctrl
                     : named(m, "Alt")  ? &k.alt
                                        : nullptr;
        if (!flag) {
            error = m.empty() ? "empty modifier in key name '" + name + "'"
                              : "unknown modifier '" + m + "' in '" + name +
                                    "' (Shift, Ctrl or Alt)";
            return false;
        }
        // A repeated modifier is taken as a mistake in the script, not ignored.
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
        error = "unknown key name '" + last + "'";
        return false;
    }
    k.ch = typed_char(k.vk, k.shift, k.ctrl, k.alt);
    // Written only on success, so the caller's key is untouched after an error.
    key = k;
    return true;
}

bool key_for_char(uint8_t ch, KeyStroke& key) {
    // typed_char returns 0 for strokes that type nothing, so searching for 0 would match one of
    // those.
    if (ch == 0) return false;
    // No key in the tables types these, so the character travels alone with key code 0.
    if (ch >= 128) {
        key = KeyStroke{0, false, false, false, ch};
        return true;
    }
    // Without this case '\n' would be found as Ctrl+Enter, which types 10; a line break in a text
    // should press plain Enter.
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
    const bool modifiers[3][2] = {{false, false}, {true, false}, {false, true}};
    // The modifiers form the outer loop, so a stroke without any is found first. '%' fails plain
    // and is found as Shift+5; 3 is found as Ctrl+C. Codes such as 30 match nothing and give
    // false.
    for (const auto& [shift, ctrl] : modifiers)
        for (uint16_t vk : keys)
            if (typed_char(vk, shift, ctrl, false) == ch) {
                key = KeyStroke{vk, shift, ctrl, false, ch};
                return true;
            }
    return false;
}

}  // namespace w16
