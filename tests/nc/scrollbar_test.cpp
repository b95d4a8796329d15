#include <algorithm>

#include <gtest/gtest.h>

#include <w16/windows.h>

#include "screen/surface.h"
#include "user/metrics.h"
#include "user/scrollbar.h"

namespace w16 {
namespace {

// A vertical bar 17 x 200 at the origin: arrows of 17, the shaft from 16 to 184 (on the
// arrows' inner lines), a thumb of 17 that travels 184 - 16 - 17 = 151 pixels.
const Rect kBar{0, 0, 17, 200};
constexpr int kTravel = 151;
constexpr int kShaftTop = 16;

TEST(ScrollGeometry, PartsOfAVerticalBar) {
    const ScrollGeometry g = scroll_geometry(kBar, true, {0, 100, 0});
    EXPECT_EQ(g.arrow_first, (Rect{0, 0, 17, 17}));
    EXPECT_EQ(g.arrow_last, (Rect{0, 183, 17, 200}));
    EXPECT_EQ(g.shaft, (Rect{0, 16, 17, 184}));
    EXPECT_EQ(g.travel, kTravel);
    EXPECT_EQ(g.thumb, (Rect{0, 16, 17, 33}));
}

TEST(ScrollGeometry, ThumbPlacement) {
    struct Case {
        int min, max, pos;
        int thumb_top;
    };
    const Case cases[] = {
        {0, 100, 0, kShaftTop},                 // at min: on the first arrow's line
        {0, 100, 100, kShaftTop + kTravel},     // at max: ending on the second arrow's line
        {0, 100, 50, kShaftTop + 76},           // 75.5 rounds up
        {0, 100, 1, kShaftTop + 2},             // 1.51
        {0, 151, 75, kShaftTop + 75},           // one pixel per position
        {-10, 10, 0, kShaftTop + 76},           // negative minimum
        {0, 100, -20, kShaftTop},               // outside the range: clamped
        {0, 100, 250, kShaftTop + kTravel},
        {0, 1, 1, kShaftTop + kTravel},
        {-2147483647 - 1, 2147483647, 2147483647, kShaftTop + kTravel},  // no overflow
    };
    for (const Case& c : cases) {
        const ScrollGeometry g = scroll_geometry(kBar, true, {c.min, c.max, c.pos});
        EXPECT_EQ(g.thumb.top, c.thumb_top) << c.min << ".." << c.max << " pos " << c.pos;
        EXPECT_EQ(g.thumb.height(), 17);
        EXPECT_EQ(thumb_offset(g), c.thumb_top - kShaftTop);
    }
}

TEST(ScrollGeometry, HorizontalBarRunsLeftToRight) {
    const ScrollGeometry g = scroll_geometry({10, 300, 210, 317}, false, {0, 100, 100});
    EXPECT_EQ(g.arrow_first, (Rect{10, 300, 27, 317}));
    EXPECT_EQ(g.arrow_last, (Rect{193, 300, 210, 317}));
    EXPECT_EQ(g.thumb, (Rect{10 + kShaftTop + kTravel, 300, 10 + kShaftTop + kTravel + 17, 317}));
}

TEST(ScrollGeometry, NoThumbWithoutARangeOrRoom) {
    struct Case {
        Rect bar;
        ScrollBarInfo info;
    };
    const Case cases[] = {
        {kBar, {5, 5, 5}},             // empty range, as Windows shows it
        {kBar, {10, 0, 5}},            // reversed range
        {{0, 0, 17, 49}, {0, 10, 5}},  // the shaft holds the thumb but it could not move
        {{0, 0, 17, 30}, {0, 10, 5}},  // shorter than two arrows
    };
    for (const Case& c : cases) {
        const ScrollGeometry g = scroll_geometry(c.bar, true, c.info);
        EXPECT_TRUE(g.thumb.empty()) << c.bar.height();
        EXPECT_EQ(g.travel, 0);
        EXPECT_EQ(scroll_pos_for_thumb(g, c.info, 10), c.info.min);
    }
    EXPECT_FALSE(scroll_geometry({0, 0, 17, 50}, true, {0, 10, 5}).thumb.empty());
}

TEST(ScrollGeometry, ShortBarSplitsBetweenTheArrows) {
    const ScrollGeometry even = scroll_geometry({0, 0, 17, 30}, true, {0, 10, 0});
    EXPECT_EQ(even.arrow_first, (Rect{0, 0, 17, 15}));
    EXPECT_EQ(even.arrow_last, (Rect{0, 15, 17, 30}));
    EXPECT_TRUE(even.shaft.empty());
    const ScrollGeometry odd = scroll_geometry({0, 0, 17, 31}, true, {0, 10, 0});
    EXPECT_EQ(odd.arrow_first, (Rect{0, 0, 17, 16}));
    EXPECT_EQ(odd.arrow_last, (Rect{0, 15, 17, 31}));
    EXPECT_EQ(scroll_part_at(odd, {8, 29}), SB_LINEDOWN);
    EXPECT_TRUE(scroll_geometry({}, true, {0, 10, 0}).arrow_first.empty());
}

TEST(ScrollGeometry, PartAtPoint) {
    const ScrollGeometry g = scroll_geometry(kBar, true, {0, 100, 50});
    ASSERT_EQ(g.thumb, (Rect{0, 92, 17, 109}));
    struct Case {
        Point p;
        int part;
    };
    const Case cases[] = {
        {{8, 0}, SB_LINEUP},      {{8, 16}, SB_LINEUP},      // the shared line is the arrow's
        {{8, 17}, SB_PAGEUP},     {{8, 91}, SB_PAGEUP},      {{8, 92}, SCROLL_THUMB},
        {{0, 100}, SCROLL_THUMB}, {{16, 108}, SCROLL_THUMB}, {{8, 109}, SB_PAGEDOWN},
        {{8, 182}, SB_PAGEDOWN},  {{8, 183}, SB_LINEDOWN},   {{8, 199}, SB_LINEDOWN},
        {{8, 200}, SCROLL_NONE},  {{17, 50}, SCROLL_NONE},   {{-1, 50}, SCROLL_NONE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scroll_part_at(g, c.p), c.part) << c.p.x << "," << c.p.y;

    // Without a thumb the shaft means nothing; the arrows still work.
    const ScrollGeometry empty = scroll_geometry(kBar, true, {0, 0, 0});
    EXPECT_EQ(scroll_part_at(empty, {8, 100}), SCROLL_NONE);
    EXPECT_EQ(scroll_part_at(empty, {8, 5}), SB_LINEUP);
    EXPECT_EQ(scroll_part_at(empty, {8, 195}), SB_LINEDOWN);
}

TEST(ScrollGeometry, HorizontalPartsUseX) {
    const ScrollGeometry g = scroll_geometry({0, 0, 200, 17}, false, {0, 100, 50});
    EXPECT_EQ(scroll_part_at(g, {5, 8}), SB_LINEUP);
    EXPECT_EQ(scroll_part_at(g, {50, 8}), SB_PAGEUP);
    EXPECT_EQ(scroll_part_at(g, {100, 8}), SCROLL_THUMB);
    EXPECT_EQ(scroll_part_at(g, {150, 8}), SB_PAGEDOWN);
    EXPECT_EQ(scroll_part_at(g, {195, 8}), SB_LINEDOWN);
}

TEST(ScrollGeometry, PositionForDraggedThumb) {
    const ScrollBarInfo info{0, 100, 0};
    const ScrollGeometry g = scroll_geometry(kBar, true, info);
    struct Case {
        int offset;
        int pos;
    };
    const Case cases[] = {
        {0, 0}, {1, 1},     // 0.66 rounds up
        {75, 50},           // 49.67
        {76, 50},           // 50.33
        {kTravel, 100}, {-5, 0}, {kTravel + 40, 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(scroll_pos_for_thumb(g, info, c.offset), c.pos) << "offset " << c.offset;
    const ScrollBarInfo shifted{-50, 50, 0};
    EXPECT_EQ(scroll_pos_for_thumb(scroll_geometry(kBar, true, shifted), shifted, 0), -50);
    EXPECT_EQ(scroll_pos_for_thumb(scroll_geometry(kBar, true, shifted), shifted, kTravel), 50);
}

TEST(ScrollGeometry, ThumbAndPositionRoundTrip) {
    // Fewer positions than pixels: every position comes back from its own thumb.
    for (int pos = 0; pos <= 20; ++pos) {
        const ScrollBarInfo info{0, 20, pos};
        const ScrollGeometry g = scroll_geometry(kBar, true, info);
        EXPECT_EQ(scroll_pos_for_thumb(g, info, thumb_offset(g)), pos);
    }
    // More positions than pixels: every thumb offset comes back from its position.
    for (int offset = 0; offset <= kTravel; ++offset) {
        ScrollBarInfo info{0, 1000, 0};
        info.pos = scroll_pos_for_thumb(scroll_geometry(kBar, true, info), info, offset);
        EXPECT_EQ(thumb_offset(scroll_geometry(kBar, true, info)), offset);
    }
}

TEST(ScrollGeometry, ClampScrollPos) {
    struct Case {
        ScrollBarInfo info;
        int pos;
        int clamped;
    };
    const Case cases[] = {
        {{0, 10, 0}, 5, 5},  {{0, 10, 0}, -1, 0}, {{0, 10, 0}, 11, 10},
        {{3, 3, 0}, 7, 3},   {{10, 0, 0}, 5, 10},  {{-5, 5, 0}, -9, -5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(clamp_scroll_pos(c.info, c.pos), c.clamped)
            << c.info.min << ".." << c.info.max << " " << c.pos;
}

TEST(ScrollGeometry, ChangeBetweenTwoThumbs) {
    const ScrollGeometry g = scroll_geometry(kBar, true, {0, 100, 50});
    const Rect elsewhere = g.thumb.offset(0, -40);
    struct Case {
        const char* what;
        Rect shown;
        int pressed;
        std::vector<Rect> covered;  // each must lie inside the change
        int area;                   // pixels in the change
    };
    const int thumb_area = g.thumb.width() * g.thumb.height();
    const Case cases[] = {
        {"same thumb", g.thumb, SCROLL_NONE, {}, 0},
        {"same thumb, page held", g.thumb, SB_PAGEDOWN, {}, 0},
        {"moved", elsewhere, SCROLL_NONE, {elsewhere, g.thumb}, 2 * thumb_area},
        {"appeared", Rect{}, SB_LINEUP, {g.thumb}, thumb_area},
        {"moved, page held", elsewhere, SB_PAGEUP, {kBar}, kBar.width() * kBar.height()},
    };
    for (const Case& c : cases) {
        Region change = scroll_bar_change(g, c.shown, c.pressed);
        int area = 0;
        for (const Rect& r : change.rects()) area += r.width() * r.height();
        EXPECT_EQ(area, c.area) << c.what;
        for (const Rect& r : c.covered) {
            Region missing(r);
            missing.subtract(change);
            EXPECT_TRUE(missing.empty()) << c.what;
        }
    }
}

class ScrollPaint : public ::testing::Test {
protected:
    Surface screen{40, 220};
    const Region all{Rect{0, 0, 40, 220}};
    const Rect bar{5, 5, 22, 205};
    const Pixel black = sys_pixel(COLOR_WINDOWFRAME);
    const Pixel face = sys_pixel(COLOR_BTNFACE);

    void SetUp() override { screen.fill_rect(all, screen.bounds(), make_pixel(1, 2, 3)); }
};

TEST_F(ScrollPaint, ArrowsShaftAndThumb) {
    const ScrollGeometry g = scroll_geometry(bar, true, {0, 100, 50});
    paint_scroll_bar(screen, all, g);
    EXPECT_EQ(screen.get(5, 5), black);     // outline of the up arrow
    EXPECT_EQ(screen.get(21, 21), black);   // the line it shares with the shaft
    EXPECT_EQ(screen.get(7, 18), face);     // inside the up arrow, away from the glyph
    // The glyph: the tip of the up triangle is black in the arrow's middle column.
    int dark = 0;
    for (int y = 6; y < 21; ++y) dark += screen.get(13, y) == sys_pixel(COLOR_BTNTEXT);
    EXPECT_GT(dark, 2);
    EXPECT_EQ(screen.get(13, 60), sys_pixel(COLOR_SCROLLBAR));  // page-up area
    EXPECT_EQ(screen.get(13, g.thumb.top), black);              // thumb outline
    EXPECT_EQ(screen.get(13, g.thumb.top + 8), face);
    EXPECT_EQ(screen.get(30, 100), make_pixel(1, 2, 3));        // outside the bar
}

TEST_F(ScrollPaint, PressedPartsShowHeldDown) {
    const ScrollGeometry g = scroll_geometry(bar, true, {0, 100, 50});
    paint_scroll_bar(screen, all, g, SB_PAGEDOWN);
    const Pixel shaft = sys_pixel(COLOR_SCROLLBAR);
    EXPECT_EQ(screen.get(13, 60), shaft);                   // page up stays
    EXPECT_EQ(screen.get(13, 150), shaft ^ 0xFFFFFF);       // page down inverted
    paint_scroll_bar(screen, all, g, SB_LINEUP);
    EXPECT_EQ(screen.get(13, 150), shaft);                  // painted afresh
    EXPECT_EQ(screen.get(6, 6), sys_pixel(COLOR_BTNSHADOW));  // sunk arrow: shadow top-left
    paint_scroll_bar(screen, all, g);
    EXPECT_EQ(screen.get(6, 6), make_pixel(255, 255, 255));  // raised: light top-left
}

TEST_F(ScrollPaint, ClipIsHonoured) {
    const ScrollGeometry g = scroll_geometry(bar, true, {0, 100, 50});
    paint_scroll_bar(screen, Region(Rect{0, 0, 40, 100}), g);
    EXPECT_EQ(screen.get(5, 5), black);
    EXPECT_EQ(screen.get(5, 204), make_pixel(1, 2, 3));
}

// A thumb that moves is drawn as a copy of its picture over the shaft; the bar must
// then equal one painted whole with the new thumb, in every pixel, within any clip.
TEST_F(ScrollPaint, ThumbMoveEqualsAWholePaint) {
    const Rect across{5, 5, 205, 22};
    struct Case {
        const char* what;
        Rect bar;
        bool vertical;
        int from, to;  // positions in 0..100
        Rect clip;
    };
    const Case cases[] = {
        {"a pixel down", bar, true, 50, 51, screen.bounds()},
        {"a few up", bar, true, 50, 46, screen.bounds()},
        {"far, apart", bar, true, 10, 90, screen.bounds()},
        {"onto the first line", bar, true, 3, 0, screen.bounds()},
        {"onto the last line", bar, true, 97, 100, screen.bounds()},
        {"off both ends", bar, true, 0, 100, screen.bounds()},
        {"clipped through the thumb", bar, true, 40, 60, Rect{0, 0, 40, 110}},
        {"clipped across", bar, true, 40, 43, Rect{0, 0, 12, 220}},
        {"horizontal, right", across, false, 20, 25, screen.bounds()},
        {"horizontal, to the start", across, false, 2, 0, screen.bounds()},
    };
    ScrollPictures pictures;
    for (const Case& c : cases) {
        Surface moved(220, 220), whole(220, 220);
        for (Surface* s : {&moved, &whole}) s->fill_rect(Region(s->bounds()), s->bounds(), make_pixel(1, 2, 3));
        const ScrollGeometry before = scroll_geometry(c.bar, c.vertical, {0, 100, c.from});
        const ScrollGeometry after = scroll_geometry(c.bar, c.vertical, {0, 100, c.to});
        paint_scroll_bar(moved, Region(moved.bounds()), before);
        ASSERT_TRUE(paint_thumb_move(moved, Region(c.clip), after, before.thumb, pictures)) << c.what;
        // Outside the clip the old picture stays; inside it, the new one.
        paint_scroll_bar(whole, Region(whole.bounds()), before);
        paint_scroll_bar(whole, Region(c.clip), after);
        int differ = 0;
        for (int y = 0; y < 220; ++y)
            for (int x = 0; x < 220; ++x) differ += moved.get(x, y) != whole.get(x, y);
        EXPECT_EQ(differ, 0) << c.what;
    }
}

// The pictures are kept for a few sizes only: bars of many lengths and thicknesses (a
// window narrower than a bar makes a thinner one, with a thinner thumb), more than are
// kept and then the first again, so that pictures are pushed out and drawn anew, still
// move their thumbs as a whole paint shows them.
TEST_F(ScrollPaint, ThumbMovesThroughManyBarSizesEqualWholePaints) {
    ScrollPictures pictures;
    std::vector<Rect> bars;
    for (int i = 0; i < 10; ++i) bars.push_back({5, 5, 22 - i, 120 + 9 * i});
    bars.push_back(bars[1]);
    bars.push_back(bars[0]);
    for (const Rect& r : bars) {
        Surface moved(40, 220), whole(40, 220);
        for (Surface* s : {&moved, &whole}) s->fill_rect(Region(s->bounds()), s->bounds(), make_pixel(1, 2, 3));
        const ScrollGeometry before = scroll_geometry(r, true, {0, 100, 30});
        const ScrollGeometry after = scroll_geometry(r, true, {0, 100, 70});
        paint_scroll_bar(moved, Region(moved.bounds()), before);
        ASSERT_TRUE(paint_thumb_move(moved, Region(moved.bounds()), after, before.thumb, pictures)) << r.bottom;
        paint_scroll_bar(whole, Region(whole.bounds()), after);
        int differ = 0;
        for (int y = 0; y < 220; ++y)
            for (int x = 0; x < 40; ++x) differ += moved.get(x, y) != whole.get(x, y);
        EXPECT_EQ(differ, 0) << "bar " << r.width() << " x " << r.height();
    }
}

// Every move from every place, by any distance up to a few thumb lengths each way, in
// both directions and on a thin bar, leaves the bar as a whole paint draws it: the
// moves that lie on an end of the shaft and those the thumb's length apart included.
TEST_F(ScrollPaint, EveryMoveEqualsAWholePaint) {
    struct Case {
        const char* what;
        Rect bar;
        bool vertical;
        Rect clip;
    };
    const Case cases[] = {
        {"vertical", Rect{3, 4, 20, 110}, true, Rect{0, 0, 120, 120}},
        {"horizontal", Rect{4, 3, 110, 20}, false, Rect{0, 0, 120, 120}},
        {"thin", Rect{3, 4, 12, 110}, true, Rect{0, 0, 120, 120}},
        {"thin, horizontal", Rect{4, 3, 110, 12}, false, Rect{0, 0, 120, 120}},
        {"clipped across the middle", Rect{3, 4, 20, 110}, true, Rect{0, 50, 120, 70}},
    };
    ScrollPictures pictures;
    Surface moved(120, 120), whole(120, 120);
    for (const Case& c : cases) {
        const int travel = scroll_geometry(c.bar, c.vertical, {0, 1, 0}).travel;
        ASSERT_GT(travel, 50) << c.what;  // room for moves of several thumb lengths
        // With the range as long as the travel, each position is one pixel.
        for (int from = 0; from <= travel; ++from) {
            for (int to = std::max(0, from - 40); to <= std::min(travel, from + 40); ++to) {
                const ScrollGeometry before = scroll_geometry(c.bar, c.vertical, {0, travel, from});
                const ScrollGeometry after = scroll_geometry(c.bar, c.vertical, {0, travel, to});
                paint_scroll_bar(moved, Region(moved.bounds()), before);
                ASSERT_TRUE(paint_thumb_move(moved, Region(c.clip), after, before.thumb, pictures));
                paint_scroll_bar(whole, Region(whole.bounds()), before);
                paint_scroll_bar(whole, Region(c.clip), after);
                for (int y = c.bar.top; y < c.bar.bottom; ++y)
                    for (int x = c.bar.left; x < c.bar.right; ++x)
                        ASSERT_EQ(moved.get(x, y), whole.get(x, y))
                            << c.what << " from " << from << " to " << to << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(ScrollPaint, ThumbMoveLeavesOtherChangesToAWholePaint) {
    const ScrollGeometry g = scroll_geometry(bar, true, {0, 100, 50});
    const ScrollGeometry none = scroll_geometry(bar, true, {0, 0, 0});
    const ScrollGeometry shorter = scroll_geometry({5, 5, 22, 105}, true, {0, 100, 50});
    ScrollPictures pictures;
    struct Case {
        const char* what;
        const ScrollGeometry& now;
        Rect shown;
    };
    const Case cases[] = {
        {"no thumb before", g, Rect{}},
        {"no thumb now", none, g.thumb},
        {"old thumb outside the shaft", shorter, g.thumb.offset(0, 60)},
        {"old thumb of another size", g, Rect{g.thumb.left, 40, g.thumb.right, 50}},
    };
    for (const Case& c : cases) {
        screen.fill_rect(all, screen.bounds(), make_pixel(1, 2, 3));
        EXPECT_FALSE(paint_thumb_move(screen, all, c.now, c.shown, pictures)) << c.what;
        EXPECT_EQ(screen.get(13, 60), make_pixel(1, 2, 3)) << c.what;
    }
}

}  // namespace
}  // namespace w16
