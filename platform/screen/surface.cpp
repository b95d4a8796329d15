#include "screen/surface.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cwchar>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace w16 {

namespace {

// Past this many rectangles the damage becomes its bounding box: presenting a little
// more is cheaper than keeping a long list disjoint on every call.
constexpr size_t max_damage_rects = 16;
// Every drawing looks through what waits, so past this many pieces (a clip of many
// small rectangles cuts every drawing into as many) all is written.
constexpr size_t max_waiting_rects = 256;
// Smaller fills (frames, buttons) are written at once: waiting would cost more. So are
// thin ones (a frame's lines, and the strips left of a fill cut by what is drawn over
// it), which would only lengthen every look through what waits.
constexpr int64_t min_waiting_fill = 1024;
constexpr int min_waiting_side = 8;

bool fill_waits(const Rect& r) {
    return int64_t(r.width()) * r.height() >= min_waiting_fill && r.width() >= min_waiting_side &&
           r.height() >= min_waiting_side;
}

// Eight pixels of a glyph row at a time: a lane's mask is all ones where its bit of the
// glyph byte is set (bit 7 the leftmost pixel), and pixel = bg ^ ((fg ^ bg) & mask)
// needs no branch. Two 4-lane halves, as the baseline instruction set has no 8-lane
// registers.
using Lanes4 = uint32_t __attribute__((vector_size(16)));
struct Lanes {
    Lanes4 lo, hi;
    friend Lanes operator&(Lanes a, Lanes b) { return {a.lo & b.lo, a.hi & b.hi}; }
    friend Lanes operator|(Lanes a, Lanes b) { return {a.lo | b.lo, a.hi | b.hi}; }
    friend Lanes operator^(Lanes a, Lanes b) { return {a.lo ^ b.lo, a.hi ^ b.hi}; }
    Lanes operator~() const { return {~lo, ~hi}; }
};

inline Lanes splat8(Pixel p) { return {Lanes4{} + p, Lanes4{} + p}; }

struct ByteMasks {
    uint32_t lanes[256][8];
};

constexpr ByteMasks make_byte_masks() {
    ByteMasks m{};
    for (int b = 0; b < 256; ++b)
        for (int k = 0; k < 8; ++k) m.lanes[b][k] = (b & (0x80 >> k)) ? 0xFFFFFFFFu : 0u;
    return m;
}

constexpr ByteMasks byte_masks = make_byte_masks();

inline Lanes load8(const void* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void store8(Pixel* d, Lanes v) { std::memcpy(d, &v, sizeof v); }

// Below this many glyph rows in one call the table of a new colour pair costs more than
// it saves.
constexpr int64_t min_rows_for_table = 512;

// Pixels are 32 bits wide, as wchar_t is here: the C library's wide fill is the
// fastest store loop at hand.
static_assert(sizeof(wchar_t) == sizeof(Pixel));
inline void fill_row(Pixel* row, int count, Pixel color) {
    std::wmemset(reinterpret_cast<wchar_t*>(row), wchar_t(color), size_t(count));
}

// Rounded down and up, for negative numerators too (b > 0).
int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }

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

// Takes cut out of the disjoint rectangles of rects; scratch is working room.
void subtract_rect(std::vector<Rect>& rects, const Rect& cut, std::vector<Rect>& scratch) {
    scratch.clear();
    bool any = false;
    for (const Rect& r : rects) {
        const Rect c = r.intersect(cut);
        if (c.empty()) {
            scratch.push_back(r);
            continue;
        }
        any = true;
        for (const Rect& part : parts_outside(r, c))
            if (!part.empty()) scratch.push_back(part);
    }
    if (any) rects.swap(scratch);
}

}  // namespace

