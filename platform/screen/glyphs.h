// What the screen needs of a bitmap font to draw text: the glyphs' rows and widths. GDI's
// fonts hand theirs over as this, so the screen draws text without knowing GDI.
#pragma once

#include <cstddef>
#include <cstdint>

namespace w16 {

struct Glyphs {
    int width = 0;  // fixed pitch: the cell; proportional: the average, the capture's column
    int height = 0;
    const uint8_t* rows = nullptr;        // fixed pitch: 256 * height bytes, bit 7 leftmost
    const uint16_t* wide_rows = nullptr;  // proportional: 256 * height words, bit 15 leftmost
    const uint8_t* advances = nullptr;    // proportional: 256 widths

    bool proportional() const { return advances != nullptr; }
    // Row `row` of ch's glyph, bit 15 the leftmost pixel.
    uint16_t row_bits(uint8_t ch, int row) const {
        const size_t at = size_t(ch) * size_t(height) + size_t(row);
        return wide_rows ? wide_rows[at] : uint16_t(rows[at] << 8);
    }
    int advance(uint8_t ch) const { return advances ? advances[ch] : width; }
};

}  // namespace w16
