// A region: a set of pixels held as non-overlapping rectangles. Small and simple; the
// regions of a window system with a handful of windows hold a few dozen rectangles, and
// most hold so few that they live in place (RectList).
#pragma once

#include "screen/geometry.h"
#include "screen/rect_list.h"

namespace w16 {

class Region {
public:
    Region() = default;
    explicit Region(const Rect& r) { add(r); }

    bool empty() const { return rects_.empty(); }
    const RectList& rects() const { return rects_; }
    Rect bounds() const;
    bool contains(Point p) const;
    bool intersects(const Rect& r) const;

    void clear() { rects_.clear(); }
    void add(const Rect& r);  // union
    void add(const Region& r);
    void subtract(const Rect& r);
    void subtract(const Region& r);
    void intersect(const Rect& r);
    void intersect(const Region& r);
    void offset(int dx, int dy);

    static Region intersection(const Region& a, const Region& b) {
        Region r = a;
        r.intersect(b);
        return r;
    }

private:
    RectList rects_;
};

}  // namespace w16
