// The framebuffer: filling, inverting, copying, scrolling and the text-cell map that
// the text capture reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>

#include <w16/windows.h>

#include "gdi/dib.h"
#include "gdi/font.h"
#include "screen/surface.h"
#include "gdi/test_print.h"

namespace w16 {
namespace {

constexpr Pixel white = 0xFFFFFF;
constexpr Pixel red = 0xFF0000;
constexpr Pixel blue = 0x0000FF;

// The characters recorded in area, one string per recorded row, as "x,y:text" with the
// x of the row's first cell; a gap in x starts a new entry.
std::vector<std::string> cell_rows(const Surface& s, const Rect& area) {
    std::vector<std::string> out;
    int last_x = 0, last_y = -1;
    for (const TextCell& c : s.text_cells(area)) {
        if (c.y != last_y || c.x != last_x) out.push_back(std::to_string(c.x) + "," + std::to_string(c.y) + ":");
        out.back() += char(c.ch);
        last_x = c.x + c.cell_width;
        last_y = c.y;
    }
    return out;
}

using Rows = std::vector<std::string>;

class SurfaceTest : public ::testing::Test {
protected:
    Surface s{64, 48};
    Region all{s.bounds()};
    const Font& font = *stock_font(SYSTEM_FIXED_FONT);  // 8 x 16

    void SetUp() override {
        s.fill_rect(all, s.bounds(), white);
        s.clear_damage();
    }
    // Fills every pixel with a value made of its own coordinates.
    void fill_pattern() {
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x) s.pixels()[y * s.width() + x] = Pixel(y << 8 | x);
    }
    static Pixel pattern(int x, int y) { return Pixel(y << 8 | x); }
};

TEST_F(SurfaceTest, FillIsClippedToRegionAndSurfaceAndDamagesOnlyThat) {
    Region clip(Rect{0, 0, 10, 10});
    clip.add(Rect{20, 0, 30, 10});
    s.fill_rect(clip, Rect{5, 5, 100, 100}, red);
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            bool inside = y >= 5 && y < 10 && ((x >= 5 && x < 10) || (x >= 20 && x < 30));
            ASSERT_EQ(s.get(x, y), inside ? red : white) << x << "," << y;
        }
    EXPECT_EQ(s.damage().bounds(), (Rect{5, 5, 30, 10}));
    EXPECT_FALSE(s.damage().contains({15, 7}));
    s.fill_rect(all, Rect{-50, -50, -1, -1}, red);
    s.fill_rect(all, Rect{10, 10, 5, 20}, red);  // empty
    EXPECT_EQ(s.damage().bounds(), (Rect{5, 5, 30, 10}));
}

TEST_F(SurfaceTest, InvertFlipsColourBitsAndKeepsCells) {
    s.draw_text(all, 0, 0, font, "ab", 2, 0, white, true);
    s.invert_rect(all, Rect{0, 0, 64, 1});
    EXPECT_EQ(s.get(40, 0), Pixel(0));
    s.invert_rect(all, Rect{0, 0, 64, 1});
    EXPECT_EQ(s.get(40, 0), white);
    EXPECT_EQ(cell_rows(s, s.bounds()), (Rows{"0,0:ab"}));
}

TEST_F(SurfaceTest, DrawPixelsCopiesWithStrideAndClips) {
    std::vector<Pixel> src(5 * 3);
    for (int i = 0; i < 15; ++i) src[i] = Pixel(i + 1);
    s.draw_pixels(Region(Rect{0, 0, 64, 11}), 61, 9, 4, 3, src.data(), 5);
    EXPECT_EQ(s.get(61, 9), Pixel(1));
    EXPECT_EQ(s.get(63, 10), Pixel(5 + 3));
    EXPECT_EQ(s.get(62, 11), white);  // outside clip
    EXPECT_EQ(s.damage().bounds(), (Rect{61, 9, 64, 11}));
}

TEST_F(SurfaceTest, ErasingForgetsCellsWhoseAnchorsItCovers) {
    s.draw_text(all, 0, 0, font, "abcd", 4, 0, white, true);
    s.draw_text(all, 0, 16, font, "efgh", 4, 0, white, true);
    // Covers the anchors of b and c only, though it touches the pixels of a and d.
    s.fill_rect(all, Rect{8, 0, 17, 4}, red);
    // Covers no anchor: f keeps its cell although pixels of it are gone.
    s.fill_rect(all, Rect{9, 18, 15, 30}, red);
    EXPECT_EQ(cell_rows(s, s.bounds()), (Rows{"0,0:a", "24,0:d", "0,16:efgh"}));
    std::vector<Pixel> block(4, red);
    s.draw_pixels(all, 24, 16, 2, 2, block.data(), 2);
    EXPECT_EQ(cell_rows(s, s.bounds()), (Rows{"0,0:a", "24,0:d", "0,16:efg"}));
}

