// X key symbols as Windows virtual keys and the characters the keys type.
#pragma once

#include <cstdint>

namespace w16::x11 {

// Virtual keys beyond the ones our Windows header declares.
constexpr uint16_t kVkScroll = 0x91;
constexpr uint16_t kVkOemSemicolon = 0xBA;  // ;:
constexpr uint16_t kVkOemPlus = 0xBB;       // =+
constexpr uint16_t kVkOemComma = 0xBC;
constexpr uint16_t kVkOemMinus = 0xBD;
constexpr uint16_t kVkOemPeriod = 0xBE;
constexpr uint16_t kVkOemSlash = 0xBF;
constexpr uint16_t kVkOemGrave = 0xC0;      // `~
constexpr uint16_t kVkOemLeftBracket = 0xDB;
constexpr uint16_t kVkOemBackslash = 0xDC;
constexpr uint16_t kVkOemRightBracket = 0xDD;
constexpr uint16_t kVkOemQuote = 0xDE;
constexpr uint16_t kVkOem102 = 0xE2;        // the extra <> key of 102-key keyboards

struct KeyMeaning {
    uint16_t vk = 0;  // 0: a key Windows has no code for
    uint8_t ch = 0;   // Windows Latin 1; 0 when the key types nothing
};

// typed is the key symbol with the modifiers applied (shift, caps and num lock, the
// third level), base the key's first symbol, which names the key itself. Ctrl makes
// control characters as Windows does; Alt does not change the character, since the
// session makes Alt combinations into system keys itself.
KeyMeaning translate_key(unsigned long typed, unsigned long base, bool ctrl);

// The Windows Latin 1 character of a key symbol, 0 for none.
uint8_t cp1252_from_keysym(unsigned long keysym);

}  // namespace w16::x11