Surface::Surface(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(size_t(width_) * height_),
      cell_map_(size_t(width_) * height_),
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

uint32_t Surface::store_cell(const TextCell& cell) {
    if (free_cells_.empty()) {
        cells_.push_back(cell);
        return uint32_t(cells_.size() - 1);
    }
    uint32_t index = free_cells_.back();
    free_cells_.pop_back();
    cells_[index] = cell;
    return index;
}

void Surface::add_cell(const TextCell& cell) {
    size_t at = size_t(cell.y) * width_ + cell.x;
    if (uint32_t held = cell_map_[at]) {
        cells_[held - 1] = cell;  // a repaint of the same cell: no bookkeeping
        max_cell_width_ = std::max(max_cell_width_, cell.cell_width);
        max_cell_height_ = std::max(max_cell_height_, cell.cell_height);
        return;
    }
    cell_map_[at] = store_cell(cell) + 1;
    ++row_cells_[cell.y];
    max_cell_width_ = std::max(max_cell_width_, cell.cell_width);
    max_cell_height_ = std::max(max_cell_height_, cell.cell_height);
}

void Surface::release_cell(size_t at) {
    const uint32_t index = cell_map_[at] - 1;
    cells_[index].cell_width = 0;
    free_cells_.push_back(index);
    cell_map_[at] = 0;
    --row_cells_[at / width_];
}

void Surface::forget_anchors(const Rect& r) {
    const size_t live = cells_.size() - free_cells_.size();
    if (live == 0) return;
    // Only the rows that hold anchors are looked at; when they hold more pixels than
    // there are cells on the screen (a window erased whole), the cells are looked at.
    size_t anchor_rows = 0;
    for (int y = r.top; y < r.bottom; ++y) anchor_rows += row_cells_[y] != 0;
    if (anchor_rows * size_t(r.width()) > 8 * cells_.size()) {
        for (size_t i = 0; i < cells_.size(); ++i) {
            const TextCell& c = cells_[i];
            size_t at = size_t(c.y) * width_ + c.x;
            if (c.x < r.left || c.x >= r.right || c.y < r.top || c.y >= r.bottom) continue;
            if (c.cell_width) release_cell(at);
        }
        return;
    }
    for (int y = r.top; y < r.bottom; ++y) {
        if (!row_cells_[y]) continue;
        const size_t row = size_t(y) * width_;
        const uint32_t* map = &cell_map_[row];
        for (int x = r.left; x < r.right; ++x)
            if (map[x]) {
                release_cell(row + x);
                if (!row_cells_[y]) break;
            }
    }
}

void Surface::forget_overlapping(const Rect& drawn, const TextRun* run) {
    if (!max_cell_width_) return;
    Rect scan{std::max(drawn.left - max_cell_width_ + 1, 0),
              std::max(drawn.top - max_cell_height_ + 1, 0), drawn.right, drawn.bottom};
    for (int y = scan.top; y < scan.bottom; ++y) {
        if (!row_cells_[y]) continue;
        size_t row = size_t(y) * width_;
        // On the run's own row the cells it draws again in the piece are every width
        // pixels from its start: those are told apart without a division.
        const bool own_row = run && y == run->y;
        int64_t aligned = 0;
        if (own_row) {
            const int64_t d = int64_t(scan.left) - run->x;
            aligned = run->x + (d >= 0 ? (d + run->width - 1) / run->width : -(-d / run->width)) * run->width;
        }
        for (int x = scan.left; x < scan.right; ++x) {
            uint32_t index = cell_map_[row + x];
            if (!index) continue;
            const TextCell& c = cells_[index - 1];
            if (own_row) {
                while (aligned < x) aligned += run->width;
                if (aligned == x && c.cell_width == run->width && c.cell_height == run->height &&
                    drawn.contains({x, y}))
                    continue;
            }
            Rect cell{c.x, c.y, c.x + c.cell_width, c.y + c.cell_height};
            if (cell.intersect(drawn).empty()) continue;
            // A cell that the run records again in the same place is overwritten there.
            if (run && run->replaces_in_place(c)) continue;
            release_cell(row + x);
        }
    }
}

bool Surface::TextRun::replaces_in_place(const TextCell& c) const {
    if (c.y != y || c.cell_width != width || c.cell_height != height) return false;
    int64_t offset = int64_t(c.x) - x;
    if (offset < first * width || offset >= last * width || offset % width) return false;
    return clip->contains({c.x, c.y}) || text[offset / width] == c.ch;
}

std::vector<TextCell> Surface::text_cells(const Rect& area) const {
    settle();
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

void Surface::fill_now(const Region& clip, const Rect& r, Pixel color) {
    for_each_piece(clip, r, bounds(), [&](const Rect& p) {
        cover(p);
        for (int y = p.top; y < p.bottom; ++y) fill_row(&pixels_[size_t(y) * width_ + p.left], p.width(), color);
        forget_anchors(p);
        add_damage(p);
    });
}

void Surface::fill_rect(const Region& clip, const Rect& r, Pixel color) {
    // A large fill waits: what is drawn over it or scrolled away is then never written.
    if (deferred_ && fill_waits(r)) return fill_rect_later(clip, r, color);
    fill_now(clip, r, color);
}

void Surface::set_deferred(bool on) {
    deferred_ = on;
    if (!on) settle();
}

void Surface::fill_rect_later(const Region& clip, const Rect& r, Pixel color) {
    if (!deferred_) return fill_now(clip, r, color);
    for_each_piece(clip, r, bounds(), [&](const Rect& p) {
        // Inside a fill of its colour that waits (a console's empty rows erased again),
        // it changes nothing that waits.
        if (!later_.fill_holds(p, color)) {
            cover(p);
            later_.push(Waiting::fill(p, color));
        }
        forget_anchors(p);
        add_damage(p);
    });
    if (later_.size() > max_waiting_rects) write_later();
}

void Surface::WaitingList::push(Waiting w) {
    rect_keys_.push_back(key(w.rect));
    reach_keys_.push_back(key(w.rect.unite(w.cells)));
    items_.push_back(std::move(w));
}

void Surface::WaitingList::remove(size_t i) {
    if (i + 1 != items_.size()) {
        items_[i] = std::move(items_.back());
        rect_keys_[i] = rect_keys_.back();
        reach_keys_[i] = reach_keys_.back();
    }
    items_.pop_back();
    rect_keys_.pop_back();
    reach_keys_.pop_back();
}

void Surface::WaitingList::set_keys(size_t i) {
    const Waiting& w = items_[i];
    rect_keys_[i] = key(w.rect);
    reach_keys_[i] = key(w.rect.unite(w.cells));
}

void Surface::WaitingList::shift(size_t i, int dx, int dy) {
    items_[i].move_by(dx, dy);
    set_keys(i);
}

void Surface::WaitingList::replace(size_t i, Waiting w) {
    items_[i] = std::move(w);
    set_keys(i);
}

std::vector<Surface::Waiting> Surface::WaitingList::take() {
    std::vector<Waiting> all;
    all.swap(items_);
    rect_keys_.clear();
    reach_keys_.clear();
    return all;
}

size_t Surface::WaitingList::next_meeting(size_t from, const Rect& p, bool cells) const {
    return next_meeting(from, cells ? reach_keys_ : rect_keys_, p);
}

size_t Surface::WaitingList::next_meeting(size_t from, const std::vector<Key>& keys, const Rect& p) const {
    const Key limit{p.right, p.bottom, -p.left, -p.top};
    const size_t n = keys.size();
    for (size_t i = from; i < n; ++i) {
#if defined(__SSE2__)
        const __m128i below = _mm_cmplt_epi32(__m128i(keys[i]), __m128i(limit));
        if (_mm_movemask_epi8(below) == 0xFFFF) return i;
#else
        const Key below = keys[i] < limit;
        if (below[0] & below[1] & below[2] & below[3]) return i;
#endif
    }
    return n;
}

bool Surface::WaitingList::fill_holds(const Rect& r, Pixel color) const {
    // The rectangles are apart: one that holds r is the only one to meet it.
    const size_t i = next_meeting(0, rect_keys_, r);
    if (i == items_.size()) return false;
    const Waiting& w = items_[i];
    return !w.run && w.color == color && w.rect.intersect(r) == r;
}

size_t Surface::WaitingList::next_touching(size_t from, const Rect& b) const {
    const size_t n = items_.size();
    for (size_t i = from; i < n; ++i) {
        const Rect& a = items_[i].rect;
        const bool stacked = a.left == b.left && a.right == b.right && (a.bottom == b.top || b.bottom == a.top);
        const bool side_by_side = a.top == b.top && a.bottom == b.bottom && (a.right == b.left || b.right == a.left);
        if (stacked || side_by_side) return i;
    }
    return n;
}

Surface::Waiting Surface::Waiting::text(const Rect& r, std::shared_ptr<Run> run, int x, int y) {
    Waiting w{r, run->bg, std::move(run), x, y, {}};
    const Run& t = *w.run;
    if (!t.record) return w;
    // The anchors inside r: the rows from the first at or below its top edge to the last
    // above its bottom edge, and in them the columns from the first at or right of its
    // left edge to the last left of its right edge, within the characters.
    const int cw = t.font.width;
    const int ch = t.font.height;
    const int64_t top = std::max<int64_t>(0, ceil_div(int64_t(r.top) - y, ch));
    const int64_t bottom = std::min<int64_t>(t.rows(), ceil_div(int64_t(r.bottom) - y, ch));
    const int64_t first = std::max<int64_t>(0, (int64_t(r.left) - x + cw - 1) / cw);
    const int64_t last = std::min<int64_t>(t.columns, (int64_t(r.right) - x + cw - 1) / cw);
    if (top < bottom && first < last)
        w.cells = {int(x + first * cw), int(y + top * ch), int(x + last * cw), int(y + bottom * ch)};
    return w;
}

Rect Surface::Waiting::rows_meeting(const Rect& p) const {
    const Rect reach = rect.unite(cells);
    const int h = run->font.height;
    const int64_t top = y + floor_div(int64_t(std::max(p.top, reach.top)) - y, h) * h;
    const int64_t bottom = y + ceil_div(int64_t(std::min(p.bottom, reach.bottom)) - y, h) * h;
    return {rect.left, int(std::max<int64_t>(top, rect.top)), rect.right, int(std::min<int64_t>(bottom, rect.bottom))};
}

Rect Surface::Waiting::rows_within(const Rect& p) const {
    if (p.left > rect.left || p.right < rect.right) return {};
    const int h = run->font.height;
    const int64_t top = p.top <= rect.top ? rect.top : y + ceil_div(int64_t(p.top) - y, h) * h;
    const int64_t bottom = p.bottom >= rect.bottom ? rect.bottom : y + floor_div(int64_t(p.bottom) - y, h) * h;
    if (top >= bottom) return {};
    return {rect.left, int(top), rect.right, int(bottom)};
}

bool Surface::Run::looks_like(const Run& o) const {
    return font.width == o.font.width && font.height == o.font.height && font.rows == o.font.rows &&
           font.wide_rows == o.font.wide_rows && font.advances == o.font.advances && fg == o.fg && bg == o.bg &&
           record == o.record;
}

Surface::Waiting Surface::Waiting::piece(const Rect& part) const {
    return run ? text(part, run, x, y) : fill(part, color);
}

void Surface::Waiting::move_by(int dx, int dy) {
    rect = rect.offset(dx, dy);
    if (!cells.empty()) cells = cells.offset(dx, dy);
    x += dx;
    y += dy;
}

void Surface::write_waiting(const Waiting& w) {
    if (!w.run) {
        for (int y = w.rect.top; y < w.rect.bottom; ++y)
            fill_row(&pixels_[size_t(y) * width_ + w.rect.left], w.rect.width(), w.color);
        return;
    }
    const Run& run = *w.run;
    const int h = run.font.height;
    // Row by row: each row's glyphs over the part of the rectangle in its cells.
    const int64_t first = std::max<int64_t>(0, floor_div(int64_t(w.rect.top) - w.y, h));
    const int64_t end = std::min<int64_t>(run.rows(), ceil_div(int64_t(w.rect.bottom) - w.y, h));
    for (int64_t k = first; k < end; ++k) {
        const int top = int(w.y + k * h);
        const Rect band = w.rect.intersect({w.rect.left, top, w.rect.right, top + h});
        if (!band.empty()) draw_glyphs(band, w.x, top, run.font, run.row(int(k)), run.fg, run.bg, true, run.columns);
    }
    const int cw = run.font.width;
    for (int cy = w.cells.top; cy < w.cells.bottom; cy += h) {
        const uint8_t* chars = run.row((cy - w.y) / h);
        for (int cx = w.cells.left; cx < w.cells.right; cx += cw)
            add_cell({cx, cy, cw, h, chars[(cx - w.x) / cw], cw});
    }
}

void Surface::write_later() {
    // Written from a list of its own: writing a text piece records its cells, which
    // looks at nothing that waits.
    for (const Waiting& w : later_.take()) write_waiting(w);
}

void Surface::cover(const Rect& p, Cover how) {
    const bool cells_count = how != Cover::drop;
    // Most drawing meets nothing that waits, and is let through at a glance.
    size_t i = later_.next_meeting(0, p, cells_count);
    if (i == later_.size()) return;
    std::vector<Waiting>& cut = cut_;
    cut.clear();
    // What p meets leaves the list (the last entry takes its place, and is looked at
    // next); what of it stays joins the list again after.
    for (; i < later_.size(); i = later_.next_meeting(i, p, cells_count)) {
        const Waiting& w = later_[i];
        const size_t pieces_before = cut.size();
        const Rect in = w.rect.intersect(p);
        // Drawn over whole, it goes: its cells, anchored inside p, are ones that opaque
        // text over p forgets too.
        if (how != Cover::keep && in == w.rect) {
            later_.remove(i);
            continue;
        }
        if (w.run && how != Cover::drop) {
            // Of several rows, those that p meets are written and the others wait on; rows
            // that opaque text covers whole go unwritten, as a piece covered whole does.
            const bool rows = w.run->rows() > 1;
            const Rect hit = rows ? w.rows_meeting(p) : w.rect;
            const Rect gone = rows && how == Cover::text ? w.rows_within(p) : Rect{};
            const Rect& o = w.rect;
            if (o.top < hit.top) cut.push_back(w.piece({o.left, o.top, o.right, hit.top}));
            if (hit.bottom < o.bottom) cut.push_back(w.piece({o.left, hit.bottom, o.right, o.bottom}));
            if (!gone.empty()) {
                if (hit.top < gone.top) write_waiting(w.piece({o.left, hit.top, o.right, gone.top}));
                if (gone.bottom < hit.bottom) write_waiting(w.piece({o.left, gone.bottom, o.right, hit.bottom}));
            } else if (hit == o) {
                write_waiting(w);
            } else {
                write_waiting(w.piece(hit));
            }
        } else {
            if (how == Cover::keep)
                for (int y = in.top; y < in.bottom; ++y)
                    fill_row(&pixels_[size_t(y) * width_ + in.left], in.width(), w.color);
            // What lies outside p stays, in at most four pieces: the bands above and
            // below p, and the parts left and right of it between.
            const Rect& o = w.rect;
            for (const Rect& piece : parts_outside(o, in))
                if (!piece.empty()) cut.push_back(w.piece(piece));
        }
        // What stays of it in one piece (a console's empty rows under the line written)
        // takes its place: a piece cut from it joins nothing that it did not.
        if (cut.size() == pieces_before + 1 && (cut.back().run || fill_waits(cut.back().rect))) {
            later_.replace(i++, std::move(cut.back()));
            cut.pop_back();
            continue;
        }
        later_.remove(i);
    }
    for (Waiting& w : cut) push_merged(std::move(w));
    cut.clear();
    // Drawing here and there over what waits cuts it into ever more rectangles: past a
    // limit it is cheaper written.
    if (later_.size() > max_waiting_rects) write_later();
}

void Surface::push_merged(Waiting w) {
    if (!w.run && !fill_waits(w.rect)) {
        write_waiting(w);
        return;
    }
    auto same_kind = [&](const Waiting& o) {
        return w.run ? o.run == w.run && o.x == w.x && o.y == w.y : !o.run && o.color == w.color;
    };
    // A piece that takes in one beside it grows and looks again.
    for (size_t t = later_.next_touching(0, w.rect); t < later_.size();) {
        if (!same_kind(later_[t])) {
            t = later_.next_touching(t + 1, w.rect);
            continue;
        }
        w = w.piece(w.rect.unite(later_[t].rect));
        later_.remove(t);
        t = later_.next_touching(0, w.rect);
    }
    later_.push(std::move(w));
}

bool Surface::stack_row(const Rect& r, int x, const Run& look, const uint8_t* chars) {
    // The piece the last row joined is most likely the one the next joins.
    if (row_hint_ < later_.size() && join_row(row_hint_, r, x, look, chars)) return true;
    // The piece above shares r's top edge, and so meets the pixel row above r.
    const Rect edge{r.left, r.top - 1, r.right, r.top};
    for (size_t t = later_.next_meeting(0, edge); t < later_.size(); t = later_.next_meeting(t + 1, edge))
        if (join_row(t, r, x, look, chars)) {
            row_hint_ = t;
            return true;
        }
    return false;
}

bool Surface::join_row(size_t t, const Rect& r, int x, const Run& look, const uint8_t* chars) {
    const int h = look.font.height;
    const Waiting& above = later_[t];
    const Rect& a = above.rect;
    if (a.bottom != r.top || a.left != r.left || a.right != r.right || !above.run || above.x != x ||
        (r.top - above.y) % h || !above.run->looks_like(look))
        return false;
    // The rows the two rectangles span, as many columns as they need.
    const Run& old = *above.run;
    const int first = int(floor_div(int64_t(a.top) - above.y, h));
    const int end = (r.top - above.y) / h;
    const int columns = int(ceil_div(int64_t(r.right) - x, look.font.width));
    if (first < 0 || end > old.rows() || columns > old.columns) return false;
    const Rect both = a.unite(r);
    const int top = above.y + first * h;
    // Held by this piece alone and ending at the row above, the run grows in place, and
    // the rows scrolled out of it go once they outnumber those still in it.
    if (above.run.use_count() == 1 && end == old.rows() && columns == old.columns) {
        std::string& rows = above.run->chars;
        const int gone = first > end - first ? first : 0;
        rows.erase(0, size_t(gone) * columns);
        rows.append(reinterpret_cast<const char*>(chars), size_t(columns));
        // Its cells gain the new row's: the same columns, as the rectangles span the
        // same, unless none of its rows had its anchors inside it.
        later_.change(t, [&](Waiting& w) {
            w.rect = both;
            w.y += gone * h;
            if (!w.cells.empty()) w.cells.bottom += h;
            else if (look.record) w.cells = Waiting::text(both, w.run, x, w.y).cells;
        });
        return true;
    }
    auto run = std::make_shared<Run>(Run{look.font, look.fg, look.bg, look.record, columns, {}});
    // Room for as many rows again, to grow in place.
    run->chars.reserve(size_t(end - first + 1) * 2 * columns);
    for (int k = first; k < end; ++k) run->chars.append(reinterpret_cast<const char*>(old.row(k)), size_t(columns));
    run->chars.append(reinterpret_cast<const char*>(chars), size_t(columns));
    later_.replace(t, Waiting::text(both, std::move(run), x, top));
    return true;
}

Pixel* Surface::overwrite(const Rect& r) {
    cover(r);
    return pixels_.data();
}

void Surface::invert_rect(const Region& clip, const Rect& r) {
    for_each_piece(clip, r, bounds(), [&](const Rect& p) {
        cover(p, Cover::keep);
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
        cover(p);
        for (int py = p.top; py < p.bottom; ++py)
            std::memcpy(&pixels_[size_t(py) * width_ + p.left],
                        src + ptrdiff_t(py - y) * src_stride + (p.left - x),
                        size_t(p.width()) * sizeof(Pixel));
        forget_anchors(p);
        add_damage(p);
    });
}

const Pixel* Surface::opaque_table(Pixel fg, Pixel bg, int64_t rows) {
    if (opaque_rows_.size() == 256 * 8 && opaque_fg_ == fg && opaque_bg_ == bg) return opaque_rows_.data();
    if (rows < min_rows_for_table) return nullptr;
    const Lanes bg8 = splat8(bg);
    const Lanes diff8 = splat8(fg) ^ bg8;
    opaque_rows_.resize(256 * 8);
    for (int k = 0; k < 256; ++k) store8(&opaque_rows_[size_t(k) * 8], bg8 ^ (diff8 & load8(byte_masks.lanes[k])));
    opaque_fg_ = fg;
    opaque_bg_ = bg;
    return opaque_rows_.data();
}

void Surface::draw_glyphs(const Rect& p, int x, int y, const Glyphs& font, const uint8_t* chars, Pixel fg,
                          Pixel bg, bool opaque, int64_t count) {
    const int w = font.width;
    const int h = font.height;
    // Locals, not members: the stores below may alias anything as far as the compiler
    // knows, and would force every member to be read again.
    const uint8_t* const glyphs = font.rows;
    const size_t glyph_size = size_t(h);
    const size_t stride = size_t(width_);
    Pixel* const base = pixels_.data();
    const bool solid = opaque;
    // Bits past the cell's width are never drawn.
    const uint8_t width_bits = uint8_t(0xFF << (8 - std::min(w, 8)));
    const Lanes fg8 = splat8(fg);
    const Lanes bg8 = splat8(bg);
    const Lanes diff8 = fg8 ^ bg8;
    const int64_t first_in = (int64_t(p.left) - x) / w;
    const int64_t end_in = std::min<int64_t>(count, (int64_t(p.right) - x + w - 1) / w);
    const int rows = p.height();
    const int top = p.top - y;
    const Pixel* const table = solid && w <= 8 ? opaque_table(fg, bg, (end_in - first_in) * rows) : nullptr;
    // Whole cells whose eight pixels from the cell's left lie in the piece are drawn
    // eight pixels a store, left to right: in a narrower font a store runs into the
    // next cell, which is drawn after it. The cells at the piece's edges are drawn
    // alone, after them.
    const int64_t fast_first = (int64_t(p.left) - x + w - 1) / w;
    const int64_t room = int64_t(p.right) - x - 8;
    const int64_t fast_last = std::max(fast_first, std::min(room < 0 ? 0 : room / w + 1, end_in));
    if (fast_first < fast_last) {
        Pixel* const row = base + size_t(p.top) * stride + size_t(x + fast_first * w);
        for (int64_t i = fast_first; i < fast_last; ++i) {
            const uint8_t* glyph = glyphs + chars[i] * glyph_size + top;
            Pixel* d = row + (i - fast_first) * w;
            if (table) {
                for (int r = 0; r < rows; ++r, d += stride)
                    std::memcpy(d, table + size_t(glyph[r] & width_bits) * 8, 8 * sizeof(Pixel));
            } else if (solid) {
                for (int r = 0; r < rows; ++r, d += stride)
                    store8(d, bg8 ^ (diff8 & load8(byte_masks.lanes[glyph[r] & width_bits])));
            } else {
                for (int r = 0; r < rows; ++r, d += stride) {
                    const Lanes m = load8(byte_masks.lanes[glyph[r] & width_bits]);
                    store8(d, (load8(d) & ~m) | (fg8 & m));
                }
            }
        }
    }
    // A cell cut by the piece, or one whose eight pixels would leave it: expand, then
    // copy its visible columns from..to-1.
    auto draw_alone = [&](int64_t i) {
        const uint8_t* glyph = glyphs + chars[i] * glyph_size + top;
        const int cx = int(x + i * w);
        const int from = std::max(cx, p.left) - cx;
        const int to = std::min(cx + std::min(w, 8), p.right) - cx;
        if (from >= to) return;
        Pixel* d = base + size_t(p.top) * stride + (cx + from);
        for (int r = 0; r < rows; ++r, d += stride) {
            const Lanes m = load8(byte_masks.lanes[glyph[r] & width_bits]);
            Pixel px[8] = {};
            if (solid) {
                store8(px, bg8 ^ (diff8 & m));
            } else {
                std::memcpy(px + from, d, size_t(to - from) * sizeof(Pixel));
                store8(px, (load8(px) & ~m) | (fg8 & m));
            }
            std::memcpy(d, px + from, size_t(to - from) * sizeof(Pixel));
        }
    };
    for (int64_t i = first_in; i < std::min(fast_first, end_in); ++i) draw_alone(i);
    for (int64_t i = fast_last; i < end_in; ++i) draw_alone(i);
}

void Surface::draw_text(const Region& clip, int x, int y, const Glyphs& font, const char* text,
                        int count, Pixel fg, Pixel bg, bool opaque, bool record_text) {
    if (!text || count <= 0 || font.width <= 0 || font.height <= 0) return;
    if (font.proportional()) {
        // The cells' extent is the characters' advances: the whole band is written first.
        cover({0, y, width_, int(std::min<int64_t>(int64_t(y) + font.height, height_))}, Cover::keep);
        draw_proportional(clip, x, y, font, text, count, fg, bg, opaque, record_text);
        return;
    }
    const int w = font.width;
    const int h = font.height;
    // Only the characters that can reach the surface are looked at.
    int64_t first = x < 0 ? std::min<int64_t>(count, -int64_t(x) / w) : 0;
    int64_t last = std::min<int64_t>(count, (int64_t(width_) - x + w - 1) / w);
    if (first >= last || y >= height_ || int64_t(y) + h <= 0) return;
    Rect line{int(x + first * w), y, int(std::min<int64_t>(x + last * w, width_)), y + h};
    const uint8_t* const chars = reinterpret_cast<const uint8_t*>(text);
    const bool cells_in_view = record_text && y >= 0;
    // Text over a row whose cells are in the map (one read since it was drawn) is drawn
    // at once: its cells are then replaced in place, which costs less than forgetting
    // them for new ones that wait.
    const bool row_in_map = cells_in_view && y < height_ && row_cells_[size_t(y)] != 0;
    if (deferred_ && opaque && w <= 8 && !row_in_map &&
        draw_text_later(clip, line, font, chars + first, last - first, fg, bg, cells_in_view))
        return;
    // Transparent glyphs show what lies under them, and either kind is compared with it.
    cover(line, Cover::keep);
    const TextRun run{&clip, x, y, w, h, first, last, chars};
    for_each_piece(clip, line, bounds(), [&](const Rect& p) {
        forget_overlapping(p, cells_in_view ? &run : nullptr);
        draw_glyphs(p, x, y, font, chars, fg, bg, opaque, last);
        add_damage(p);
    });

    if (!cells_in_view) return;
    // The clip's rectangle that held the last anchor most likely holds the next.
    Rect holder;
    for (int64_t i = first; i < last; ++i) {
        int cx = int(x + i * w);
        if (cx < 0 || cx >= width_) continue;
        if (!holder.contains({cx, y})) {
            holder = Rect{};
            for (const Rect& c : clip.rects())
                if (c.contains({cx, y})) holder = c;
        }
        // A cell that the clip cuts, its anchor outside, counts when the whole cell now
        // shows the character: the rest was drawn before, and a window lying over that
        // part of it has just gone.
        if (holder.empty() &&
            (!clip.intersects({cx, y, cx + w, y + h}) || !shows_glyph(cx, y, font, chars[i], fg, bg, opaque)))
            continue;
        add_cell({cx, y, w, h, uint8_t(text[i]), w});
    }
}

bool Surface::draw_text_later(const Region& clip, const Rect& line, const Glyphs& font, const uint8_t* chars,
                              int64_t count, Pixel fg, Pixel bg, bool record) {
    // The pieces: with cells, each must start at a cell's edge on the cells' own row, so
    // that every cell it shows has its anchor in the clip (a cut cell is compared with
    // what lies under it, which is done at once).
    std::vector<Rect>& pieces = text_pieces_;
    pieces.clear();
    for_each_piece(clip, line, bounds(), [&](const Rect& p) { pieces.push_back(p); });
    if (pieces.empty()) return true;
    const int w = font.width;
    if (record)
        for (const Rect& p : pieces)
            if (p.top != line.top || (p.left - line.left) % w) return false;
    const Run look{font, fg, bg, record, int(count), {}};
    std::shared_ptr<Run> run;  // made for the first piece that does not join a row above
    for (const Rect& p : pieces) cover(p, Cover::text);
    for (const Rect& p : pieces) {
        forget_overlapping(p);
        if (p.top != line.top || p.bottom != line.bottom || !stack_row(p, line.left, look, chars)) {
            if (!run) {
                run = std::make_shared<Run>(look);
                run->chars.assign(reinterpret_cast<const char*>(chars), size_t(count));
            }
            later_.push(Waiting::text(p, run, line.left, line.top));
        }
        add_damage(p);
    }
    if (later_.size() > max_waiting_rects) write_later();
    return true;
}

// Proportional text is short (captions, menus, message boxes): drawn pixel by pixel,
// each character in a cell as wide as its advance.
void Surface::draw_proportional(const Region& clip, int x, int y, const Glyphs& font, const char* text,
                                int count, Pixel fg, Pixel bg, bool opaque, bool record_text) {
    const uint8_t* const chars = reinterpret_cast<const uint8_t*>(text);
    const int h = font.height;
    if (y >= height_ || int64_t(y) + h <= 0) return;
    int64_t cx = x;
    for (int i = 0; i < count && cx < width_; ++i) {
        const uint8_t ch = chars[i];
        const int w = font.advance(ch);
        const int64_t left = cx;
        cx += w;
        if (w <= 0 || cx <= 0) continue;
        const Rect cell{int(left), y, int(cx), y + h};
        for_each_piece(clip, cell, bounds(), [&](const Rect& p) {
            forget_overlapping(p);
            for (int py = p.top; py < p.bottom; ++py) {
                const uint16_t bits = font.row_bits(ch, py - y);
                Pixel* d = pixels_.data() + size_t(py) * size_t(width_);
                for (int px = p.left; px < p.right; ++px) {
                    const bool ink = (bits & (0x8000 >> (px - cell.left))) != 0;
                    if (ink) d[px] = fg;
                    else if (opaque) d[px] = bg;
                }
            }
            add_damage(p);
        });
        if (!record_text || y < 0 || cell.left < 0) continue;
        if (!clip.contains({cell.left, y}) &&
            (!clip.intersects(cell) || !shows_glyph(cell.left, y, font, ch, fg, bg, opaque)))
            continue;
        add_cell({cell.left, y, w, h, ch, font.width, true});
    }
}

bool Surface::shows_glyph(int x, int y, const Glyphs& font, uint8_t ch, Pixel fg, Pixel bg, bool opaque) const {
    const int w = font.advance(ch);
    if (w > 16 || x < 0 || y < 0 || x + w > width_ || y + font.height > height_) return false;
    for (int r = 0; r < font.height; ++r) {
        const Pixel* d = pixels_.data() + size_t(y + r) * size_t(width_) + x;
        const uint16_t bits = font.row_bits(ch, r);
        for (int k = 0; k < w; ++k) {
            const bool ink = (bits & (0x8000 >> k)) != 0;
            if (ink ? d[k] != fg : opaque && d[k] != bg) return false;
        }
    }
    return true;
}

void Surface::scroll(const Region& clip, const Rect& area, int dx, int dy) {
    Rect a = area.intersect(bounds());
    if (a.empty() || (dx == 0 && dy == 0)) return;
    // Destination pixels whose source lies inside the area too.
    Region dest = clip;
    dest.intersect(a.intersect(a.offset(dx, dy)));
    if (dest.empty()) return;

    // What waits moves as the pixels would: the part of each piece in the source is
    // copied to its place in dest, and what stood in dest goes. The pixels under a copy
    // need not move, as the copy is written over them.
    // Copies cut from pieces and what stays of them, joined to what they lie beside once
    // all has moved: the same drawing scrolled in steps would otherwise stay in strips
    // a step high.
    std::vector<Waiting>& moved = cut_;
    moved.clear();
    std::vector<Rect>& still = scroll_still_;  // dest pixels whose source holds nothing that waits
    still.assign(dest.rects().begin(), dest.rects().end());
    if (!later_.empty()) {
        const Rect box = dest.bounds();
        const Rect source = box.offset(-dx, -dy);
        const bool one_piece = dest.rects().size() == 1;
        std::vector<Rect>& copied = scroll_copied_;  // the copies' rectangles, apart and inside dest
        copied.clear();

        // Downward, so that the last entry, which takes the place of one that goes, has
        // been looked at already or is new.
        for (size_t k = later_.size(); k-- > 0;) {
            const Rect r = later_[k].rect;
            const bool in_dest = !box.intersect(r).empty() && (one_piece || dest.intersects(r));
            // Its part in the source is copied to dest. A piece wholly inside the source
            // of a one-rectangle scroll (most of a scrolled window) moves whole, in its
            // own slot, and what stays of it where it was is added.
            if (one_piece && source.intersect(r) == r) {
                copied.push_back(r.offset(dx, dy));
                if (in_dest && box.intersect(r) == r) {
                    later_.shift(k, dx, dy);
                    continue;
                }
                Waiting w = later_[k];
                later_.shift(k, dx, dy);
                if (!in_dest) {
                    later_.push(std::move(w));
                    continue;
                }
                const size_t before = moved.size();
                rest_outside(w, dest, moved);
                // A fill whose rest lies beside where it went (a window's empty rows
                // scrolled up) waits as one fill over both, in the slot it moved in.
                const Rect to = r.offset(dx, dy);
                if (!w.run && moved.size() == before + 1) {
                    const Rect rest = moved.back().rect, both = rest.unite(to);
                    if (int64_t(both.width()) * both.height() ==
                        int64_t(rest.width()) * rest.height() + int64_t(to.width()) * to.height()) {
                        moved.pop_back();
                        later_.replace(k, Waiting::fill(both, w.color));
                    }
                }
                continue;
            }
            const Waiting w = later_[k];
            for (const Rect& d : dest.rects()) {
                const Rect from = w.rect.intersect(d.offset(-dx, -dy));
                if (from.empty()) continue;
                Waiting copy = w.piece(from);
                copy.move_by(dx, dy);
                moved.push_back(std::move(copy));
                copied.push_back(from.offset(dx, dy));
            }
            // What of it stood in dest goes; the rest stays.
            if (!in_dest) continue;
            later_.remove(k);
            rest_outside(w, dest, moved);
        }
        // The copies lie apart inside dest: when they fill it, no pixel moves.
        int64_t area = 0, copied_area = 0;
        for (const Rect& d : dest.rects()) area += int64_t(d.width()) * d.height();
        for (const Rect& c : copied) copied_area += int64_t(c.width()) * c.height();
        if (copied_area == area) still.clear();
        else
            for (const Rect& c : copied) subtract_rect(still, c, rect_scratch_);
    }

    // In place. Every piece moves by the same offset, so taking the rows against the
    // move (bottom up when it goes down) and, in a row moved sideways, the pieces
    // against it, reads every source before a destination overwrites it; within one
    // piece's row memmove copes with the overlap.
    std::vector<Rect>& pieces = still;
    std::sort(pieces.begin(), pieces.end(), [dx](const Rect& p, const Rect& q) {
        return dx > 0 ? p.left > q.left : p.left < q.left;
    });
    const Rect box = dest.bounds();
    Pixel* const base = pixels_.data();
    for (int i = 0; !pieces.empty() && i < box.height(); ++i) {
        const int y = dy > 0 ? box.bottom - 1 - i : box.top + i;
        for (const Rect& d : pieces)
            if (y >= d.top && y < d.bottom)
                std::memmove(base + size_t(y) * width_ + d.left,
                             base + size_t(y - dy) * width_ + (d.left - dx),
                             size_t(d.width()) * sizeof(Pixel));
    }
    for (const Rect& d : dest.rects()) add_damage(d);
    move_cells(dest, dx, dy);
    for (Waiting& w : moved) push_merged(std::move(w));
    moved.clear();
    if (later_.size() > max_waiting_rects) write_later();
}

void Surface::rest_outside(const Waiting& w, const Region& dest, std::vector<Waiting>& out) {
    std::vector<Rect>& rest = scroll_rest_;
    rest.assign(1, w.rect);
    for (const Rect& d : dest.rects()) subtract_rect(rest, d, rect_scratch_);
    for (const Rect& r : rest) out.push_back(w.piece(r));
}

void Surface::move_cells(const Region& dest, int dx, int dy) {
    if (cells_.size() == free_cells_.size()) {
        // None in the map: nothing to look at, now or (the slots gone) next time.
        cells_.clear();
        free_cells_.clear();
        return;
    }
    const auto& pieces = dest.rects();
    const Rect box = dest.bounds();
    // The cells are looked at one by one, which costs far less than the pixels of their
    // rows. One anchored in dest is overwritten: it is gone unless it moves itself. One
    // anchored in the source moves by (dx, dy): in its own slot when its old anchor is
    // overwritten, as a copy when that lies in what the move uncovers, which keeps it.
    const Rect source_box = box.offset(-dx, -dy);
    const Rect reach = box.unite(source_box);
    // Most scrolls move one rectangle: dest is then its bounding box.
    const bool one_piece = pieces.size() == 1;
    auto in_dest = [&](Point p) { return box.contains(p) && (one_piece || dest.contains(p)); };
    // A cell's old anchor is cleared as soon as it is seen, as no later look needs it;
    // the new anchors are set after all are cleared.
    std::vector<uint32_t>& moving = moving_cells_;
    moving.clear();
    for (uint32_t i = 0; i < cells_.size(); ++i) {
        TextCell& c = cells_[i];
        if (!c.cell_width || !reach.contains({c.x, c.y})) continue;
        const bool covered = in_dest({c.x, c.y});
        const bool moves = source_box.contains({c.x, c.y}) && in_dest({c.x + dx, c.y + dy});
        if (covered) {
            cell_map_[size_t(c.y) * width_ + c.x] = 0;
            --row_cells_[c.y];
        }
        if (moves) {
            // Moved in its own slot when its old anchor is overwritten; as a copy (the
            // top bit marks it) when that lies in what the move uncovers.
            moving.push_back(covered ? i : i | 0x80000000u);
        } else if (covered) {
            c.cell_width = 0;
            free_cells_.push_back(i);
        }
    }
    for (uint32_t entry : moving) {
        const uint32_t index = entry & 0x7FFFFFFFu;
        TextCell moved = cells_[index];
        moved.x += dx;
        moved.y += dy;
        uint32_t slot = index;
        if (entry & 0x80000000u) slot = store_cell(moved);
        else cells_[index] = moved;
        cell_map_[size_t(moved.y) * width_ + moved.x] = slot + 1;
        ++row_cells_[moved.y];
    }
}

}  // namespace w16
