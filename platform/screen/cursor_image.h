// Mouse cursor pictures in the form Windows 3.0 keeps them: 32 x 32 monochrome AND and
// XOR masks and a hot spot. Over each screen pixel, screen = (screen AND and) XOR xor:
//
//   AND  XOR   shows
//    0    0    black
//    0    1    white
//    1    0    the screen as it is (transparent)
//    1    1    the screen inverted
//
// The backends turn them into their own cursors; snapshots can draw them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "screen/geometry.h"
#include "screen/surface.h"

namespace w16 {

constexpr int kCursorSize = 32;

struct CursorImage {
    // Row by row from the top; bit 31 is the leftmost pixel. The default is a cursor
    // that shows nothing (SetCursor(NULL)).
    std::array<uint32_t, kCursorSize> and_mask{};
    std::array<uint32_t, kCursorSize> xor_mask{};
    Point hot;

    constexpr CursorImage() { and_mask.fill(~0u); }

    constexpr bool and_bit(int x, int y) const { return (and_mask[size_t(y)] >> (31 - x)) & 1; }
    constexpr bool xor_bit(int x, int y) const { return (xor_mask[size_t(y)] >> (31 - x)) & 1; }
    friend bool operator==(const CursorImage&, const CursorImage&) = default;
};

// A picture drawn as text, one string a row from the top: '#' black, 'o' white,
// '~' inverted, '.' (and whatever the rows leave out) transparent. Rows past the 32nd
// and characters past the 32nd of a row are not part of it.
template <size_t N>
constexpr CursorImage cursor_from_rows(const std::string_view (&rows)[N], Point hot) {
    CursorImage c;
    for (size_t y = 0; y < N && y < size_t(kCursorSize); ++y)
        for (size_t x = 0; x < rows[y].size() && x < size_t(kCursorSize); ++x) {
            const uint32_t bit = 1u << (31 - x);
            const char ch = rows[y][x];
            if (ch == '#' || ch == 'o') c.and_mask[y] &= ~bit;
            if (ch == 'o' || ch == '~') c.xor_mask[y] |= bit;
        }
    c.hot = hot;
    return c;
}

// The same picture mirrored left to right, and turned about its falling diagonal (rows
// become columns); the hot spot goes with it.
constexpr CursorImage mirrored(const CursorImage& c) {
    CursorImage m;
    for (int y = 0; y < kCursorSize; ++y) {
        uint32_t a = 0, v = 0;
        for (int i = 0; i < kCursorSize; ++i) {
            a |= ((c.and_mask[size_t(y)] >> i) & 1) << (31 - i);
            v |= ((c.xor_mask[size_t(y)] >> i) & 1) << (31 - i);
        }
        m.and_mask[size_t(y)] = a;
        m.xor_mask[size_t(y)] = v;
    }
    m.hot = {kCursorSize - 1 - c.hot.x, c.hot.y};
    return m;
}

constexpr CursorImage transposed(const CursorImage& c) {
    CursorImage t;
    t.and_mask.fill(0);
    for (int y = 0; y < kCursorSize; ++y)
        for (int x = 0; x < kCursorSize; ++x) {
            const uint32_t bit = 1u << (31 - x);
            if (c.and_bit(y, x)) t.and_mask[size_t(y)] |= bit;
            if (c.xor_bit(y, x)) t.xor_mask[size_t(y)] |= bit;
        }
    t.hot = {c.hot.y, c.hot.x};
    return t;
}

// One screen pixel under one cursor pixel.
constexpr Pixel cursor_pixel(Pixel screen, bool and_bit, bool xor_bit) {
    return ((and_bit ? screen : 0) ^ (xor_bit ? 0xFFFFFFu : 0)) & 0xFFFFFFu;
}

// Draws the cursor with its hot spot at `at`, clipped to the surface. Only pixels
// change: no damage is added and the text cells stay, since this is for copies of the
// screen (snapshots), never the screen itself.
void draw_cursor(Surface& s, Point at, const CursorImage& c);

}  // namespace w16