TEST_F(SurfaceTest, OverdrawReplacesCellsItCoversEvenWhenNotAligned) {
    s.draw_text(all, 0, 0, font, "abcdef", 6, 0, white, true);
    s.draw_text(all, 8, 0, font, "XY", 2, 0, white, true);
    EXPECT_EQ(cell_rows(s, s.bounds()), (Rows{"0,0:aXYdef"}));
    // Half a cell to the right and a few rows down: it overlaps X, Y and d.
    s.draw_text(all, 12, 3, font, "zz", 2, 0, white, false);
    EXPECT_EQ(cell_rows(s, s.bounds()), (Rows{"0,0:a", "32,0:ef", "12,3:zz"}));
}

TEST_F(SurfaceTest, TextOutsideClipIsNotDrawnNorRecordedAndDoesNotReplace) {
    s.draw_text(all, 0, 0, font, "abcd", 4, 0, white, true);
    Region clip(Rect{16, 0, 64, 48});
    s.draw_text(clip, 0, 0, font, "WXYZ", 4, red, blue, true);
    EXPECT_EQ(cell_rows(s, s.bounds()), (Rows{"0,0:abYZ"}));
    EXPECT_EQ(s.get(15, 5), white);  // the old b is untouched
    EXPECT_NE(s.get(16, 0), white);
    // A cell that starts outside clip is drawn where clip allows but not recorded.
    s.draw_text(Region(Rect{4, 20, 64, 48}), 0, 20, font, "pq", 2, 0, blue, true);
    EXPECT_EQ(cell_rows(s, Rect{0, 20, 64, 48}), (Rows{"8,20:q"}));
    EXPECT_EQ(s.get(4, 20), blue);  // p's background inside the clip
    EXPECT_EQ(s.get(3, 20), white);
}

TEST_F(SurfaceTest, RecordTextFalseDrawsButRecordsNothingAndStillReplaces) {
    s.draw_text(all, 0, 0, font, "abcd", 4, 0, white, true);
    s.draw_text(all, 0, 0, font, "xy", 2, red, white, true, false);
    EXPECT_EQ(cell_rows(s, s.bounds()), (Rows{"16,0:cd"}));
}

TEST_F(SurfaceTest, TextCellsAreOrderedByRowThenColumnAndFilteredByAnchor) {
    s.draw_text(all, 32, 16, font, "cd", 2, 0, white, true);
    s.draw_text(all, 0, 16, font, "ab", 2, 0, white, true);
    s.draw_text(all, 8, 0, font, "z", 1, 0, white, true);
    EXPECT_EQ(cell_rows(s, s.bounds()), (Rows{"8,0:z", "0,16:ab", "32,16:cd"}));
    EXPECT_EQ(cell_rows(s, Rect{1, 1, 64, 48}), (Rows{"8,16:b", "32,16:cd"}));
    auto cells = s.text_cells(Rect{8, 0, 9, 1});
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].cell_width, 8);
    EXPECT_EQ(cells[0].cell_height, 16);
}

TEST_F(SurfaceTest, TextFarOffTheSurfaceIsHarmless) {
    std::string long_text(3000, 'x');  // ends 6000 pixels left of the surface
    s.draw_text(all, -30000, 0, font, long_text.data(), int(long_text.size()), 0, white, true);
    s.draw_text(all, 30000, 0, font, "abc", 3, 0, white, true);
    s.draw_text(all, 0, -16, font, "abc", 3, 0, white, true);
    s.draw_text(all, 0, 48, font, "abc", 3, 0, white, true);
    s.draw_text(all, -3, 40, font, "abc", 3, 0, white, true);
    EXPECT_EQ(cell_rows(s, s.bounds()), (Rows{"5,40:bc"}));
    // The visible right part of the 'a' that starts 3 pixels left of the surface.
    for (int row = 0; row < 8; ++row)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(s.get(x, 40 + row), (font.glyph_row('a', row) & (0x80 >> (x + 3))) ? 0u : white)
                << x << "," << row;
}

