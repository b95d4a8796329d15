// Scroll-bar geometry, hit testing and drawing for one bar, vertical or horizontal.
//
// Every part is drawn with its own black outline, and neighbouring parts share their
// outline pixels: the arrow buttons are square (the bar's thickness along the bar), the
// shaft starts on the first arrow's last line and ends on the second arrow's first
// line, and the thumb at min lies on the first of these lines, at max on the second.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "screen/geometry.h"
#include "screen/region.h"

namespace w16 {

class Surface;

struct ScrollBarInfo {
    int min = 0;
    int max = 0;
    int pos = 0;
};

// What scroll_part_at reports beside SB_LINEUP, SB_PAGEUP, SB_PAGEDOWN and SB_LINEDOWN
// (the same values as SB_LINELEFT ... SB_LINERIGHT for a horizontal bar).
constexpr int SCROLL_THUMB = 5;  // SB_THUMBTRACK: the thumb
constexpr int SCROLL_NONE = -1;  // outside the bar, or on a shaft that has no thumb

// SetScrollPos's clamping: pos within min..max. A reversed range (max < min) holds only
// min.
int clamp_scroll_pos(const ScrollBarInfo& info, int pos);

struct ScrollGeometry {
    bool vertical = true;
    Rect bar;
    Rect arrow_first;  // up or left
    Rect arrow_last;   // down or right
    Rect shaft;        // between the arrows, sharing their lines; empty on a short bar
    Rect thumb;        // empty when there is none
    int travel = 0;    // how far the thumb moves from min to max, in pixels
};

// The parts of a bar for info. There is no thumb when the range is empty (min >= max)
// or the shaft is too short for the thumb to move; a bar shorter than two arrows has
// two shortened arrows and no shaft.
ScrollGeometry scroll_geometry(const Rect& bar, bool vertical, const ScrollBarInfo& info);

// The same in two steps, for a caller that keeps a bar's parts while its thumb moves:
// the bar without a thumb, then the thumb (and travel) for info.
ScrollGeometry scroll_shape(const Rect& bar, bool vertical);
void place_thumb(ScrollGeometry& g, const ScrollBarInfo& info);

// SB_LINEUP, SB_PAGEUP, SCROLL_THUMB, SB_PAGEDOWN, SB_LINEDOWN or SCROLL_NONE.
int scroll_part_at(const ScrollGeometry& g, Point p);

// The thumb's offset along the bar from its place at min (0 ... travel).
int thumb_offset(const ScrollGeometry& g);

// The position for a thumb dragged to offset (clamped to 0 ... travel), rounded to the
// nearest position. Without a thumb, info.min.
int scroll_pos_for_thumb(const ScrollGeometry& g, const ScrollBarInfo& info, int offset);

// Draws the bar; pressed_part (one of scroll_part_at's codes) is shown held down: an
// arrow sunk, a page area inverted.
void paint_scroll_bar(Surface& s, const Region& clip, const ScrollGeometry& g,
                      int pressed_part = SCROLL_NONE);

// What of a bar drawn with the thumb `shown` differs once it is drawn as g, with the
// same part held down: nothing while the thumb stays, else the old and the new thumb;
// the whole bar while one of its page areas is held, since that inversion follows the
// thumb.
Region scroll_bar_change(const ScrollGeometry& g, const Rect& shown, int pressed_part);

// Pictures of a thumb with a stretch of empty shaft before and after it, each as long
// as the thumb, drawn once for each size asked for and then copied: a thumb that moves
// by no more than its length costs one copy of the part of the picture that spans its
// old and new places, one that moves further a copy of each.
class ScrollPictures {
public:
    struct Picture {
        int across, length;  // the thumb's thickness and its length along the bar
        bool vertical;
        int stride;          // pixels from one row to the next
        std::vector<uint32_t> pixels;

        // The first pixel across the bar, `along` pixels from the picture's start
        // (0 ... 3 * length).
        const uint32_t* at(int along) const {
            return pixels.data() + (vertical ? ptrdiff_t(along) * stride : along);
        }
    };
    const Picture& thumb_in_shaft(int across, int length, bool vertical);

private:
    std::vector<Picture> pictures_;
};

// Redraws, within clip, a bar drawn with its thumb at `shown` so that it shows g, as
// paint_scroll_bar with no page area held would: the old thumb's place and the new.
// The ends of the shaft, the arrows' lines, are left as they are: a thumb lying on one
// shows it the same black.
// False, drawing nothing, when that is not all that changed (a thumb missing before or
// now, or one of another size or outside the shaft).
bool paint_thumb_move(Surface& s, const Region& clip, const ScrollGeometry& g, const Rect& shown,
                      ScrollPictures& pictures);

// The grey square between two scroll bars.
void paint_size_box(Surface& s, const Region& clip, const Rect& box);

}  // namespace w16
