#include "gdi/font.h"

#include <w16/windows.h>

namespace w16 {

const Font* stock_font(int stock_id) {
    switch (stock_id) {
    case OEM_FIXED_FONT: return &fonts::oem_fixed;
    case ANSI_FIXED_FONT: return &fonts::ansi_fixed;
    case SYSTEM_FIXED_FONT: return &fonts::system_fixed;
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: return &fonts::caption;
    default: return nullptr;
    }
}

const Font& caption_font() { return fonts::caption; }

}  // namespace w16