// Each fixed font's text, opaque and transparent, short and long (the long one draws
// through a table of the colours), against pixels worked out one by one: a clip whose
// edges cut the glyphs at every column and row, in one rectangle and in two.
TEST(SurfaceGlyphs, ClippedTextMatchesPixelByPixelDrawing) {
    const int font_ids[] = {OEM_FIXED_FONT, ANSI_FIXED_FONT, SYSTEM_FIXED_FONT};
    const std::string lengths[] = {"aQ|", std::string("Wg@ _#\xb0\xdb") + std::string(42, 'M')};
    constexpr int width = 420, height = 40;
    for (int id : font_ids) {
        const Font& f = *stock_font(id);
        const int w = f.width, h = f.height;
        std::vector<std::vector<Rect>> clips = {{{0, 0, width, height}}};
        for (int cut = 1; cut < w + 2; ++cut) {
            clips.push_back({{3 + cut, 0, width, height}});                  // left edge
            clips.push_back({{0, 0, 3 + 2 * w + cut, height}});              // right edge
            clips.push_back({{0, 5 + cut, width, height}});                  // top edge
            clips.push_back({{0, 0, width, 5 + cut}});                       // bottom edge
            clips.push_back({{3 + cut, 5, 3 + 3 * w - cut, 5 + h - 1}});     // all four
            clips.push_back({{0, 0, 3 + w + cut, height}, {3 + 3 * w + cut, 0, width, height}});
        }
        for (const std::string& text : lengths)
            for (bool opaque : {true, false})
                for (int x : {3, -w - 2})
                    for (const std::vector<Rect>& rects : clips) {
                        Surface s(width, height);
                        for (int py = 0; py < height; ++py)
                            for (int px = 0; px < width; ++px) s.pixels()[py * width + px] = Pixel(py << 9 | px);
                        Region clip;
                        for (const Rect& r : rects) clip.add(r);
                        const int y = 5;
                        s.draw_text(clip, x, y, f, text.data(), int(text.size()), red, blue, opaque);
                        std::set<int> anchors;
                        for (int py = 0; py < height; ++py)
                            for (int px = 0; px < width; ++px) {
                                Pixel want = Pixel(py << 9 | px);
                                const int i = px - x >= 0 ? (px - x) / w : -1;
                                if (i >= 0 && i < int(text.size()) && py >= y && py < y + h && clip.contains({px, py})) {
                                    const bool ink = f.glyph_row(uint8_t(text[i]), py - y) & (0x80 >> (px - x - i * w));
                                    if (ink) want = red;
                                    else if (opaque) want = blue;
                                }
                                ASSERT_EQ(s.get(px, py), want)
                                    << "font " << id << " text " << text.size() << " opaque " << opaque << " x " << x
                                    << " clip " << rects[0].left << "," << rects[0].top << "," << rects[0].right << ","
                                    << rects[0].bottom << " at " << px << "," << py;
                            }
                        // A cell whose anchor the clip leaves out counts when the clip meets it
                        // and all of it shows the glyph all the same.
                        auto shows = [&](int cx, uint8_t ch) {
                            for (int r = 0; r < h; ++r)
                                for (int k = 0; k < w; ++k) {
                                    const bool ink = f.glyph_row(ch, r) & (0x80 >> k);
                                    const Pixel p = s.get(cx + k, y + r);
                                    if (ink ? p != red : opaque && p != blue) return false;
                                }
                            return true;
                        };
                        for (int i = 0; i < int(text.size()); ++i) {
                            const int cx = x + i * w;
                            if (cx >= 0 && (clip.contains({cx, y}) ||
                                            (clip.intersects({cx, y, cx + w, y + h}) && shows(cx, uint8_t(text[i])))))
                                anchors.insert(cx);
                        }
                        std::set<int> recorded;
                        for (const TextCell& c : s.text_cells(s.bounds())) {
                            EXPECT_EQ(c.ch, uint8_t(text[(c.x - x) / w]));
                            recorded.insert(c.x);
                        }
                        EXPECT_EQ(recorded, anchors) << "font " << id << " x " << x;
                    }
    }
}

// ---------------------------------------------------------------- scrolling

struct ScrollCase {
    int dx, dy;
};

class SurfaceScroll : public SurfaceTest, public ::testing::WithParamInterface<ScrollCase> {};

TEST_P(SurfaceScroll, MovesPixelsInsideAreaWithOverlapAndKeepsUncovered) {
    const auto [dx, dy] = GetParam();
    fill_pattern();
    const Rect area{4, 3, 50, 40};
    s.scroll(all, area, dx, dy);
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            bool moved = area.contains({x, y}) && area.contains({x - dx, y - dy});
            Pixel expected = moved ? pattern(x - dx, y - dy) : pattern(x, y);
            ASSERT_EQ(s.get(x, y), expected) << "at " << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Directions, SurfaceScroll,
                         ::testing::Values(ScrollCase{0, -5}, ScrollCase{0, 7}, ScrollCase{-3, 0},
                                           ScrollCase{9, 0}, ScrollCase{5, -2}, ScrollCase{-4, 6},
                                           ScrollCase{0, -37}, ScrollCase{60, 0}),
                         [](const ::testing::TestParamInfo<ScrollCase>& info) {
                             auto part = [](int d) { return (d < 0 ? "m" : "") + std::to_string(d < 0 ? -d : d); };
                             return "dx" + part(info.param.dx) + "_dy" + part(info.param.dy);
                         });

TEST_F(SurfaceTest, ScrollChangesOnlyDestinationInsideClipAndArea) {
    fill_pattern();
    Region clip(Rect{0, 0, 64, 20});
    clip.add(Rect{30, 20, 64, 48});  // an L-shaped clip: its pieces overlap each other's sources
    const Rect area{0, 0, 64, 48};
    s.scroll(clip, area, -6, -10);
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            bool moved = clip.contains({x, y}) && area.contains({x + 6, y + 10});
            ASSERT_EQ(s.get(x, y), moved ? pattern(x + 6, y + 10) : pattern(x, y)) << x << "," << y;
        }
    EXPECT_EQ(s.damage().bounds(), (Rect{0, 0, 58, 38}));
}

