/*
 * Turns a bar's rectangle and its range into rectangles for the parts, and does hit testing,
 * dragging and drawing from those. scroll_shape lays out arrows and shaft, then place_thumb adds
 * the thumb and its travel; the later functions read the resulting ScrollGeometry, so what is
 * clicked and what is drawn agree. A bar is painted whole by paint_scroll_bar, or, when just the
 * thumb moved, by paint_thumb_move. The latter copies from pictures that were themselves drawn by
 * paint_scroll_bar, which keeps both ways alike, and returns false when the caller has to paint in
 * full.
 */
#include "user/scrollbar.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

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

// Nearest integer, halves going up: 7 / 2 gives (14 + 2) / 4 = 4. Needs num >= 0 and den > 0,
// since the division truncates toward zero.
int64_t rounded_div(int64_t num, int64_t den) { return (2 * num + den) / (2 * den); }

// The leading edge of r along the bar, relative to the bar.
int lead(const ScrollGeometry& g, const Rect& r) {
    return g.vertical ? r.top - g.bar.top : r.left - g.bar.left;
}

}  // namespace

int clamp_scroll_pos(const ScrollBarInfo& info, int pos) {
    // Has to come first: std::clamp is undefined when its upper bound is below its lower one.
    if (info.max < info.min) return info.min;
    return std::clamp(pos, info.min, info.max);
}

ScrollGeometry scroll_shape(const Rect& bar, bool vertical) {
    ScrollGeometry g;
    g.vertical = vertical;
    g.bar = bar;
    if (bar.empty()) return g;
    const int length = vertical ? bar.height() : bar.width();
    const int arrow = metric(vertical ? SM_CYVSCROLL : SM_CXHSCROLL);
    // Two full arrows sharing one line need 2 * arrow - 1 pixels. With arrows of 17, a bar of 33
    // still holds both, while one of 31 gets halves of 16, at 0..16 and 15..31, sharing pixel 15.
    if (length < 2 * arrow - 1) {
        // Too short for both arrows: each takes half, meeting in the middle.
        const int half = (length + 1) / 2;
        g.arrow_first = along(g, 0, half);
        g.arrow_last = along(g, length - half, length);
        return g;
    }
    g.arrow_first = along(g, 0, arrow);
    g.arrow_last = along(g, length - arrow, length);
    // One pixel into each arrow, so that the outlines coincide. A bar of 100 with arrows of 17 has
    // its shaft at 16..84.
    g.shaft = along(g, arrow - 1, length - arrow + 1);
    return g;
}

// Expects g from scroll_shape. Thumb and travel are cleared before anything else, so the same g
// can be placed again and again, and an early return leaves a bar without a thumb.
void place_thumb(ScrollGeometry& g, const ScrollBarInfo& info) {
    g.thumb = {};
    g.travel = 0;
    if (g.shaft.empty()) return;
    const int thumb = metric(g.vertical ? SM_CYVTHUMB : SM_CXHTHUMB);
    const int travel = (g.vertical ? g.shaft.height() : g.shaft.width()) - thumb;
    if (info.max <= info.min || travel <= 0) return;
    g.travel = travel;
    // Widened before subtracting, as max - min can exceed an int, and so can the product with
    // travel. Example: range 0..100, pos 50, travel 51 gives 25.5, rounded to 26; with the shaft
    // starting at 16 the thumb's leading edge is at 42.
    const int64_t range = int64_t(info.max) - info.min;
    const int64_t from_min = int64_t(clamp_scroll_pos(info, info.pos)) - info.min;
    const int first = lead(g, g.shaft) + int(rounded_div(from_min * travel, range));
    g.thumb = along(g, first, first + thumb);
}

ScrollGeometry scroll_geometry(const Rect& bar, bool vertical, const ScrollBarInfo& info) {
    ScrollGeometry g = scroll_shape(bar, vertical);
    place_thumb(g, info);
    return g;
}

int scroll_part_at(const ScrollGeometry& g, Point p) {
    if (!g.bar.contains(p)) return SCROLL_NONE;
    // The arrows are asked before the thumb because they share lines with it: a thumb at min
    // covers the first arrow's last line, and a press there counts as the arrow.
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

// The reverse of place_thumb, though not exactly when there are more positions than pixels: with
// range 0..100 and travel 51, position 50 puts the thumb at offset 26, and offset 26 comes back as
// 51.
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
    // About half the smaller side, made odd by the | 1: a side of 15 gives 7, one of 16 gives 9.
    // Taking the smaller side keeps the triangle inside a shortened arrow.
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
            // The shaft's outline stays out of the inversion. With the thumb at min, page.bottom
            // falls on shaft.top, above inner, which leaves nothing to invert.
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
    // Drawn last, because at either end of its travel the thumb lies over a line of the shaft and
    // of an arrow.
    if (!g.thumb.empty()) {
        draw_outline(s, clip, g.thumb, black);
        draw_button_face(s, clip, inset(g.thumb, 1), false);
    }
}

