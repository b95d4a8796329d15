// The screen framebuffer. Windows draw into it directly, clipped to what of them is
// visible. Beside the pixels it keeps a map of the character cells drawn by TextOut,
// which is what the text capture reads: erasing, overdrawing and scrolling act on the
// map exactly as on the pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "screen/geometry.h"
#include "screen/glyphs.h"
#include "screen/region.h"
#include "screen/zeroed_memory.h"

namespace w16 {

using Pixel = uint32_t;  // 0x00RRGGBB

constexpr Pixel make_pixel(int r, int g, int b) {
    return (Pixel(r & 0xFF) << 16) | (Pixel(g & 0xFF) << 8) | Pixel(b & 0xFF);
}
// A Windows COLORREF (0x00BBGGRR) as a pixel.
constexpr Pixel pixel_from_colorref(uint32_t c) {
    return make_pixel(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}


// One character drawn with draw_text, as the text capture sees it: the top-left corner
// of its cell (screen pixels), the cell size (in a proportional font, the character's
// advance) and the character code. column_width is the font's (average) character
// width, which the capture counts columns in; a proportional font's narrow characters
// would share a column, so the capture gives each its own.
struct TextCell {
    int x = 0;
    int y = 0;
    int cell_width = 0;
    int cell_height = 0;
    uint8_t ch = 0;
    int column_width = 0;
    bool proportional = false;

    friend bool operator==(const TextCell&, const TextCell&) = default;
};

class Surface {
public:
    Surface(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }
    Rect bounds() const { return {0, 0, width_, height_}; }
    // The pixels, with what waits (fills, text) written first.
    const Pixel* pixels() const {
        settle();
        return pixels_.data();
    }
    Pixel* pixels() {
        settle();
        return pixels_.data();
    }
    Pixel get(int x, int y) const { return pixels()[size_t(y) * width_ + x]; }

    // Every drawing call is clipped to clip and to the surface, and adds what it
    // touched to the damage region.

    // Fills r; the text cells whose anchors it covers are forgotten.
    void fill_rect(const Region& clip, const Rect& r, Pixel color);
    // Inverts r (the caret); text cells stay.
    void invert_rect(const Region& clip, const Rect& r);
    // Draws count characters from (x, y), the top-left corner of the first cell; in a
    // proportional font each cell is as wide as its character's advance. Opaque fills each cell with bg first. Every cell drawn replaces
    // the text cells under it; with record_text, each character whose cell anchor lies
    // inside clip is recorded as a TextCell.
    void draw_text(const Region& clip, int x, int y, const Glyphs& font, const char* text,
                   int count, Pixel fg, Pixel bg, bool opaque, bool record_text = true);
    // Copies a w x h block of pixels (src_stride pixels apart) to (x, y); text cells
    // under it are forgotten.
    void draw_pixels(const Region& clip, int x, int y, int w, int h, const Pixel* src,
                     int src_stride);
    // Moves the pixels and text cells of area by (dx, dy), as ScrollWindow does. Only
    // destination pixels inside both clip and area change; what is uncovered keeps its
    // old pixels (the caller invalidates it).
    void scroll(const Region& clip, const Rect& area, int dx, int dy);

    // Fills r as fill_rect does, its text cells forgotten and its damage added at once,
    // but writes each pixel only when something reads it or draws on it without
    // covering it: what is drawn over whole first (an erased background under a
    // picture) is written once, and what nothing draws on or reads is never written.
    void fill_rect_later(const Region& clip, const Rect& r, Pixel color);

    // Opaque fixed-pitch text waits in the same way, and a scroll moves what waits
    // instead of its pixels: a stream of lines scrolled up a window writes only what
    // is still there when the screen is read. Every call's result, read through
    // pixels(), get() or text_cells(), is the same as if each had been done at once.
    // Off, every call writes at once (a reference for tests).
    void set_deferred(bool on);
    // For callers that write pixels directly over every pixel of r (inside the surface):
    // what waits there is dropped, not written first. Returns the pixels as they are,
    // with what waits elsewhere still unwritten: the caller reads nothing through it
    // and writes nothing outside the rectangles it named.
    Pixel* overwrite(const Rect& r);
    // For callers that write pixels() directly: forgets the text cells anchored in the
    // part of r inside clip and adds that part to the damage.
    void mark_drawn(const Region& clip, const Rect& r);

    // The recorded text cells whose anchors lie inside area, ordered by y, then x.
    // Writes what waits first, as pixels() does.
    std::vector<TextCell> text_cells(const Rect& area) const;

    const Region& damage() const { return damage_; }
    void clear_damage() { damage_.clear(); }
    // Asks for r to be presented again though no pixel changed (the caret's blink).
    void add_damage(const Rect& r);

private:
    // Puts cell in a free slot of cells_ and returns its index; the map is the caller's.
    uint32_t store_cell(const TextCell& cell);
    void add_cell(const TextCell& cell);
    // Whether the cell at (x, y) shows ch in fg (on bg when opaque), pixel for pixel.
    bool shows_glyph(int x, int y, const Glyphs& font, uint8_t ch, Pixel fg, Pixel bg, bool opaque) const;
    void draw_proportional(const Region& clip, int x, int y, const Glyphs& font, const char* text,
                           int count, Pixel fg, Pixel bg, bool opaque, bool record_text);
    void release_cell(size_t at);
    // The map's part of a scroll: the cells anchored in dest - (dx, dy) move into dest,
    // and those anchored in dest otherwise go.
    void move_cells(const Region& dest, int dx, int dy);
    // Forgets the cells anchored inside r (r lies inside the surface).
    void forget_anchors(const Rect& r);
    // The characters of one draw_text call that it will record: first..last-1, from
    // (x, y), inside clip.
    struct TextRun {
        const Region* clip;
        int x, y, width, height;
        int64_t first, last;
        const uint8_t* text;
        bool replaces_in_place(const TextCell& c) const;
    };
    // Forgets the cells whose own rectangle meets drawn, except those that run draws
    // again in the same place: recorded anew where the run records, kept as they are
    // where the clip leaves the anchor out (a row cut by a scrolled strip stays whole).
    void forget_overlapping(const Rect& drawn, const TextRun* run = nullptr);
    // What waits: a fill, or a piece of an opaque fixed-pitch text run. The rectangles
    // of all that waits are apart from each other, and no text cell of the map is
    // anchored in any of them. A text piece's cells are those of its characters whose
    // anchors lie inside its rectangle; they join the map when the piece is written.
    // Rows of text drawn one under another in the same look wait as one run of several
    // rows, so that a console's screenful is one piece, not one a row.
    struct Run {
        Glyphs font;
        Pixel fg = 0;
        Pixel bg = 0;
        bool record = false;  // its characters count as text cells
        int columns = 0;      // characters a row
        std::string chars;    // row after row, from the piece's x onward, a cell apart

        int rows() const { return int(chars.size() / size_t(columns)); }
        const uint8_t* row(int k) const { return reinterpret_cast<const uint8_t*>(chars.data()) + size_t(k) * columns; }
        bool looks_like(const Run& o) const;
    };
    struct Waiting {
        Rect rect;
        Pixel color = 0;                  // a fill's colour
        // A text piece's run, none for a fill. Pieces cut from one drawing share it; it
        // is changed only while one piece holds it alone.
        std::shared_ptr<Run> run;
        int x = 0;                        // a text piece: where its first row's first cell is
        int y = 0;
        Rect cells;                       // the bounding box of the cells it records

        static Waiting fill(const Rect& r, Pixel color) { return {r, color, nullptr, 0, 0, {}}; }
        static Waiting text(const Rect& r, std::shared_ptr<Run> run, int x, int y);
        // The same drawing over part of its rectangle.
        Waiting piece(const Rect& part) const;
        // A text piece's rectangle cut to the rows whose cells or rectangle meet p.
        Rect rows_meeting(const Rect& p) const;
        // A text piece's rectangle cut to the rows that p covers from edge to edge; an
        // edge of the rectangle inside p counts as a row's.
        Rect rows_within(const Rect& p) const;
        void move_by(int dx, int dy);
    };
    // What waits, with the rectangles kept apart as well, so that the look for what a
    // drawing meets runs over them alone. Order means nothing.
    class WaitingList {
    public:
        size_t size() const { return items_.size(); }
        bool empty() const { return items_.empty(); }
        const Waiting& operator[](size_t i) const { return items_[i]; }
        void push(Waiting w);
        void remove(size_t i);  // the last entry takes its place
        void shift(size_t i, int dx, int dy);  // entry i, moved
        void replace(size_t i, Waiting w);
        // The first entry from `from` on whose rectangle meets p.
        size_t next_meeting(size_t from, const Rect& p) const { return next_meeting(from, rect_keys_, p); }
        std::vector<Waiting> take();
        // The first entry from `from` on whose rectangle, or with cells its cells' box,
        // meets p; size() when none does.
        size_t next_meeting(size_t from, const Rect& p, bool cells) const;
        // The first entry from `from` on whose rectangle shares a whole edge with r.
        size_t next_touching(size_t from, const Rect& r) const;
        // Entry i, changed by f.
        template <typename F>
        void change(size_t i, F&& f) {
            f(items_[i]);
            set_keys(i);
        }
        // Whether a fill of color holds all of r.
        bool fill_holds(const Rect& r, Pixel color) const;

    private:
        // A rectangle as (left, top, -right, -bottom): it meets p when each lane is less
        // than (p.right, p.bottom, -p.left, -p.top), one compare of four lanes.
        using Key = int32_t __attribute__((vector_size(16)));
        static Key key(const Rect& r) { return Key{r.left, r.top, -r.right, -r.bottom}; }
        void set_keys(size_t i);
        size_t next_meeting(size_t from, const std::vector<Key>& keys, const Rect& p) const;

        std::vector<Waiting> items_;
        std::vector<Key> rect_keys_;   // items_[i].rect
        std::vector<Key> reach_keys_;  // items_[i].rect with items_[i].cells
    };
    // Writes all that waits.
    void settle() const {
        if (!later_.empty()) const_cast<Surface*>(this)->write_later();
    }
    void write_later();
    void fill_now(const Region& clip, const Rect& r, Pixel color);
    void write_waiting(const Waiting& w);
    // p is about to be drawn on, and what waits there is settled:
    // - drop: p is drawn over whole (a fill, a picture); what waits inside it goes, and
    //   the rest is cut at p's edge (a text piece's cells follow their anchors, as
    //   erasing treats the map);
    // - keep: the drawing shows or reads what lies under it; what waits in p is written
    //   first (a text piece whole, with its cells);
    // - text: opaque text over p, which forgets the cells it overlaps: what waits inside
    //   p, cells and all, goes, a text piece that reaches past p is written whole, and a
    //   fill is cut.
    enum class Cover { drop, keep, text };
    void cover(const Rect& p, Cover how = Cover::drop);
    // Fixed-pitch glyphs over the pixels of p, chars[i]'s cell at x + i * width: p lies
    // inside the cells of chars.
    void draw_glyphs(const Rect& p, int x, int y, const Glyphs& font, const uint8_t* chars, Pixel fg,
                     Pixel bg, bool opaque, int64_t count);
    const Pixel* opaque_table(Pixel fg, Pixel bg, int64_t rows);
    // Opaque text of count characters over line (the cells' row, from the first
    // character's cell), left waiting; false when it must be drawn at once.
    bool draw_text_later(const Region& clip, const Rect& line, const Glyphs& font, const uint8_t* chars,
                         int64_t count, Pixel fg, Pixel bg, bool record);
    // Adds w, merged with any piece of the same drawing (one fill colour, or one text
    // run from one place) that shares a whole edge with it.
    void push_merged(Waiting w);
    // Adds the characters of a text piece of one whole row r, its first cell at x, as the
    // next row of a text piece just above it that spans the same columns in the same
    // look; false when there is none.
    bool stack_row(const Rect& r, int x, const Run& look, const uint8_t* chars);
    // The same for the piece at t; false when the row cannot join it.
    bool join_row(size_t t, const Rect& r, int x, const Run& look, const uint8_t* chars);
    // Puts what of w lies outside dest in out.
    void rest_outside(const Waiting& w, const Region& dest, std::vector<Waiting>& out);

    int width_;
    int height_;
    std::vector<Pixel, ZeroedAllocator<Pixel, Touch::whole>> pixels_;
    // Per pixel: 0, or 1 + the index of the TextCell anchored there. Implementation's choice.
    std::vector<uint32_t, ZeroedAllocator<uint32_t, Touch::sparse>> cell_map_;
    std::vector<TextCell> cells_;       // a slot not in use has cell_width 0
    std::vector<uint32_t> free_cells_;  // indices of cells_ not in use
    std::vector<int> row_cells_;        // anchors per pixel row, to skip empty rows
    std::vector<uint32_t> moving_cells_;  // scroll's list, kept to save allocating it
    // The eight pixels of every glyph byte drawn opaque in the last colours that used
    // the table: a glyph row is then one copy.
    std::vector<Pixel> opaque_rows_;
    Pixel opaque_fg_ = 0;
    Pixel opaque_bg_ = 0;
    int max_cell_width_ = 0;            // largest cell ever recorded
    int max_cell_height_ = 0;
    Region damage_;
    WaitingList later_;
    std::vector<Waiting> cut_;  // cover's working list, kept to save allocating it
    size_t row_hint_ = 0;       // where stack_row last joined a row; checked before use
    std::vector<Rect> text_pieces_;  // draw_text_later's, likewise
    std::vector<Rect> scroll_still_, scroll_copied_, scroll_rest_, rect_scratch_;  // scroll's
    bool deferred_ = true;
};

}  // namespace w16