// The scroll works in place: with a clip of many pieces, each moved in every direction,
// every destination must still get its source's old pixel.
TEST_F(SurfaceTest, ScrollInPlaceWithAClipOfManyPiecesReadsEverySourceBeforeOverwriting) {
    Region comb;  // teeth across and down, with gaps, so that pieces feed each other
    for (int i = 0; i < 6; ++i) comb.add(Rect{i * 10, 0, i * 10 + 7, 30});
    comb.add(Rect{0, 32, 64, 36});
    comb.add(Rect{5, 38, 40, 48});
    const Rect area{2, 1, 62, 47};
    for (int dx : {-11, -3, -1, 0, 1, 4, 12})
        for (int dy : {-9, -1, 0, 1, 5, 17}) {
            if (!dx && !dy) continue;
            fill_pattern();
            s.scroll(comb, area, dx, dy);
            for (int y = 0; y < s.height(); ++y)
                for (int x = 0; x < s.width(); ++x) {
                    bool moved = comb.contains({x, y}) && area.contains({x, y}) &&
                                 area.contains({x - dx, y - dy});
                    ASSERT_EQ(s.get(x, y), moved ? pattern(x - dx, y - dy) : pattern(x, y))
                        << "at " << x << "," << y << " moving by " << dx << "," << dy;
                }
        }
}

// The cells move with the same pieces: those anchored where the move writes come from
// the source, the rest stay, also in what the move uncovers; and the map stays
// consistent, so that erasing row by row afterwards forgets every cell.
TEST_F(SurfaceTest, ScrollInPlaceMovesCellsAsThePixels) {
    Region comb;
    for (int i = 0; i < 6; ++i) comb.add(Rect{i * 10, 0, i * 10 + 7, 30});
    comb.add(Rect{5, 38, 40, 48});
    const Rect area{2, 1, 62, 47};
    auto key = [](const TextCell& c) { return std::to_string(c.x) + "," + std::to_string(c.y) + char(c.ch); };
    for (int dx : {-9, 0, 3})
        for (int dy : {-7, 0, 1, 16}) {
            if (!dx && !dy) continue;
            s.fill_rect(all, s.bounds(), white);
            s.draw_text(all, 0, 0, font, "abcdefgh", 8, 0, white, true);
            s.draw_text(all, 3, 17, font, "ijklmnop", 8, 0, white, true);
            s.draw_text(all, 1, 31, font, "qrstuvw", 7, 0, white, true);
            const std::vector<TextCell> before = s.text_cells(s.bounds());
            Region dest = Region::intersection(comb, Region(area));
            dest.intersect(area.offset(dx, dy));
            std::set<std::string> expected;
            for (const TextCell& c : before) {
                if (!dest.contains({c.x, c.y})) expected.insert(key(c));
                if (dest.contains({c.x + dx, c.y + dy})) {
                    TextCell m = c;
                    m.x += dx;
                    m.y += dy;
                    expected.insert(key(m));
                }
            }
            s.scroll(comb, area, dx, dy);
            std::set<std::string> got;
            for (const TextCell& c : s.text_cells(s.bounds())) got.insert(key(c));
            EXPECT_EQ(got, expected) << "moving by " << dx << "," << dy;
            for (int y = 0; y < s.height(); ++y) s.fill_rect(all, Rect{0, y, s.width(), y + 1}, white);
            EXPECT_TRUE(s.text_cells(s.bounds()).empty()) << "moving by " << dx << "," << dy;
        }
}

TEST_F(SurfaceTest, ScrollMovesCellsWithPixels) {
    s.draw_text(all, 0, 0, font, "top", 3, 0, white, true);
    s.draw_text(all, 0, 16, font, "mid", 3, 0, white, true);
    s.draw_text(all, 0, 32, font, "low", 3, 0, white, true);
    s.scroll(all, s.bounds(), 0, -16);
    // "top" left the area; "low" stays in the uncovered row, whose pixels are kept too.
    EXPECT_EQ(cell_rows(s, s.bounds()), (Rows{"0,0:mid", "0,16:low", "0,32:low"}));
    // The first column is uncovered and keeps its old character.
    s.scroll(all, Rect{0, 0, 64, 32}, 8, 0);
    EXPECT_EQ(cell_rows(s, s.bounds()), (Rows{"0,0:mmid", "0,16:llow", "0,32:low"}));
    // Every destination lies outside the clip: nothing moves.
    s.scroll(Region(Rect{0, 0, 64, 16}), s.bounds(), 0, 16);
    EXPECT_EQ(cell_rows(s, s.bounds()), (Rows{"0,0:mmid", "0,16:llow", "0,32:low"}));
    // Only the clipped destination row takes the cells from above; the rest stay.
    s.scroll(Region(Rect{0, 16, 64, 32}), s.bounds(), 0, 16);
    EXPECT_EQ(cell_rows(s, s.bounds()), (Rows{"0,0:mmid", "0,16:mmid", "0,32:low"}));
}

