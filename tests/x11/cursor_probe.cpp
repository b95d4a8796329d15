/*
 * Reads the cursor image the server is showing and counts the pixels that differ from a scaled
 * cursor picture. Built without XFIXES, the same two functions report that nothing can be read.
 */
#include "x11/cursor_probe.h"

#ifdef W16_TEST_XFIXES
#include <X11/extensions/Xfixes.h>
#endif

namespace w16::testing {

#ifdef W16_TEST_XFIXES
bool can_read_cursor(Display* d) {
    int event_base, error_base;
    return XFixesQueryExtension(d, &event_base, &error_base);
}

int cursor_differences(Display* d, const CursorImage& picture, int scale) {
    XFixesCursorImage* c = XFixesGetCursorImage(d);
    if (!c) return -1;
    const int side = kCursorSize * scale;
    int out = 0;
    // The hot spot is the middle of its scaled block: at scale 3, hot.x 7 becomes 7 * 3 + 1 = 22.
    if (c->width != side || c->height != side || c->xhot != picture.hot.x * scale + scale / 2 ||
        c->yhot != picture.hot.y * scale + scale / 2)
        out = -1;
    for (int y = 0; out >= 0 && y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool a = picture.and_bit(x / scale, y / scale), v = picture.xor_bit(x / scale, y / scale);
            // AND alone is transparent, XOR alone white, and both or neither opaque black.
            const unsigned long want = (a && !v) ? 0 : (v && !a) ? 0xFFFFFFFFul : 0xFF000000ul;
            // XFIXES keeps each 32-bit ARGB pixel in an unsigned long, so higher bits are masked
            // off.
            out += (c->pixels[size_t(y) * size_t(side) + size_t(x)] & 0xFFFFFFFFul) != want;
        }
    XFree(c);
    return out;
}
#else
bool can_read_cursor(Display*) { return false; }
int cursor_differences(Display*, const CursorImage&, int) { return -1; }
#endif

}  // namespace w16::testing
