/*
 * Blends a cursor's two masks into a surface's pixel array, pixel by pixel.
 */
#include "screen/cursor_image.h"

namespace w16 {

void draw_cursor(Surface& s, Point at, const CursorImage& c) {
    const int left = at.x - c.hot.x, top = at.y - c.hot.y;
    Pixel* pixels = s.pixels();
    // With top at -5, y starts at 5, so no row index goes negative.
    for (int y = std::max(0, -top); y < kCursorSize && top + y < s.height(); ++y)
        for (int x = std::max(0, -left); x < kCursorSize && left + x < s.width(); ++x) {
            Pixel& p = pixels[size_t(top + y) * size_t(s.width()) + size_t(left + x)];
            p = cursor_pixel(p, c.and_bit(x, y), c.xor_bit(x, y));
        }
}

}  // namespace w16