TEST_F(SurfaceTest, ScrollByNothingOrOutsideChangesNothing) {
    fill_pattern();
    s.scroll(all, s.bounds(), 0, 0);
    s.scroll(all, Rect{100, 100, 200, 200}, 1, 1);
    s.scroll(all, Rect{0, 0, 10, 10}, 20, 0);
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) ASSERT_EQ(s.get(x, y), pattern(x, y));
    EXPECT_TRUE(s.damage().empty());
}

TEST_F(SurfaceTest, DamageStaysBoundedAfterManySmallDraws) {
    for (int i = 0; i < 500; ++i) s.fill_rect(all, Rect{(i * 7) % 60, (i * 5) % 44, (i * 7) % 60 + 1, (i * 5) % 44 + 1}, red);
    EXPECT_LE(s.damage().rects().size(), 65u);
    for (int i = 0; i < 500; ++i) {
        Rect r{(i * 7) % 60, (i * 5) % 44, (i * 7) % 60 + 1, (i * 5) % 44 + 1};
        ASSERT_TRUE(s.damage().contains({r.left, r.top}));
    }
}

// A 4 x 3 picture of random 24-bit pixels, stretched over a rectangle.
struct TinyPicture {
    std::vector<uint8_t> info = std::vector<uint8_t>(sizeof(BITMAPINFOHEADER));
    std::vector<uint8_t> bits = std::vector<uint8_t>(16 * 3);
    explicit TinyPicture(std::mt19937& rng) {
        BITMAPINFOHEADER h{};
        h.biSize = sizeof h, h.biWidth = 4, h.biHeight = 3, h.biPlanes = 1, h.biBitCount = 24, h.biCompression = BI_RGB;
        std::memcpy(info.data(), &h, sizeof h);
        for (uint8_t& b : bits) b = uint8_t(rng());
    }
    void draw(Surface& s, const Region& clip, const Rect& r) const {
        stretch_dib(s, clip, r, {0, 0, 4, 3}, reinterpret_cast<const BITMAPINFO*>(info.data()), bits.data(),
                    bits.size(), info.size());
    }
};

// A fill left waiting is, to everything that reads the surface, the fill done at once:
// random sequences of drawing calls on two surfaces, one of which fills later where the
// other fills at once, show the same pixels, text cells and damage after every call.
TEST(SurfaceFillLater, CannotBeToldFromAFillDoneAtOnce) {
    const Font& font = *stock_font(SYSTEM_FIXED_FONT);
    std::mt19937 rng(11);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto rect = [&] {
        const int l = pick(-8, 60), t = pick(-8, 44);
        return Rect{l, t, l + pick(1, 40), t + pick(1, 30)};
    };
    auto region = [&] {
        Region r;
        for (int n = pick(0, 3); n >= 0; --n) r.add(rect());
        return r;
    };
    const TinyPicture picture(rng);
    for (int round = 0; round < 300; ++round) {
        Surface now(64, 48), later(64, 48);
        now.set_deferred(false);
        for (int step = 0; step < 12; ++step) {
            const Region clip = region();
            const Rect r = rect();
            const Pixel c = Pixel(rng()) & 0xFFFFFF;
            const int op = pick(0, 7);
            const int dx = pick(-9, 9), dy = pick(-9, 9);
            for (Surface* s : {&now, &later}) {
                switch (op) {
                case 0:
                case 1:
                    if (s == &later) s->fill_rect_later(clip, r, c);
                    else s->fill_rect(clip, r, c);
                    break;
                case 2: s->fill_rect(clip, r, c); break;
                case 3: s->invert_rect(clip, r); break;
                case 4: s->draw_text(clip, r.left, r.top, font, "ab c", 4, c, ~c & 0xFFFFFF, step % 2, true); break;
                case 5: s->scroll(clip, r, dx, dy); break;
                case 6:
                    picture.draw(*s, clip, r);
                    break;
                default: {
                    std::vector<Pixel> block(size_t(r.width()) * size_t(r.height()), c);
                    s->draw_pixels(clip, r.left, r.top, r.width(), r.height(), block.data(), r.width());
                    break;
                }
                }
            }
            ASSERT_EQ(cell_rows(later, later.bounds()), cell_rows(now, now.bounds())) << "round " << round;
            ASSERT_EQ(later.damage().rects(), now.damage().rects()) << "round " << round << ", step " << step << ", call " << op;
            // Reading writes what waits, so the pixels are read now and then, letting
            // fills wait through several calls; through the const view, as presenting
            // and PNG read them.
            if (step == 11 || pick(0, 3) == 0) {
                const Surface& seen = later;
                ASSERT_EQ(std::memcmp(seen.pixels(), now.pixels(), 64 * 48 * sizeof(Pixel)), 0)
                    << "round " << round << ", step " << step << ", call " << op;
            }
        }
    }
}

std::string describe(const std::vector<TextCell>& cells) {
    std::string out;
    for (const TextCell& c : cells)
        out += std::to_string(c.x) + "," + std::to_string(c.y) + "(" + std::to_string(c.cell_width) + "x" +
               std::to_string(c.cell_height) + ")" + char(c.ch) + " ";
    return out;
}

