/*
 * Maps stock font ids to fonts compiled into the program and measures text by adding up
 * per-character advances.
 */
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
    case DEVICE_DEFAULT_FONT: return &fonts::system;
    default: return nullptr;
    }
}

const Font& caption_font() { return fonts::system; }

long Font::text_width(const char* text, size_t count) const {
    if (!text) return 0;
    if (!advances) return long(count) * width;
    long w = 0;
    // The cast keeps codes above 127 from becoming negative indexes.
    for (size_t i = 0; i < count; ++i) w += advances[static_cast<uint8_t>(text[i])];
    return w;
}

size_t Font::fit(std::string_view text, long max_width) const {
    long w = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        w += advance(static_cast<uint8_t>(text[i]));
        // Yields the count of leading characters that fit: advances of 5 against 12 stop at index
        // 2.
        if (w > max_width) return i;
    }
    return text.size();
}

}  // namespace w16
