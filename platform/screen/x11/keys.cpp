/*
 * Turns X key symbols into a Windows virtual key and a Windows Latin 1 character. translate_key
 * first picks the symbol that names the key, looks up its virtual key, and then takes the
 * character from the control table when Ctrl is down or from the typed symbol when it is not. The
 * functions keep no state, and 0 stands for no key or no character.
 */
#include "screen/x11/keys.h"

#include <X11/keysym.h>

#include <w16/windows.h>

#include "screen/cp1252.h"

namespace w16::x11 {
namespace {

bool is_keypad(unsigned long ks) { return ks >= XK_KP_Space && ks <= XK_KP_Equal; }

uint16_t vk_from_keysym(unsigned long ks) {
    // Both cases of a letter give the code of the capital: XK_c is 2 past XK_a, so it becomes 'C'.
    if (ks >= XK_a && ks <= XK_z) return uint16_t('A' + (ks - XK_a));
    if (ks >= XK_A && ks <= XK_Z) return uint16_t(ks);
    if (ks >= XK_0 && ks <= XK_9) return uint16_t(ks);
    if (ks >= XK_F1 && ks <= XK_F24) return uint16_t(VK_F1 + (ks - XK_F1));
    // Digits typed on the keypad keep their own codes, apart from the top row's, so a program can
    // tell the two apart.
    if (ks >= XK_KP_0 && ks <= XK_KP_9) return uint16_t(VK_NUMPAD0 + (ks - XK_KP_0));
    switch (ks) {
    case XK_space: case XK_KP_Space: return VK_SPACE;
    case XK_Return: case XK_KP_Enter: return VK_RETURN;
    case XK_BackSpace: return VK_BACK;
    case XK_Tab: case XK_ISO_Left_Tab: case XK_KP_Tab: return VK_TAB;
    case XK_Escape: return VK_ESCAPE;
    case XK_Prior: case XK_KP_Prior: return VK_PRIOR;
    case XK_Next: case XK_KP_Next: return VK_NEXT;
    case XK_End: case XK_KP_End: return VK_END;
    case XK_Home: case XK_KP_Home: return VK_HOME;
    case XK_Left: case XK_KP_Left: return VK_LEFT;
    case XK_Up: case XK_KP_Up: return VK_UP;
    case XK_Right: case XK_KP_Right: return VK_RIGHT;
    case XK_Down: case XK_KP_Down: return VK_DOWN;
    // The middle keypad key, 5, gives this symbol when Num Lock is off.
    case XK_Begin: case XK_KP_Begin: return VK_CLEAR;
    case XK_Insert: case XK_KP_Insert: return VK_INSERT;
    case XK_Delete: case XK_KP_Delete: return VK_DELETE;
    case XK_KP_Multiply: return VK_MULTIPLY;
    case XK_KP_Add: return VK_ADD;
    case XK_KP_Separator: return VK_SEPARATOR;
    case XK_KP_Subtract: return VK_SUBTRACT;
    case XK_KP_Decimal: return VK_DECIMAL;
    case XK_KP_Divide: return VK_DIVIDE;
    case XK_KP_F1: return VK_F1;
    case XK_KP_F2: return VK_F2;
    case XK_KP_F3: return VK_F3;
    case XK_KP_F4: return VK_F4;
    // Left and right modifiers fold into one code, so the side is lost here.
    case XK_Shift_L: case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L: case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return VK_MENU;
    case XK_Caps_Lock: return VK_CAPITAL;
    case XK_Num_Lock: return VK_NUMLOCK;
    case XK_Scroll_Lock: return kVkScroll;
    case XK_Pause: return VK_PAUSE;
    case XK_Print: return VK_SNAPSHOT;
    // Punctuation is listed by its unshifted symbol, because translate_key normally passes the
    // key's first symbol. A shifted one such as a colon would fall through to 0.
    case XK_semicolon: return kVkOemSemicolon;
    case XK_equal: return kVkOemPlus;
    case XK_comma: return kVkOemComma;
    case XK_minus: return kVkOemMinus;
    case XK_period: return kVkOemPeriod;
    case XK_slash: return kVkOemSlash;
    case XK_grave: return kVkOemGrave;
    case XK_bracketleft: return kVkOemLeftBracket;
    case XK_backslash: return kVkOemBackslash;
    case XK_bracketright: return kVkOemRightBracket;
    case XK_apostrophe: return kVkOemQuote;
    case XK_less: return kVkOem102;
    default: return 0;
    }
}

// What Ctrl with a key types on Windows: the letters give 1-26, a few others their
// ASCII control codes, everything else nothing.
uint8_t control_char(unsigned long base) {
    // XK_c gives 1 + 2 = 3, and the capital gives the same, so Shift and Caps Lock make no
    // difference with Ctrl.
    if (base >= XK_a && base <= XK_z) return uint8_t(1 + (base - XK_a));
    if (base >= XK_A && base <= XK_Z) return uint8_t(1 + (base - XK_A));
    switch (base) {
    case XK_bracketleft: case XK_Escape: return 0x1B;
    case XK_backslash: return 0x1C;
    case XK_bracketright: return 0x1D;
    // Ctrl changes these two keys: Enter gives line feed where cp1252_from_keysym gives 0x0D, and
    // Backspace gives 0x7F in place of 0x08.
    case XK_Return: case XK_KP_Enter: return 0x0A;
    case XK_BackSpace: return 0x7F;
    case XK_space: return ' ';
    default: return 0;
    }
}

}  // namespace

uint8_t cp1252_from_keysym(unsigned long ks) {
    // In these ranges the key symbol equals its Latin 1 code. 0x7F to 0x9F is left out, since
    // Windows Latin 1 has other characters at 0x80 to 0x9F.
    if ((ks >= 0x20 && ks <= 0x7E) || (ks >= 0xA0 && ks <= 0xFF)) return uint8_t(ks);
    // Keysyms from 0x01000000 on carry a Unicode code point.
    if (ks >= 0x01000020 && ks <= 0x0110FFFF) return cp1252_from_unicode(uint32_t(ks - 0x01000000));
    switch (ks) {
    case XK_Return: case XK_KP_Enter: return 0x0D;
    case XK_BackSpace: return 0x08;
    case XK_Tab: case XK_ISO_Left_Tab: case XK_KP_Tab: return 0x09;
    case XK_Escape: return 0x1B;
    // These older symbols carry no Unicode value and lie outside Latin 1, so each needs its own
    // entry.
    case XK_EuroSign: return 0x80;
    case XK_Scaron: return 0x8A;
    case XK_OE: return 0x8C;
    case XK_Zcaron: return 0x8E;
    case XK_scaron: return 0x9A;
    case XK_oe: return 0x9C;
    case XK_zcaron: return 0x9E;
    case XK_Ydiaeresis: return 0x9F;
    default: break;
    }
    // The keypad's digits and operators are their ASCII characters plus 0xFF80.
    if (is_keypad(ks) && ks >= XK_KP_Multiply) return uint8_t(ks - 0xFF80);
    if (ks == XK_KP_Space) return ' ';
    return 0;
}

KeyMeaning translate_key(unsigned long typed, unsigned long base, bool ctrl) {
    // Num Lock decides what a keypad key is, so it is named by what it typed.
    unsigned long name = (is_keypad(typed) || base == 0) ? typed : base;
    KeyMeaning m;
    m.vk = vk_from_keysym(name);
    m.ch = ctrl ? control_char(name) : cp1252_from_keysym(typed);
    return m;
}

}  // namespace w16::x11