// The reference points into pictures_ and holds until the next call, which may erase or append.
// When eight pictures are kept, the one added earliest goes, however recently it was used.
const ScrollPictures::Picture& ScrollPictures::thumb_in_shaft(int across, int length,
                                                               bool vertical) {
    for (const Picture& p : pictures_)
        if (p.across == across && p.length == length && p.vertical == vertical) return p;
    // Windows of many sizes come and go; a few pictures serve those on the screen.
    if (pictures_.size() >= 8) pictures_.erase(pictures_.begin());
    const int width = vertical ? across : 3 * length, height = vertical ? 3 * length : across;
    Surface canvas(width, height);
    // A shaft whose ends lie outside the picture, so that only its sides are drawn.
    ScrollGeometry g;
    g.vertical = vertical;
    g.bar = vertical ? Rect{0, -1, width, height + 1} : Rect{-1, 0, width + 1, height};
    g.shaft = g.bar;
    // Offsets count from the bar, which starts at -1, hence the + 1: for a length of 17 the thumb
    // lands on canvas pixels 17..34 of 51.
    g.thumb = along(g, length + 1, 2 * length + 1);
    paint_scroll_bar(canvas, Region(canvas.bounds()), g);
    const Pixel* drawn = canvas.pixels();
    pictures_.push_back({across, length, vertical, width,
                         std::vector<uint32_t>(drawn, drawn + size_t(width) * height)});
    return pictures_.back();
}

bool paint_thumb_move(Surface& s, const Region& clip, const ScrollGeometry& g, const Rect& shown,
                      ScrollPictures& pictures) {
    const Rect& now = g.thumb;
    if (now.empty() || shown.empty() || shown.width() != now.width() ||
        shown.height() != now.height() || shown.intersect(g.shaft) != shown)
        return false;
    if (shown == now) return true;
    const bool v = g.vertical;
    const int length = v ? now.height() : now.width();
    const ScrollPictures::Picture& picture = pictures.thumb_in_shaft(v ? now.width() : now.height(), length, v);
    // Positions along the bar, on the screen.
    const int from = v ? shown.top : shown.left;
    const int to = v ? now.top : now.left;
    // The picture has no end lines, so copying empty shaft over them would erase the black. Copies
    // stop one pixel inside, except where the new thumb itself covers an end.
    const int inside_first = (v ? g.shaft.top : g.shaft.left) + 1;
    const int inside_last = (v ? g.shaft.bottom : g.shaft.right) - 1;
    // Draws [first, last) along the bar from the picture, starting at its offset `at`.
    auto copy = [&](int first, int last, int at) {
        const Rect r = v ? Rect{now.left, first, now.right, last} : Rect{first, now.top, last, now.bottom};
        s.draw_pixels(clip, r.left, r.top, r.width(), r.height(), picture.at(at), picture.stride);
    };
    // Up to this distance the span of both places fits in the picture. For length 17 and a shaft
    // at 16..84, a move from 16 to 26 copies screen 17..43 from picture offset 8: nine pixels of
    // shaft, then the thumb. Pixel 16, the arrow's line, is left alone.
    if (std::abs(to - from) <= length) {
        // Both places in one copy, the new thumb at the picture's middle.
        const int first = std::max(std::min(from, to), std::min(to, inside_first));
        const int last = std::min(std::max(from, to) + length, std::max(to + length, inside_last));
        copy(first, last, first - to + length);
        return true;
    }
    // The places are apart, so each has its own copy: empty shaft over the old thumb, then the new
    // thumb. Starting at offset 0 is right even if first was moved inward, since the empty stretch
    // looks the same all along.
    const int first = std::max(from, inside_first), last = std::min(from + length, inside_last);
    copy(first, last, 0);
    copy(to, to + length, length);
    return true;
}

Region scroll_bar_change(const ScrollGeometry& g, const Rect& shown, int pressed_part) {
    Region change;
    if (g.thumb == shown) return change;
    if (pressed_part == SB_PAGEUP || pressed_part == SB_PAGEDOWN) {
        change.add(g.bar);
        return change;
    }
    // The old place may come from a bar of another size, so it is cut to the present one.
    change.add(shown.intersect(g.bar));
    change.add(g.thumb);
    return change;
}

void paint_size_box(Surface& s, const Region& clip, const Rect& box) {
    if (box.empty()) return;
    // The fill covers the edge too, so the outline has to follow it.
    s.fill_rect(clip, box, sys_pixel(COLOR_BTNFACE));
    draw_outline(s, clip, box, sys_pixel(COLOR_WINDOWFRAME));
}

}  // namespace w16
