#include "screen/surface.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "gdi/font.h"

namespace w16 {

namespace {

// Past this many rectangles the damage becomes its bounding box: presenting a little
// more is cheaper than keeping a long list disjoint on every call.
constexpr size_t max_damage_rects = 64;

// For each glyph-row byte, a mask per pixel (all ones where the bit is set), so that a
// row expands without branches: pixel = bg ^ ((fg ^ bg) & mask).
struct GlyphMasks {
    std::array<std::array<uint32_t, 8>, 256> m{};
    constexpr GlyphMasks() {
        for (int b = 0; b < 256; ++b)
            for (int i = 0; i < 8; ++i) m[b][i] = (b & (0x80 >> i)) ? 0xFFFFFFFFu : 0u;
    }
};
constexpr GlyphMasks glyph_masks;

// The pieces of r that clip covers, clipped to bounds too.
template <typename F>
void for_each_piece(const Region& clip, const Rect& r, const Rect& bounds, F&& f) {
    Rect target = r.intersect(bounds);
    if (target.empty()) return;
    for (const Rect& c : clip.rects()) {
        Rect piece = c.intersect(target);
        if (!piece.empty()) f(piece);
    }
}

}  // namespace

Surface::Surface(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(size_t(width_) * height_, 0),
      cell_map_(size_t(width_) * height_, 0),
      row_cells_(size_t(height_), 0) {}

void Surface::add_damage(const Rect& r) {
    if (r.empty()) return;
    damage_.add(r);
    if (damage_.rects().size() > max_damage_rects) {
        Rect b = damage_.bounds();
        damage_.clear();
        damage_.add(b);
    }
}

// ---------------------------------------------------------------- text cells

void Surface::add_cell(const TextCell& cell) {
    size_t at = size_t(cell.y) * width_ + cell.x;
    if (cell_map_[at]) release_cell(at);
    uint32_t index;
    if (!free_cells_.empty()) {
        index = free_cells_.back();
        free_cells_.pop_back();
        cells_[index] = cell;
    } else {
        index = uint32_t(cells_.size());
        cells_.push_back(cell);
    }
    cell_map_[at] = index + 1;
    ++row_cells_[cell.y];
    max_cell_width_ = std::max(max_cell_width_, cell.cell_width);
    max_cell_height_ = std::max(max_cell_height_, cell.cell_height);
}

void Surface::release_cell(size_t at) {
    free_cells_.push_back(cell_map_[at] - 1);
    cell_map_[at] = 0;
    --row_cells_[at / width_];
}

void Surface::forget_anchors(const Rect& r) {
    for (int y = r.top; y < r.bottom; ++y) {
        if (!row_cells_[y]) continue;
        size_t row = size_t(y) * width_;
        for (int x = r.left; x < r.right && row_cells_[y]; ++x)
            if (cell_map_[row + x]) release_cell(row + x);
    }
}

void Surface::forget_overlapping(const Rect& drawn) {
    if (!max_cell_width_) return;
    Rect scan{std::max(drawn.left - max_cell_width_ + 1, 0),
              std::max(drawn.top - max_cell_height_ + 1, 0), drawn.right, drawn.bottom};
    for (int y = scan.top; y < scan.bottom; ++y) {
        if (!row_cells_[y]) continue;
        size_t row = size_t(y) * width_;
        for (int x = scan.left; x < scan.right; ++x) {
            uint32_t index = cell_map_[row + x];
            if (!index) continue;
            const TextCell& c = cells_[index - 1];
            Rect cell{c.x, c.y, c.x + c.cell_width, c.y + c.cell_height};
            if (!cell.intersect(drawn).empty()) release_cell(row + x);
        }
    }
}

std::vector<TextCell> Surface::text_cells(const Rect& area) const {
    std::vector<TextCell> out;
    Rect a = area.intersect(bounds());
    for (int y = a.top; y < a.bottom; ++y) {
        if (!row_cells_[y]) continue;
        size_t row = size_t(y) * width_;
        for (int x = a.left; x < a.right; ++x)
            if (uint32_t index = cell_map_[row + x]) out.push_back(cells_[index - 1]);
    }
    return out;
}

// ---------------------------------------------------------------- drawing

void Surface::fill_rect(const Region& clip, const Rect& r, Pixel color) {
    for_each_piece(clip, r, bounds(), [&](const Rect& p) {
        for (int y = p.top; y < p.bottom; ++y)
            std::fill_n(&pixels_[size_t(y) * width_ + p.left], p.width(), color);
        forget_anchors(p);
        add_damage(p);
    });
}

void Surface::invert_rect(const Region& clip, const Rect& r) {
    for_each_piece(clip, r, bounds(), [&](const Rect& p) {
        for (int y = p.top; y < p.bottom; ++y) {
            Pixel* row = &pixels_[size_t(y) * width_ + p.left];
            for (int x = 0; x < p.width(); ++x) row[x] ^= 0x00FFFFFF;
        }
        add_damage(p);
    });
}

void Surface::mark_drawn(const Region& clip, const Rect& r) {
    for_each_piece(clip, r, bounds(), [&](const Rect& p) {
        forget_anchors(p);
        add_damage(p);
    });
}

void Surface::draw_pixels(const Region& clip, int x, int y, int w, int h, const Pixel* src,
                          int src_stride) {
    if (!src || w <= 0 || h <= 0) return;
    for_each_piece(clip, Rect{x, y, x + w, y + h}, bounds(), [&](const Rect& p) {
        for (int py = p.top; py < p.bottom; ++py)
            std::memcpy(&pixels_[size_t(py) * width_ + p.left],
                        src + ptrdiff_t(py - y) * src_stride + (p.left - x),
                        size_t(p.width()) * sizeof(Pixel));
        forget_anchors(p);
        add_damage(p);
    });
}

void Surface::draw_text(const Region& clip, int x, int y, const Font& font, const char* text,
                        int count, Pixel fg, Pixel bg, bool opaque, bool record_text) {
    if (!text || count <= 0 || font.width <= 0 || font.height <= 0) return;
    const int w = font.width;
    const int h = font.height;
    // Only the characters that can reach the surface are looked at.
    int64_t first = x < 0 ? std::min<int64_t>(count, -int64_t(x) / w) : 0;
    int64_t last = std::min<int64_t>(count, (int64_t(width_) - x + w - 1) / w);
    if (first >= last || y >= height_ || int64_t(y) + h <= 0) return;
    Rect line{int(x + first * w), y, int(std::min<int64_t>(x + last * w, width_)), y + h};
    const Pixel diff = fg ^ bg;

    for_each_piece(clip, line, bounds(), [&](const Rect& p) {
        forget_overlapping(p);
        for (int py = p.top; py < p.bottom; ++py) {
            const int row = py - y;
            Pixel* out = &pixels_[size_t(py) * width_];
            int64_t i = (int64_t(p.left) - x) / w;
            int cx = int(x + i * w);
            for (; cx < p.right; ++i, cx += w) {
                const uint8_t bits = font.glyph_row(uint8_t(text[i]), row);
                const uint32_t* m = glyph_masks.m[bits].data();
                int from = std::max(cx, p.left);
                int to = std::min(cx + w, p.right);
                Pixel* d = out + from;
                const uint32_t* mm = m + (from - cx);
                const int n = to - from;
                if (opaque) {
                    for (int k = 0; k < n; ++k) d[k] = bg ^ (diff & mm[k]);
                } else {
                    for (int k = 0; k < n; ++k) d[k] = (d[k] & ~mm[k]) | (fg & mm[k]);
                }
            }
        }
        add_damage(p);
    });

    if (!record_text || y < 0 || y >= height_) return;
    for (int64_t i = first; i < last; ++i) {
        int cx = int(x + i * w);
        if (cx < 0 || cx >= width_ || !clip.contains({cx, y})) continue;
        add_cell({cx, y, w, h, uint8_t(text[i])});
    }
}

void Surface::scroll(const Region& clip, const Rect& area, int dx, int dy) {
    Rect a = area.intersect(bounds());
    if (a.empty() || (dx == 0 && dy == 0)) return;
    // Destination pixels whose source lies inside the area too.
    Region dest = Region::intersection(clip, Region(a));
    dest.intersect(a.offset(dx, dy));
    if (dest.empty()) return;
    Rect src_box = dest.bounds().offset(-dx, -dy);

    // Copy the source first: the pieces of dest may overlap each other's sources.
    std::vector<Pixel> saved(size_t(src_box.width()) * src_box.height());
    for (int y = src_box.top; y < src_box.bottom; ++y)
        std::memcpy(&saved[size_t(y - src_box.top) * src_box.width()],
                    &pixels_[size_t(y) * width_ + src_box.left],
                    size_t(src_box.width()) * sizeof(Pixel));
    std::vector<TextCell> moved;
    for (const Rect& d : dest.rects())
        for (const TextCell& c : text_cells(d.offset(-dx, -dy))) {
            TextCell m = c;
            m.x += dx;
            m.y += dy;
            moved.push_back(m);
        }

    for (const Rect& d : dest.rects()) {
        for (int y = d.top; y < d.bottom; ++y)
            std::memcpy(&pixels_[size_t(y) * width_ + d.left],
                        &saved[size_t(y - dy - src_box.top) * src_box.width() +
                               (d.left - dx - src_box.left)],
                        size_t(d.width()) * sizeof(Pixel));
        forget_anchors(d);
        add_damage(d);
    }
    for (const TextCell& c : moved) add_cell(c);
}

}  // namespace w16
