// Host-side geometry: rectangles and points in 32-bit coordinates, right and bottom
// exclusive, as Windows uses them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

namespace w16 {

struct Point {
    int x = 0;
    int y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    Rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
    Rect intersect(const Rect& o) const {
        Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right),
               std::min(bottom, o.bottom)};
        return r.empty() ? Rect{} : r;
    }
    // Bounding box; an empty rectangle adds nothing.
    Rect unite(const Rect& o) const {
        if (empty()) return o;
        if (o.empty()) return *this;
        return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right),
                std::max(bottom, o.bottom)};
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

// The parts of o outside in, a rectangle inside it: the bands above and below in, and the
// parts left and right of it between; some may be empty.
inline std::array<Rect, 4> parts_outside(const Rect& o, const Rect& in) {
    return {Rect{o.left, o.top, o.right, in.top}, Rect{o.left, in.bottom, o.right, o.bottom},
            Rect{o.left, in.top, in.left, in.bottom}, Rect{in.right, in.top, o.right, in.bottom}};
}

}  // namespace w16