// Text and scrolls that wait, against a surface that does every call at once: random
// calls of every kind, over clips of several pieces, with text at cell edges and off
// them, and runs of console-like output (rows written, then the window scrolled up by
// rows) that let much wait; read now and then, as presenting and the capture read.
TEST(SurfaceDeferred, EveryCallReadsAsIfDoneAtOnce) {
    const Font* fonts[] = {stock_font(OEM_FIXED_FONT), stock_font(ANSI_FIXED_FONT), stock_font(SYSTEM_FIXED_FONT),
                           stock_font(SYSTEM_FONT)};
    constexpr int W = 96, H = 72;
    std::mt19937 rng(23);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto rect = [&] {
        const int l = pick(-10, W - 4), t = pick(-10, H - 4);
        return Rect{l, t, l + pick(1, W), t + pick(1, H)};
    };
    auto region = [&] {
        Region r;
        if (pick(0, 2) == 0) return Region(Rect{0, 0, W, H});
        for (int n = pick(0, 3); n >= 0; --n) r.add(rect());
        return r;
    };
    const std::string alphabet = "abcXYZ 019|_@\xb0\xe9";
    const TinyPicture picture(rng);
    int reads = 0;
    for (int round = 0; round < 6000; ++round) {
        Surface now(W, H), later(W, H);
        now.set_deferred(false);
        const Font& row_font = *fonts[pick(0, 2)];
        const Rect window{pick(-4, 8), pick(-4, 8), pick(60, W + 4), pick(50, H + 4)};
        std::string calls = "font " + std::to_string(row_font.width) + "x" + std::to_string(row_font.height) + "\n";
        for (int step = 0; step < 40; ++step) {
            const Region clip = region();
            const Rect r = rect();
            const Pixel c = Pixel(rng()) & 0xFFFFFF;
            const Font& f = *fonts[pick(0, 3)];
            std::string text;
            for (int n = pick(1, 16); n > 0; --n) text += alphabet[size_t(pick(0, int(alphabet.size()) - 1))];
            // Mostly at a cell's edge from the window's corner, as a console writes.
            int tx = r.left, ty = r.top;
            if (pick(0, 1)) {
                tx = window.left + row_font.width * pick(-1, 10);
                ty = window.top + row_font.height * pick(-1, 4);
            }
            const int op = pick(0, 13);
            const int dx = pick(0, 3) ? 0 : pick(-12, 12);
            const int dy = pick(0, 1) ? -row_font.height * pick(1, 3) : pick(-20, 20);
            const bool record = pick(0, 5) != 0;
            const bool transparent_or_opaque = pick(0, 1);
            // Rows of output wider than the window, in one look, wait as one piece.
            const std::string row_text = pick(0, 1) ? text : std::string(size_t(W / 4), text[0]) + text;
            const Pixel row_bg = pick(0, 3) ? 0xFFFFFF : c;
            auto show = [](const Rect& q) { return testing::PrintToString(q); };
            calls += std::to_string(step) + ": call " + std::to_string(op) + " clip";
            for (const Rect& q : clip.rects()) calls += show(q);
            calls += " r" + show(r) + " text@" + std::to_string(tx) + "," + std::to_string(ty) + " '" + text +
                     "' font " + std::to_string(f.width) + "x" + std::to_string(f.height) + (f.proportional() ? "p" : "") + (transparent_or_opaque ? " opaque" : " transparent") + " record " + std::to_string(record) + " d " + std::to_string(dx) + "," + std::to_string(dy) + " window" + show(window) + "\n";
            for (Surface* s : {&now, &later}) {
                switch (op) {
                case 0: s->fill_rect(clip, r, c); break;
                case 1: s->fill_rect_later(clip, r, c); break;
                case 2: s->invert_rect(clip, r); break;
                case 3:
                case 4:
                case 5: s->draw_text(clip, tx, ty, row_font, text.data(), int(text.size()), c, ~c & 0xFFFFFF, true, record); break;
                case 6: s->draw_text(clip, tx, ty, f, text.data(), int(text.size()), c, ~c & 0xFFFFFF, transparent_or_opaque, record); break;
                case 7:
                case 8: s->scroll(clip, r, dx, dy); break;
                case 9: s->scroll(Region(window), window, 0, dy); break;
                case 10: {
                    // A row of output: the background, then its text, in the window.
                    Region in(window);
                    const Rect row{window.left, ty, window.right, ty + row_font.height};
                    s->fill_rect(in, row, row_bg);
                    s->draw_text(in, window.left, ty, row_font, row_text.data(), int(row_text.size()), 0, row_bg, true,
                                 true);
                    break;
                }
                case 11:
                    picture.draw(*s, clip, r);
                    break;
                case 12: {
                    std::vector<Pixel> block(size_t(std::max(r.width(), 0)) * size_t(std::max(r.height(), 0)), c);
                    s->draw_pixels(clip, r.left, r.top, r.width(), r.height(), block.data(), r.width());
                    break;
                }
                default: break;  // a read only
                }
            }
            ASSERT_EQ(later.damage().rects(), now.damage().rects()) << "round " << round << ", step " << step << ", call " << op;
            if (op == 13 || step == 39 || pick(0, 9) == 0) {
                ++reads;
                const Rect area = pick(0, 1) ? later.bounds() : rect();
                const std::vector<TextCell> want = now.text_cells(area), got = later.text_cells(area);
                ASSERT_TRUE(got == want) << "round " << round << ", step " << step << ", call " << op << "\n got  "
                                         << describe(got) << "\n want " << describe(want) << "\n" << calls;
                const Surface& seen = later;
                ASSERT_EQ(std::memcmp(seen.pixels(), now.pixels(), W * H * sizeof(Pixel)), 0)
                    << "round " << round << ", step " << step << ", call " << op << "\n" << calls;
            }
        }
    }
    EXPECT_GT(reads, 6000);
}

