// Windows Latin 1 (the ANSI character set) and code page 437 (the OEM one), as
// AnsiToOem and OemToAnsi convert them, and as the clipboard turns CF_TEXT into
// CF_OEMTEXT and back. A character the other set lacks becomes its nearest look-alike
// (an accented letter its bare letter, a box line '-', '|' or '+'), else '?'.
#pragma once

#include <cstdint>

namespace w16 {

uint8_t oem_from_ansi(uint8_t c);
uint8_t ansi_from_oem(uint8_t c);

}  // namespace w16
