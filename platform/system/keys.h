// Keys as input scripts name them, and the characters they type on a US keyboard.
#pragma once

#include <cstdint>
#include <string>

#include <w16/windows.h>

namespace w16 {

// The punctuation keys of a US keyboard, which windows.h does not name.
constexpr uint16_t vk_oem_semicolon = 0xBA;  // ; :
constexpr uint16_t vk_oem_plus = 0xBB;       // = +
constexpr uint16_t vk_oem_comma = 0xBC;      // , <
constexpr uint16_t vk_oem_minus = 0xBD;      // - _
constexpr uint16_t vk_oem_period = 0xBE;     // . >
constexpr uint16_t vk_oem_slash = 0xBF;      // / ?
constexpr uint16_t vk_oem_backquote = 0xC0;  // ` ~
constexpr uint16_t vk_oem_lbracket = 0xDB;   // [ {
constexpr uint16_t vk_oem_backslash = 0xDC;  // \ |
constexpr uint16_t vk_oem_rbracket = 0xDD;   // ] }
constexpr uint16_t vk_oem_quote = 0xDE;      // ' "

struct KeyStroke {
    uint16_t vk = 0;  // 0 for a character typed without a key (see key_for_char)
    bool shift = false;
    bool ctrl = false;
    bool alt = false;
    uint8_t ch = 0;  // what the stroke types, Windows Latin 1; 0 for nothing
};

// The character that TranslateMessage makes of a key on a US keyboard: letters in lower
// case unless Shift, Ctrl+letter 1 to 26, Enter 13 (Ctrl+Enter 10), Backspace 8
// (Ctrl+Backspace 127), Tab 9, Esc 27, Space 32, digits and punctuation with their
// shifted forms, Ctrl+[ \ ] 27 28 29. Anything with Alt types nothing (it is a system
// key), nor do the navigation and function keys.
uint8_t typed_char(uint16_t vk, bool shift, bool ctrl, bool alt);

// A script's key name: Enter Esc Backspace Tab PageUp PageDown Home End Left Up Right
// Down Insert Delete Space F1..F12, a letter or a digit, or one of their other names
// (key_name_list), after any of the modifiers Shift, Ctrl (Control) and Alt joined by
// '+' (Alt+F4, Shift+Tab). Names match without regard to case. False with error set for
// anything else; an unknown key's error lists the names.
bool parse_key_name(const std::string& name, KeyStroke& key, std::string& error);

// Every key name on one line, each key's other names in brackets after its own.
std::string key_name_list();

// The stroke that types ch: the key of a US keyboard, with Shift or Ctrl where needed
// ('\n' and '\r' are Enter, control characters Ctrl+letter). Characters 128 to 255 have
// no key there; they come as vk 0 with ch set and are delivered as the character alone,
// as an Alt+keypad entry would give it. False for 0 and for control characters no key
// types.
bool key_for_char(uint8_t ch, KeyStroke& key);

}  // namespace w16