// A console on a tall surface: rows written at the bottom of a window and scrolled up,
// with the caret, other text and fills over rows in the middle of what waits, scrolls
// of part of the window and under a window lying over it; read now and then.
TEST(SurfaceDeferred, ConsoleRowsReadAsIfDoneAtOnce) {
    constexpr int W = 160, H = 420;
    const Font& font = *stock_font(OEM_FIXED_FONT);
    const int fh = font.height, fw = font.width;
    std::mt19937 rng(41);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 40; ++round) {
        Surface now(W, H), later(W, H);
        now.set_deferred(false);
        // From a few rows, whose text scrolls out of what waits as fast as it comes, to
        // the surface's height.
        const int top = pick(0, 9);
        const Rect window{pick(0, 9), top, W - pick(0, 9), std::min(H, top + fh * pick(2, 26) + pick(0, fh - 1))};
        const int rows = window.height() / fh;
        const Rect above_it{pick(0, W / 2), pick(0, H / 2), pick(W / 2, W), pick(H / 2, H)};
        Region uncovered(window);
        uncovered.subtract(above_it);
        std::string calls;
        for (int step = 0; step < 150; ++step) {
            const int op = pick(0, 11);
            const int row = pick(0, rows - 1), n = pick(1, 4);
            const int y = window.top + row * fh;
            const int column = pick(0, 12);
            const Pixel c = Pixel(rng()) & 0xFFFFFF;
            const Region& clip = pick(0, 4) ? Region(window) : uncovered;
            std::string text;
            for (int k = pick(1, 30); k > 0; --k) text += char('a' + pick(0, 25));
            // Most lines reach past the window's edge, and so join the rows above them.
            if (pick(0, 3)) text += std::string(size_t(W / fw), 'w');
            calls += std::to_string(step) + ": op " + std::to_string(op) + " row " + std::to_string(row) + " n " +
                     std::to_string(n) + " column " + std::to_string(column) + " text " + text + "\n";
            for (Surface* s : {&now, &later}) {
                switch (op) {
                case 0:
                case 1:
                case 2:
                case 3:
                case 4: {
                    // The next line at the bottom, then the window scrolled up, mostly by
                    // that line.
                    const int bottom = window.top + (rows - 1) * fh;
                    s->fill_rect(clip, {window.left, bottom, window.right, bottom + fh}, 0xFFFFFF);
                    s->draw_text(clip, window.left, bottom, font, text.data(), int(text.size()), 0, 0xFFFFFF, true);
                    if (op > 0) s->scroll(clip, window, 0, -fh * (op == 4 ? n : 1));
                    break;
                }
                case 5: s->draw_text(clip, window.left, y, font, text.data(), int(text.size()), 0, 0xFFFFFF, true); break;
                case 6: s->invert_rect(clip, {window.left + column * fw, y, window.left + column * fw + 2, y + fh}); break;
                case 7: s->draw_text(clip, window.left + column * fw, y, font, "xy", 2, c, 0, n % 2 == 0); break;
                case 8: s->fill_rect(clip, {window.left + column * fw, y + 3, window.right, y + fh + 5}, c); break;
                case 9: s->scroll(clip, {window.left, y, window.right, window.bottom}, 0, -fh * (n - 2)); break;
                case 10: s->scroll(clip, window, fw * (n - 2), 0); break;
                default: break;  // a read only
                }
            }
            ASSERT_EQ(later.damage().rects(), now.damage().rects()) << "round " << round << ", step " << step;
            if (op == 11 || step == 149) {
                const Rect area{0, pick(0, H), W, H};
                ASSERT_TRUE(later.text_cells(area) == now.text_cells(area))
                    << "round " << round << ", step " << step << "\n got  " << describe(later.text_cells(area))
                    << "\n want " << describe(now.text_cells(area)) << "\n" << calls;
                const Surface& seen = later;
                ASSERT_EQ(std::memcmp(seen.pixels(), now.pixels(), W * H * sizeof(Pixel)), 0)
                    << "round " << round << ", step " << step << "\n" << calls;
            }
        }
    }
}

