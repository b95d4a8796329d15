#include "user/scrollbar.h"

#include <algorithm>
#include <cstdint>

#include <w16/windows.h>

#include "screen/surface.h"
#include "user/metrics.h"

namespace w16 {

namespace {

// A span [first, last) along the bar as a rectangle across its whole thickness.
Rect along(const ScrollGeometry& g, int first, int last) {
    if (g.vertical) return {g.bar.left, g.bar.top + first, g.bar.right, g.bar.top + last};
    return {g.bar.left + first, g.bar.top, g.bar.left + last, g.bar.bottom};
}

int64_t rounded_div(int64_t num, int64_t den) { return (2 * num + den) / (2 * den); }

// The leading edge of r along the bar, relative to the bar.
int lead(const ScrollGeometry& g, const Rect& r) {
    return g.vertical ? r.top - g.bar.top : r.left - g.bar.left;
}

}  // namespace

int clamp_scroll_pos(const ScrollBarInfo& info, int pos) {
    if (info.max < info.min) return info.min;
    return std::clamp(pos, info.min, info.max);
}

ScrollGeometry scroll_geometry(const Rect& bar, bool vertical, const ScrollBarInfo& info) {
    ScrollGeometry g;
    g.vertical = vertical;
    g.bar = bar;
    if (bar.empty()) return g;
    const int length = vertical ? bar.height() : bar.width();
    const int arrow = metric(vertical ? SM_CYVSCROLL : SM_CXHSCROLL);
    const int thumb = metric(vertical ? SM_CYVTHUMB : SM_CXHTHUMB);

    if (length < 2 * arrow - 1) {
        // Too short for both arrows: each takes half, meeting in the middle.
        const int half = (length + 1) / 2;
        g.arrow_first = along(g, 0, half);
        g.arrow_last = along(g, length - half, length);
        return g;
    }
    g.arrow_first = along(g, 0, arrow);
    g.arrow_last = along(g, length - arrow, length);
    const int shaft_first = arrow - 1, shaft_last = length - arrow + 1;
    g.shaft = along(g, shaft_first, shaft_last);

    const int travel = shaft_last - shaft_first - thumb;
    if (info.max <= info.min || travel <= 0) return g;
    g.travel = travel;
    const int64_t range = int64_t(info.max) - info.min;
    const int64_t from_min = int64_t(clamp_scroll_pos(info, info.pos)) - info.min;
    const int offset = int(rounded_div(from_min * travel, range));
    g.thumb = along(g, shaft_first + offset, shaft_first + offset + thumb);
    return g;
}

int scroll_part_at(const ScrollGeometry& g, Point p) {
    if (!g.bar.contains(p)) return SCROLL_NONE;
    if (g.arrow_first.contains(p)) return SB_LINEUP;
    if (g.arrow_last.contains(p)) return SB_LINEDOWN;
    if (g.thumb.empty()) return SCROLL_NONE;
    if (g.thumb.contains(p)) return SCROLL_THUMB;
    const int at = g.vertical ? p.y : p.x;
    const int thumb_start = g.vertical ? g.thumb.top : g.thumb.left;
    return at < thumb_start ? SB_PAGEUP : SB_PAGEDOWN;
}

int thumb_offset(const ScrollGeometry& g) {
    if (g.thumb.empty()) return 0;
    return lead(g, g.thumb) - lead(g, g.shaft);
}

int scroll_pos_for_thumb(const ScrollGeometry& g, const ScrollBarInfo& info, int offset) {
    if (g.travel <= 0 || info.max <= info.min) return info.min;
    offset = std::clamp(offset, 0, g.travel);
    const int64_t range = int64_t(info.max) - info.min;
    return int(info.min + rounded_div(int64_t(offset) * range, g.travel));
}

namespace {

Rect inset(const Rect& r, int d) { return {r.left + d, r.top + d, r.right - d, r.bottom - d}; }

void paint_arrow(Surface& s, const Region& clip, const Rect& r, Direction dir, bool pressed) {
    const Pixel black = sys_pixel(COLOR_WINDOWFRAME);
    draw_outline(s, clip, r, black);
    const Rect face = inset(r, 1);
    draw_button_face(s, clip, face, pressed);
    const int small_side = std::min(face.width(), face.height());
    int base = std::max(1, (small_side / 2) | 1);
    if (base >= small_side) base = std::max(1, (small_side - 2) | 1);
    draw_triangle(s, clip, pressed ? face.offset(1, 1) : face, dir, base,
                  sys_pixel(COLOR_BTNTEXT));
}

}  // namespace

void paint_scroll_bar(Surface& s, const Region& clip, const ScrollGeometry& g,
                      int pressed_part) {
    if (g.bar.empty()) return;
    const Pixel black = sys_pixel(COLOR_WINDOWFRAME);
    if (!g.shaft.empty()) {
        s.fill_rect(clip, g.shaft, sys_pixel(COLOR_SCROLLBAR));
        draw_outline(s, clip, g.shaft, black);
        if (!g.thumb.empty() &&
            (pressed_part == SB_PAGEUP || pressed_part == SB_PAGEDOWN)) {
            const Rect inner = inset(g.shaft, 1);
            Rect page = inner;
            if (g.vertical) {
                if (pressed_part == SB_PAGEUP) page.bottom = g.thumb.top;
                else page.top = g.thumb.bottom;
            } else {
                if (pressed_part == SB_PAGEUP) page.right = g.thumb.left;
                else page.left = g.thumb.right;
            }
            s.invert_rect(clip, page.intersect(inner));
        }
    }
    // A thumb's move redraws only around the thumb: the arrows' many small parts are
    // skipped when the clip leaves them out.
    if (clip.intersects(g.arrow_first))
        paint_arrow(s, clip, g.arrow_first, g.vertical ? Direction::up : Direction::left,
                    pressed_part == SB_LINEUP);
    if (clip.intersects(g.arrow_last))
        paint_arrow(s, clip, g.arrow_last, g.vertical ? Direction::down : Direction::right,
                    pressed_part == SB_LINEDOWN);
    if (!g.thumb.empty()) {
        draw_outline(s, clip, g.thumb, black);
        draw_button_face(s, clip, inset(g.thumb, 1), false);
    }
}

const uint32_t* ScrollPictures::get(int width, int height, bool vertical, bool bar) {
    std::vector<Picture>& pictures = bar ? bars_ : thumbs_;
    for (const Picture& p : pictures)
        if (p.width == width && p.height == height && (!bar || p.vertical == vertical)) return p.pixels.data();
    // Windows of many sizes come and go; a few pictures serve those on the screen.
    if (pictures.size() >= 8) pictures.erase(pictures.begin());
    Surface canvas(width, height);
    const Rect all_of{0, 0, width, height};
    const Region all(all_of);
    if (bar) {
        paint_scroll_bar(canvas, all, scroll_geometry(all_of, vertical, {}));
    } else {
        draw_outline(canvas, all, all_of, sys_pixel(COLOR_WINDOWFRAME));
        draw_button_face(canvas, all, inset(all_of, 1), false);
    }
    const Pixel* drawn = canvas.pixels();
    pictures.push_back({width, height, vertical, std::vector<uint32_t>(drawn, drawn + size_t(width) * height)});
    return pictures.back().pixels.data();
}

bool paint_thumb_move(Surface& s, const Region& clip, const ScrollGeometry& g, const Rect& shown,
                      ScrollPictures& pictures) {
    const Rect& now = g.thumb;
    if (now.empty() || shown.empty() || shown.width() != now.width() ||
        shown.height() != now.height() || shown.intersect(g.shaft) != shown)
        return false;
    if (shown == now) return true;
    // Both thumbs span the bar's thickness: where the old one was, the bar shows what it
    // shows without a thumb, and the new one is drawn over that, as a whole paint does.
    const int bar_width = g.bar.width();
    const uint32_t* bar = pictures.empty_bar(bar_width, g.bar.height(), g.vertical);
    const uint32_t* thumb = pictures.thumb(now.width(), now.height());
    auto bar_at = [&](const Rect& r) {
        return bar + ptrdiff_t(r.top - g.bar.top) * bar_width + (r.left - g.bar.left);
    };
    const Rect span = shown.unite(now);
    const bool apart = g.vertical ? span.height() > shown.height() + now.height()
                                  : span.width() > shown.width() + now.width();
    if (apart) {
        s.draw_pixels(clip, shown.left, shown.top, shown.width(), shown.height(), bar_at(shown), bar_width);
        s.draw_pixels(clip, now.left, now.top, now.width(), now.height(), thumb, now.width());
        return true;
    }
    // Together they make one rectangle: composed, it goes in one copy. Across a
    // vertical bar the rows of both pictures are whole rows of the span.
    std::vector<uint32_t>& picture = pictures.scratch();
    const int w = span.width(), h = span.height();
    picture.resize(size_t(w) * h);
    const uint32_t* from = bar_at(span);
    uint32_t* to = picture.data() + ptrdiff_t(now.top - span.top) * w + (now.left - span.left);
    if (w == bar_width && now.width() == w) {
        std::copy_n(from, size_t(w) * h, picture.data());
        std::copy_n(thumb, size_t(now.width()) * now.height(), to);
    } else {
        for (int y = 0; y < h; ++y)
            std::copy_n(from + ptrdiff_t(y) * bar_width, w, picture.data() + ptrdiff_t(y) * w);
        for (int y = 0; y < now.height(); ++y)
            std::copy_n(thumb + ptrdiff_t(y) * now.width(), now.width(), to + ptrdiff_t(y) * w);
    }
    s.draw_pixels(clip, span.left, span.top, w, h, picture.data(), w);
    return true;
}

Region scroll_bar_change(const ScrollGeometry& g, const Rect& shown, int pressed_part) {
    Region change;
    if (g.thumb == shown) return change;
    if (pressed_part == SB_PAGEUP || pressed_part == SB_PAGEDOWN) {
        change.add(g.bar);
        return change;
    }
    change.add(shown.intersect(g.bar));
    change.add(g.thumb);
    return change;
}

void paint_size_box(Surface& s, const Region& clip, const Rect& box) {
    if (box.empty()) return;
    s.fill_rect(clip, box, sys_pixel(COLOR_BTNFACE));
    draw_outline(s, clip, box, sys_pixel(COLOR_WINDOWFRAME));
}

}  // namespace w16
