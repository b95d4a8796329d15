#include "screen/region.h"

namespace w16 {

namespace {

// Appends the parts of r that lie outside cut.
void cut_out(const Rect& r, const Rect& cut, RectList& out) {
    Rect c = r.intersect(cut);
    if (c.empty()) {
        out.push_back(r);
        return;
    }
    for (const Rect& part : parts_outside(r, c))
        if (!part.empty()) out.push_back(part);
}

bool meets(const Rect& a, const Rect& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

}  // namespace

Rect Region::bounds() const {
    Rect b;
    for (const Rect& r : rects_) b = b.unite(r);
    return b;
}

bool Region::contains(Point p) const {
    for (const Rect& r : rects_)
        if (r.contains(p)) return true;
    return false;
}

bool Region::intersects(const Rect& x) const {
    if (x.empty()) return false;
    for (const Rect& r : rects_)
        if (meets(r, x)) return true;
    return false;
}

void Region::add(const Rect& r) {
    if (r.empty()) return;
    // Most additions to a busy region fall inside what it has, and most others beside
    // it: one look tells.
    size_t first_met = rects_.size();
    for (size_t i = 0; i < rects_.size(); ++i) {
        const Rect& have = rects_[i];
        if (have.left <= r.left && have.top <= r.top && have.right >= r.right && have.bottom >= r.bottom) return;
        if (first_met == rects_.size() && meets(have, r)) first_met = i;
    }
    if (first_met == rects_.size()) {
        rects_.push_back(r);
        return;
    }
    // Keep the rectangles disjoint: add only the parts of r not yet covered.
    RectList pieces{r};
    RectList next;
    for (size_t i = first_met; i < rects_.size(); ++i) {
        const Rect& have = rects_[i];
        if (!meets(have, r)) continue;
        next.clear();
        for (const Rect& p : pieces) cut_out(p, have, next);
        pieces.swap(next);
        if (pieces.empty()) return;
    }
    rects_.append(pieces.begin(), pieces.end());
}

void Region::add(const Region& o) {
    for (const Rect& r : o.rects_) add(r);
}

void Region::subtract(const Rect& cut) {
    // A window's visible region is cut by every window above it, most of which miss it.
    if (cut.empty() || !intersects(cut)) return;
    RectList out;
    for (const Rect& r : rects_) cut_out(r, cut, out);
    rects_ = std::move(out);
}

void Region::subtract(const Region& o) {
    for (const Rect& r : o.rects_) subtract(r);
}

void Region::intersect(const Rect& x) {
    // In place: each rectangle only shrinks or goes.
    size_t kept = 0;
    for (const Rect& r : rects_) {
        Rect c = r.intersect(x);
        if (!c.empty()) rects_[kept++] = c;
    }
    rects_.erase(rects_.begin() + kept, rects_.end());
}

void Region::intersect(const Region& o) {
    if (o.rects_.size() == 1) {
        intersect(o.rects_[0]);
        return;
    }
    RectList out;
    for (const Rect& r : rects_)
        for (const Rect& x : o.rects_) {
            Rect c = r.intersect(x);
            if (!c.empty()) out.push_back(c);
        }
    rects_ = std::move(out);
}

void Region::offset(int dx, int dy) {
    for (Rect& r : rects_) r = r.offset(dx, dy);
}

}  // namespace w16