// A row of text whose top is drawn over is left with no anchors in what waits of it; a
// row written under it in the same look joins it, and must bring its own cells.
TEST(SurfaceDeferred, RowJoinedUnderARowCutAboveItsAnchors) {
    constexpr int W = 80, H = 64;
    const Font& font = *stock_font(OEM_FIXED_FONT);
    const std::string text(W / font.width + 2, 'q');
    for (const int strip : {1, 3, font.height - 1})
        for (const int rows_below : {1, 3}) {
            Surface now(W, H), later(W, H);
            now.set_deferred(false);
            const Region all(Rect{0, 0, W, H});
            for (Surface* s : {&now, &later}) {
                s->draw_text(all, 0, 0, font, text.data(), int(text.size()), 0, white, true);
                s->fill_rect(all, {0, 0, W, strip}, red);
                for (int k = 1; k <= rows_below; ++k)
                    s->draw_text(all, 0, k * font.height, font, text.data(), int(text.size()), 0, white, true);
            }
            const std::vector<TextCell> want = now.text_cells(now.bounds()), got = later.text_cells(later.bounds());
            ASSERT_TRUE(got == want) << "strip " << strip << ", rows " << rows_below << "\n got  " << describe(got)
                                     << "\n want " << describe(want);
            const Surface& seen = later;
            ASSERT_EQ(std::memcmp(seen.pixels(), now.pixels(), W * H * sizeof(Pixel)), 0) << "strip " << strip;
        }
}

// A console of a few rows scrolled a row at a time: the text that waits as one piece
// loses its rows at the top as fast as it gains them at the bottom.
TEST(SurfaceDeferred, FewRowsScrolledALineAtATime) {
    constexpr int W = 96, H = 80;
    const Font& font = *stock_font(OEM_FIXED_FONT);
    for (int rows = 1; rows <= 4; ++rows) {
        Surface now(W, H), later(W, H);
        now.set_deferred(false);
        const Rect window{4, 2, W - 4, 2 + rows * font.height};
        const Region clip(window);
        const int bottom = window.bottom - font.height;
        for (int line = 0; line < 12; ++line) {
            const std::string text = std::to_string(line) + std::string(W / font.width, char('a' + line));
            for (Surface* s : {&now, &later}) {
                s->scroll(clip, window, 0, -font.height);
                s->fill_rect(clip, {window.left, bottom, window.right, window.bottom}, white);
                s->draw_text(clip, window.left, bottom, font, text.data(), int(text.size()), 0, white, true);
            }
            // Read seldom, as reading writes all that waits.
            if (line != 7 && line != 11) continue;
            const std::vector<TextCell> want = now.text_cells(now.bounds()), got = later.text_cells(later.bounds());
            ASSERT_TRUE(got == want) << rows << " rows, line " << line << "\n got  " << describe(got) << "\n want "
                                     << describe(want);
            const Surface& seen = later;
            ASSERT_EQ(std::memcmp(seen.pixels(), now.pixels(), W * H * sizeof(Pixel)), 0) << rows << " rows";
        }
    }
}

// Past a few hundred waiting pieces the surface writes them all: a clip of many small
// squares makes every fill and line of text many pieces, and what is read must still be
// what the surface that does each call at once shows.
TEST(SurfaceDeferred, ManyPiecesReadAsIfDoneAtOnce) {
    constexpr int W = 320, H = 200;
    Region squares;
    for (int y = 0; y < H; y += 8)
        for (int x = (y / 8) % 2 * 8; x < W; x += 16) squares.add({x, y, x + 8, y + 8});
    const Region all(Rect{0, 0, W, H});
    const Font& font = *stock_font(OEM_FIXED_FONT);
    std::mt19937 rng(5);
    Surface now(W, H), later(W, H);
    now.set_deferred(false);
    const std::string text(40, 'W');
    for (int step = 0; step < 60; ++step) {
        const Pixel c = Pixel(rng()) & 0xFFFFFF;
        const int y = int(rng() % (H - 13));
        for (Surface* s : {&now, &later}) {
            switch (step % 4) {
            case 0: s->fill_rect(squares, {0, 0, W, H}, c); break;
            case 1: s->draw_text(squares, 0, y, font, text.data(), int(text.size()), c, ~c & 0xFFFFFF, true); break;
            case 2: s->draw_text(all, 8, y, font, text.data(), 20, c, ~c & 0xFFFFFF, true); break;
            default: s->scroll(all, {0, 0, W, H}, 0, -13); break;
            }
        }
        ASSERT_EQ(later.damage().rects(), now.damage().rects()) << "step " << step;
    }
    ASSERT_TRUE(later.text_cells(later.bounds()) == now.text_cells(now.bounds()));
    const Surface& seen = later;
    ASSERT_EQ(std::memcmp(seen.pixels(), now.pixels(), W * H * sizeof(Pixel)), 0);
}

}  // namespace
}  // namespace w16
