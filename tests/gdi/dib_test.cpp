// StretchDIBits' pixel work: every bit depth, both row orders, stretching, clipping and
// reads bounded by the memory given.
#include <gtest/gtest.h>

#include <w16/windows.h>

#include <cstring>
#include <random>
#include <vector>

#include "gdi/dib.h"
#include "gdi/font.h"
#include "gdi/row_enlargement.h"
#include "gdi/gdi.h"
#include "gdi/test_print.h"

namespace w16 {
namespace {

// No picture pixel has this colour, so an undrawn pixel can't pass for a drawn one: its blue is
// 12, while blue is at most 11 in the 24-bit picture and at least 210 in the palette ones.
constexpr Pixel paper = 0x0A0B0C;
// At 6 pixels the row needs padding at every depth: 1, 3, 6 and 18 bytes of pixels become strides
// of 4, 4, 8 and 20.
constexpr int src_w = 6;
constexpr int src_h = 4;

// A small picture, held the way people think of it: top row first.
struct Picture {
    int bpp = 4;
    std::vector<Pixel> palette;
    std::vector<int> index;    // per pixel, for palette depths
    std::vector<Pixel> color;  // per pixel, what should be seen

    Pixel at(int x, int y) const { return color[y * src_w + x]; }
};

// Neighbouring pixels always differ, along a row and down a column, so a mapping that is off by
// one shows up at every depth, even with two colours.
Picture make_picture(int bpp) {
    Picture p;
    p.bpp = bpp;
    const int colors = bpp == 24 ? 0 : 1 << bpp;
    for (int i = 0; i < colors; ++i) p.palette.push_back(make_pixel(i * 13, i * 29, 255 - i));
    for (int y = 0; y < src_h; ++y)
        for (int x = 0; x < src_w; ++x) {
            if (bpp == 24) {
                // Unused at this depth, but encode() looks up an index for every pixel, so the
                // list must be as long as the colours.
                p.index.push_back(0);
                p.color.push_back(make_pixel(x * 40 + 1, y * 60 + 2, x + y + 3));
            } else {
                // The largest value before the remainder is 5 * 7 + 3 * 3 + 1 = 45. At 8 bits it
                // stays 45 and all 24 pixels have indices of their own; at 4 bits it wraps to 13.
                int i = (x * 7 + y * 3 + 1) % colors;
                p.index.push_back(i);
                p.color.push_back(p.palette[i]);
            }
        }
    return p;
}

// A DIB as a program hands it over: header and colour table, and the bits.
struct Dib {
    std::vector<uint8_t> info;
    std::vector<uint8_t> bits;
    size_t stride = 0;
    // Both accessors point into info, so they hold only as long as the Dib lives and info isn't
    // resized. Changes made through edit() are what the next header() call shows.
    const BITMAPINFO* header() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
    BITMAPINFOHEADER& edit() { return *reinterpret_cast<BITMAPINFOHEADER*>(info.data()); }
};

// Writes the picture in the layout of a Windows DIB. A nonzero clr_used shortens the colour table
// but leaves the indices alone, so pixels may then point past its end; it must not exceed the
// palette's size.
Dib encode(const Picture& p, bool top_down, uint32_t clr_used = 0) {
    Dib d;
    const size_t colors = p.bpp == 24 ? 0 : (clr_used ? clr_used : p.palette.size());
    d.info.resize(sizeof(BITMAPINFOHEADER) + colors * 4);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = src_w;
    // A negative height is how a DIB says that its first row in memory is the top one.
    h.biHeight = top_down ? -src_h : src_h;
    h.biPlanes = 1;
    h.biBitCount = WORD(p.bpp);
    h.biCompression = BI_RGB;
    h.biClrUsed = clr_used;
    std::memcpy(d.info.data(), &h, sizeof h);
    for (size_t i = 0; i < colors; ++i) {
        uint8_t* q = d.info.data() + sizeof h + 4 * i;
        Pixel c = p.palette[i];
        // Table entries are stored blue, green, red and a reserved byte, and Pixel holds blue in
        // its lowest byte.
        q[0] = uint8_t(c), q[1] = uint8_t(c >> 8), q[2] = uint8_t(c >> 16), q[3] = 0;
    }
    // Rows are rounded up to whole 32-bit words: 6 pixels of 24 bits are 144 bits, (144 + 31) / 32
    // = 5 words, so 20 bytes.
    d.stride = (size_t(src_w) * p.bpp + 31) / 32 * 4;
    d.bits.assign(d.stride * src_h, 0xEE);  // padding bytes hold garbage, as they may
    for (int y = 0; y < src_h; ++y) {
        // Bottom-up, the picture's top row goes to the last row in memory: y = 0 lands in memory
        // row 3.
        uint8_t* row = d.bits.data() + d.stride * size_t(top_down ? y : src_h - 1 - y);
        // Clears only the bytes that hold pixels, because the 1-bit and 4-bit cases below OR their
        // bits in. At 4 bits these are 3 bytes, and the fourth keeps its 0xEE.
        std::memset(row, 0, (size_t(src_w) * p.bpp + 7) / 8);
        for (int x = 0; x < src_w; ++x) {
            int i = p.index[y * src_w + x];
            switch (p.bpp) {
            // The leftmost pixel is in the highest bit, and at 4 bits in the high half of the
            // byte.
            case 1: row[x / 8] |= uint8_t(i << (7 - x % 8)); break;
            case 4: row[x / 2] |= uint8_t(x % 2 ? i : i << 4); break;
            case 8: row[x] = uint8_t(i); break;
            case 24: {
                Pixel c = p.at(x, y);
                row[3 * x] = uint8_t(c), row[3 * x + 1] = uint8_t(c >> 8), row[3 * x + 2] = uint8_t(c >> 16);
                break;
            }
            }
        }
    }
    return d;
}

// Destination (3, 2) on a surface with room around it.
class DibTest : public ::testing::Test {
protected:
    // Large enough that the biggest stretch cases, 18 wide and 8 high, end at x = 21 and y = 10
    // and leave paper on every side.
    Surface s{24, 14};
    // Must be declared after s, whose bounds it is built from, since members are initialised in
    // the order of declaration.
    Region all{s.bounds()};
    // Tests also call this halfway through to get a blank surface again. The damage is cleared
    // last, since filling the surface may itself count as damage.
    void SetUp() override {
        s.fill_rect(all, s.bounds(), paper);
        s.clear_damage();
    }

    // The surface shows, at (3, 2), source column cols[j] and row rows[i] of p; paper
    // elsewhere (and where a row or column index is -1).
    ::testing::AssertionResult shows(const Picture& p, const std::vector<int>& cols,
                                     const std::vector<int>& rows, const Region* clip = nullptr) {
        // Walks the whole surface and not just the destination, so a pixel written outside it
        // fails too. With empty lists it checks that nothing was drawn at all.
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x) {
                int j = x - 3, i = y - 2;
                Pixel want = paper;
                if (j >= 0 && j < int(cols.size()) && i >= 0 && i < int(rows.size()) && cols[j] >= 0 &&
                    rows[i] >= 0 && (!clip || clip->contains({x, y})))
                    want = p.at(cols[j], rows[i]);
                if (s.get(x, y) != want)
                    return ::testing::AssertionFailure() << "at " << x << "," << y << ": " << std::hex
                                                         << s.get(x, y) << " instead of " << want;
            }
        return ::testing::AssertionSuccess();
    }
};

// The expected columns and rows are written out by hand, so these cases don't depend on any
// formula in the test.
struct StretchCase {
    const char* name;
    int dest_w, dest_h;
    std::vector<int> cols;  // source column of each destination column
    std::vector<int> rows;  // source row (from the top) of each destination row
};

// Each destination pixel takes the source pixel under its centre. For 6 columns onto 9, pixel 2
// takes (2 * 2 + 1) * 6 / (2 * 9) = 1. Halving the size takes columns 1, 3 and 5, not 0, 2 and 4.
const StretchCase stretch_cases[] = {
    {"1to1", 6, 4, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3}},
    {"2to1", 12, 8, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5}, {0, 0, 1, 1, 2, 2, 3, 3}},
    {"1to2", 3, 2, {1, 3, 5}, {1, 3}},
    {"3to2", 9, 6, {0, 1, 1, 2, 3, 3, 4, 5, 5}, {0, 1, 1, 2, 3, 3}},
    {"3to1wide", 18, 4, {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5}, {0, 1, 2, 3}},
};

using DepthOrderStretch = std::tuple<int, bool, int>;

class DibStretch : public DibTest, public ::testing::WithParamInterface<DepthOrderStretch> {};

TEST_P(DibStretch, IsPixelExact) {
    const auto [bpp, top_down, which] = GetParam();
    const StretchCase& c = stretch_cases[which];
    Picture p = make_picture(bpp);
    Dib d = encode(p, top_down);
    int lines = stretch_dib(s, all, {3, 2, 3 + c.dest_w, 2 + c.dest_h}, {0, 0, src_w, src_h},
                            d.header(), d.bits.data(), d.bits.size());
    // The result counts source rows, not drawn ones: it is 4 even where 8 rows are painted.
    EXPECT_EQ(lines, src_h);
    EXPECT_TRUE(shows(p, c.cols, c.rows));
    EXPECT_EQ(s.damage().bounds(), (Rect{3, 2, 3 + c.dest_w, 2 + c.dest_h}));
}

// Four depths, two row orders and five stretches make 40 tests. The range's end must follow the
// length of stretch_cases, since its values index that array.
INSTANTIATE_TEST_SUITE_P(
    All, DibStretch,
    ::testing::Combine(::testing::Values(1, 4, 8, 24), ::testing::Bool(), ::testing::Range(0, 5)),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so the names in stretch_cases
        // have to keep to that as well.
        return "bpp" + std::to_string(std::get<0>(info.param)) +
               (std::get<1>(info.param) ? "_topdown_" : "_bottomup_") +
               stretch_cases[std::get<2>(info.param)].name;
    });

// Against the mapping written out pixel by pixel, as dib.h states it: random bitmaps,
// source and destination rectangles (enlarged, reduced, 1:1, partly outside the bitmap
// or the surface), clip regions of several rectangles and bits cut short, at every
// depth and in both row orders.
struct RandomDib {
    int bpp = 8, width = 1, height = 1;
    bool top_down = false;
    uint32_t colours_used = 0;  // 0: all
    std::vector<uint8_t> info, bits;
    size_t stride = 0;

    // The colour of (x, y), y counted in memory rows, as the documented layout gives it.
    Pixel at(int64_t x, int64_t y) const {
        const uint8_t* row = bits.data() + stride * size_t(y);
        if (bpp == 24) return make_pixel(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        const int64_t bit = x * bpp;
        // The shift counts from the top of the byte. At 4 bits, x = 3 starts at bit 12: byte 1,
        // shifted by 8 - 4 - 4 = 0, which is the low half.
        const unsigned index = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        const uint32_t used = colours_used ? colours_used : 1u << bpp;
        // An index past a short colour table means black, and the table must not be read for it.
        if (index >= used) return 0;
        const uint8_t* q = info.data() + sizeof(BITMAPINFOHEADER) + 4 * index;
        return make_pixel(q[2], q[1], q[0]);
    }
};

// Table and bits are random bytes, padding and reserved bytes included, so a result that depended
// on them would differ from at().
RandomDib random_dib(std::mt19937& rng, int bpp) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    RandomDib d;
    d.bpp = bpp;
    d.width = pick(1, 40);
    d.height = pick(1, 12);
    d.top_down = pick(0, 1);
    // About one palette bitmap in four gets an explicit table length, often too short for some of
    // its indices.
    if (bpp != 24 && pick(0, 3) == 0) d.colours_used = uint32_t(pick(1, 1 << bpp));
    const size_t colours = bpp == 24 ? 0 : (d.colours_used ? d.colours_used : 1u << bpp);
    d.info.resize(sizeof(BITMAPINFOHEADER) + 4 * colours);
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = d.width;
    h.biHeight = d.top_down ? -d.height : d.height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bpp);
    h.biCompression = BI_RGB;
    h.biClrUsed = d.colours_used;
    std::memcpy(d.info.data(), &h, sizeof h);
    for (size_t i = sizeof h; i < d.info.size(); ++i) d.info[i] = uint8_t(rng());
    d.stride = (size_t(d.width) * bpp + 31) / 32 * 4;
    d.bits.resize(d.stride * size_t(d.height));
    for (uint8_t& b : d.bits) b = uint8_t(rng());
    return d;
}

class DibAgainstPixelByPixel : public ::testing::TestWithParam<int> {};

TEST_P(DibAgainstPixelByPixel, AgreesEverywhere) {
    const int bpp = GetParam();
    // The seed is fixed for each depth, so a failing round number can be run again with the same
    // standard library.
    std::mt19937 rng(uint32_t(1000 + bpp));
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 800; ++round) {
        RandomDib d = random_dib(rng, bpp);
        Surface s(48, 30);
        s.fill_rect(Region(s.bounds()), s.bounds(), paper);
        // Sizes from a tenth to four times the source's, or 1:1.
        const Rect src{pick(-3, d.width - 1), pick(-3, d.height - 1), 0, 0};
        // Starts up to 3 pixels before the bitmap and may be up to 3 larger than it, so it can
        // stick out on any side or miss the rows and columns that exist.
        const Rect src_rect{src.left, src.top, src.left + pick(1, d.width + 3), src.top + pick(1, d.height + 3)};
        // One time in five the size stays as it is; otherwise it is scaled in tenths. 7 with 15
        // gives 10, and 3 with 1 would give 0, which is raised to 1 because an empty destination
        // fails.
        auto extent = [&](int n) { return pick(0, 4) == 0 ? n : std::max(1, n * pick(1, 40) / 10); };
        const int dw = extent(src_rect.width()), dh = extent(src_rect.height());
        const int dx = pick(-10, 40), dy = pick(-10, 25);
        const Rect dest{dx, dy, dx + dw, dy + dh};
        Region clip;
        // Adds one to five rectangles, which may overlap or lie partly off the surface.
        for (int n = pick(0, 4); n >= 0; --n) {
            const int l = pick(-5, 45), t = pick(-5, 28);
            clip.add(Rect{l, t, l + pick(1, 30), t + pick(1, 20)});
        }
        // Sometimes fewer complete rows than the bitmap has, and part of one more.
        const size_t available =
            pick(0, 3) == 0 ? d.stride * size_t(pick(0, d.height)) + size_t(pick(0, int(d.stride) - 1)) : d.bits.size();
        // Rounds down, so a row cut short doesn't count: with a stride of 8, 19 bytes hold 2 rows.
        const int64_t rows = std::min<int64_t>(d.height, int64_t(available / d.stride));
        // Alternately with and without the processor's vector paths.
        const int lines = stretch_dib(s, clip, dest, src_rect, reinterpret_cast<const BITMAPINFO*>(d.info.data()),
                                      d.bits.data(), available, d.info.size(), round % 2 ? Simd::none : Simd::any);
        // The part of the source rectangle that really exists, with rows in memory order. The
        // expected result comes from it alone: clip and surface don't reduce the number of lines,
        // but having no column in common makes it 0.
        const int64_t lo_col = std::max(src_rect.left, 0), hi_col = std::min(src_rect.right, d.width);
        const int64_t lo_row = std::max(src_rect.top, 0), hi_row = std::min<int64_t>(src_rect.bottom, rows);
        const int want_lines = lo_col < hi_col && lo_row < hi_row ? int(hi_row - lo_row) : 0;
        ASSERT_EQ(lines, want_lines) << "round " << round;
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x) {
                Pixel want = paper;
                if (want_lines && dest.contains({x, y}) && clip.contains({x, y})) {
                    // Multiplies before dividing, and in 64 bits, so that only the final result is
                    // rounded down. The left side of the source is added afterwards, which keeps
                    // the rounded value from being negative.
                    const int64_t col = src_rect.left + (2 * int64_t(x - dx) + 1) * src_rect.width() / (2 * dw);
                    const int64_t from_top = (2 * int64_t(y - dy) + 1) * src_rect.height() / (2 * dh);
                    // Bottom-up, the top of the destination shows the highest memory row: for
                    // source rows 0 to 4, from_top 0 gives row 3.
                    const int64_t r = d.top_down ? src_rect.top + from_top : src_rect.bottom - 1 - from_top;
                    // Pixels whose source lies outside the bitmap or the rows supplied keep the
                    // paper colour; they are not painted black.
                    if (col >= lo_col && col < hi_col && r >= lo_row && r < hi_row) want = d.at(col, r);
                }
                ASSERT_EQ(s.get(x, y), want) << "round " << round << " at " << x << "," << y << ": " << d.width
                                             << "x" << d.height << " src (" << src_rect.left << "," << src_rect.top
                                             << ")-(" << src_rect.right << "," << src_rect.bottom << ") dest (" << dx
                                             << "," << dy << ") " << dw << "x" << dh;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Depths, DibAgainstPixelByPixel, ::testing::Values(1, 4, 8, 24),
                         [](const auto& info) { return "bpp" + std::to_string(info.param); });

// Both ways of making an enlarged row, whichever the processor here takes in
// StretchDIBits: every destination pixel shows its own source pixel, over enlargements
// from barely to a hundredfold, starting anywhere in the mapping.
TEST(RowEnlargementTest, BothMethodsShowEachPixelsOwnSource) {
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 500; ++round) {
        // dw is always larger than sw, half the time by at most 5 pixels, which gives long
        // stretches copied 1:1 with a few pixels doubled.
        const int64_t sw = pick(1, 60), dw = sw + pick(1, pick(0, 1) ? 5 : 6000);
        // A non-empty piece of the enlarged row, as clipping would leave it.
        const int64_t from = pick(0, int(dw) - 1), to = pick(int(from) + 1, int(dw));
        std::vector<int32_t> xmap;
        // Subtracted so that the map starts at 0 wherever the piece begins. For 2 onto 6 from
        // pixel 3, first is 7 * 2 / 12 = 1 and the map is 0, 0, 0.
        const int64_t first = (2 * from + 1) * sw / (2 * dw);
        for (int64_t i = from; i < to; ++i) xmap.push_back(int32_t((2 * i + 1) * sw / (2 * dw) - first));
        // The map never decreases, so its last entry is the largest and gives the number of source
        // pixels needed.
        const int64_t cols = xmap.back() + 1;
        std::vector<Pixel> line(size_t(cols) + RowEnlargement::slack);
        for (Pixel& p : line) p = Pixel(rng());
        // Each method is named explicitly, so both are tested on the same row whatever the
        // processor would choose.
        for (auto method : {RowEnlargement::Method::picked, RowEnlargement::Method::runs}) {
            std::vector<Pixel> out(xmap.size() + RowEnlargement::slack);
            RowEnlargement(xmap, cols, method).make(line.data(), out.data());
            for (size_t i = 0; i < xmap.size(); ++i)
                ASSERT_EQ(out[i], line[size_t(xmap[i])]) << "round " << round << ", pixel " << i << ", "
                                                         << sw << " onto " << dw
                                                         << (method == RowEnlargement::Method::runs ? " by runs" : "");
        }
    }
}

TEST_F(DibTest, SourceRectangleOriginIsTheLowerLeftForBottomUp) {
    Picture p = make_picture(8);
    Dib up = encode(p, false);
    // Source rows 0 and 1 are the first two in memory, which bottom-up hold the picture's rows 3
    // and 2.
    EXPECT_EQ(stretch_dib(s, all, {3, 2, 5, 4}, {1, 0, 3, 2}, up.header(), up.bits.data(), up.bits.size()), 2);
    EXPECT_TRUE(shows(p, {1, 2}, {2, 3}));  // the bottom two rows of the picture
    Dib down = encode(p, true);
    // Draws over the same four pixels, so the surface needn't be blanked in between.
    EXPECT_EQ(stretch_dib(s, all, {3, 2, 5, 4}, {1, 0, 3, 2}, down.header(), down.bits.data(), down.bits.size()), 2);
    EXPECT_TRUE(shows(p, {1, 2}, {0, 1}));
}

TEST_F(DibTest, ClippedToRegionAndSurface) {
    Picture p = make_picture(4);
    Dib d = encode(p, false);
    // The two rectangles leave a gap from x = 6 to 9, and the second starts only at y = 5, so the
    // clip cuts the picture within rows as well as between them.
    Region clip(Rect{0, 0, 6, 14});
    clip.add(Rect{10, 5, 24, 14});
    EXPECT_EQ(stretch_dib(s, clip, {3, 2, 15, 10}, {0, 0, 6, 4}, d.header(), d.bits.data(), d.bits.size()), 4);
    EXPECT_TRUE(shows(p, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5}, {0, 0, 1, 1, 2, 2, 3, 3}, &clip));
    // Off the surface on every side: only what is on it is drawn.
    SetUp();
    // Each source pixel becomes 6 by 6. The surface's corner (0, 0) shows source (1, 1) and its
    // last pixel (23, 13) shows (5, 3).
    EXPECT_EQ(stretch_dib(s, all, {-9, -6, 27, 18}, {0, 0, 6, 4}, d.header(), d.bits.data(), d.bits.size()), 4);
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) ASSERT_EQ(s.get(x, y), p.at((x + 9) / 6, (y + 6) / 6)) << x << "," << y;
    // Nothing visible at all: nothing drawn, but the lines still count.
    SetUp();
    EXPECT_EQ(stretch_dib(s, Region(), {3, 2, 9, 6}, {0, 0, 6, 4}, d.header(), d.bits.data(), d.bits.size()), 4);
    EXPECT_TRUE(shows(p, {}, {}));
}

TEST_F(DibTest, SourceOutsideTheBitmapIsNotDrawn) {
    Picture p = make_picture(24);
    Dib d = encode(p, true);
    // Two columns left of the bitmap and one row below its bottom (top-down: past row 3).
    EXPECT_EQ(stretch_dib(s, all, {3, 2, 11, 7}, {-2, 0, 6, 5}, d.header(), d.bits.data(), d.bits.size()), 4);
    // The columns and the row that don't exist stay paper, while the others keep their places and
    // aren't shifted to fill the gap.
    EXPECT_TRUE(shows(p, {-1, -1, 0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, -1}));
    SetUp();
    // These two rectangles only touch the bitmap, one at its right edge and one just before its
    // first row. With nothing in common the result is 0, unlike a call that is merely clipped
    // away.
    EXPECT_EQ(stretch_dib(s, all, {3, 2, 9, 6}, {6, 0, 12, 4}, d.header(), d.bits.data(), d.bits.size()), 0);
    EXPECT_EQ(stretch_dib(s, all, {3, 2, 9, 6}, {0, -4, 6, 0}, d.header(), d.bits.data(), d.bits.size()), 0);
    EXPECT_TRUE(shows(p, {}, {}));
}

TEST_F(DibTest, ColourTableLength) {
    Picture p = make_picture(4);
    Dib full = encode(p, false, 16);
    Dib implicit = encode(p, false, 0);
    // A clr_used of 0 stands for the full table, so both blocks are 40 + 16 * 4 = 104 bytes.
    EXPECT_EQ(full.info.size(), implicit.info.size());
    stretch_dib(s, all, {3, 2, 9, 6}, {0, 0, 6, 4}, full.header(), full.bits.data(), full.bits.size());
    EXPECT_TRUE(shows(p, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3}));
    // Three colours only: the other indices draw black, and nothing past the table is read.
    Dib short_table = encode(p, false, 3);
    SetUp();
    // Passes the block's true length, 40 + 3 * 4 = 52 bytes, which has to be enough for a table of
    // three colours.
    EXPECT_EQ(stretch_dib(s, all, {3, 2, 9, 6}, {0, 0, 6, 4}, short_table.header(), short_table.bits.data(),
                          short_table.bits.size(), short_table.info.size()),
              4);
    for (int y = 0; y < src_h; ++y)
        for (int x = 0; x < src_w; ++x) {
            int i = p.index[y * src_w + x];
            ASSERT_EQ(s.get(3 + x, 2 + y), i < 3 ? p.palette[i] : 0u) << x << "," << y;
        }
}

TEST_F(DibTest, BoundedReadDrawsOnlyTheCompleteRowsPresent) {
    Picture p = make_picture(4);
    const std::vector<int> cols{0, 1, 2, 3, 4, 5};
    for (bool top_down : {false, true}) {
        SetUp();
        // The stride is 4, so 11 bytes will be given. They even hold all six pixels of the third
        // row and lack only its padding byte, but the row still counts as incomplete.
        Dib d = encode(p, top_down);
        // Two whole rows and part of a third: exactly the two are read. The rest of the
        // buffer is cut off so that the sanitizer sees any read past the bound.
        const size_t available = 2 * d.stride + 3;
        std::vector<uint8_t> cut(d.bits.begin(), d.bits.begin() + available);
        // The two rows present are the first in memory: the top of the picture when top-down, its
        // bottom when bottom-up. Each stays where a complete bitmap would show it.
        EXPECT_EQ(stretch_dib(s, all, {3, 2, 9, 6}, {0, 0, 6, 4}, d.header(), cut.data(), available), 2);
        if (top_down)
            EXPECT_TRUE(shows(p, cols, {0, 1, -1, -1}));
        else
            EXPECT_TRUE(shows(p, cols, {-1, -1, 2, 3}));
        // Less than one row: nothing is drawn and the call fails.
        SetUp();
        EXPECT_EQ(stretch_dib(s, all, {3, 2, 9, 6}, {0, 0, 6, 4}, d.header(), cut.data(), d.stride - 1), 0);
        EXPECT_EQ(stretch_dib(s, all, {3, 2, 9, 6}, {0, 0, 6, 4}, d.header(), cut.data(), 0), 0);
        EXPECT_TRUE(shows(p, {}, {}));
    }
}

// None of these calls may draw, so one look at the surface at the end covers them all.
TEST_F(DibTest, BadHeadersAndExtentsFailWithoutDrawing) {
    Picture p = make_picture(8);
    struct Case {
        const char* what;
        void (*edit)(BITMAPINFOHEADER&);
    } cases[] = {
        {"core header", [](BITMAPINFOHEADER& h) { h.biSize = 12; }},
        {"header larger than the block", [](BITMAPINFOHEADER& h) { h.biSize = 100000; }},
        {"two planes", [](BITMAPINFOHEADER& h) { h.biPlanes = 2; }},
        {"run-length", [](BITMAPINFOHEADER& h) { h.biCompression = BI_RLE8; }},
        {"16 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 16; }},
        {"0 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 0; }},
        {"zero width", [](BITMAPINFOHEADER& h) { h.biWidth = 0; }},
        {"negative width", [](BITMAPINFOHEADER& h) { h.biWidth = -6; }},
        {"zero height", [](BITMAPINFOHEADER& h) { h.biHeight = 0; }},
        {"most negative height", [](BITMAPINFOHEADER& h) { h.biHeight = INT32_MIN; }},
        {"huge bitmap", [](BITMAPINFOHEADER& h) { h.biWidth = INT32_MAX, h.biHeight = INT32_MAX; }},
    };
    // Every case starts from a fresh valid bitmap and changes only its header, so the failure can
    // come from nothing else.
    for (const Case& c : cases) {
        Dib d = encode(p, false);
        c.edit(d.edit());
        EXPECT_EQ(stretch_dib(s, all, {3, 2, 9, 6}, {0, 0, 6, 4}, d.header(), d.bits.data(), d.bits.size(),
                              d.info.size()),
                  0)
            << c.what;
    }
    Dib d = encode(p, false);
    // Colour table cut short by the block that holds it.
    EXPECT_EQ(stretch_dib(s, all, {3, 2, 9, 6}, {0, 0, 6, 4}, d.header(), d.bits.data(), d.bits.size(),
                          d.info.size() - 1),
              0);
    // One byte less than the 40 of the header itself.
    EXPECT_EQ(stretch_dib(s, all, {3, 2, 9, 6}, {0, 0, 6, 4}, d.header(), d.bits.data(), d.bits.size(), 39), 0);
    // A width of 0 and a bottom above the top; the source rectangles below do the same. Reversed
    // rectangles fail here and don't mirror the picture.
    for (Rect dest : {Rect{3, 2, 3, 6}, Rect{3, 2, 9, 1}})
        EXPECT_EQ(stretch_dib(s, all, dest, {0, 0, 6, 4}, d.header(), d.bits.data(), d.bits.size()), 0);
    for (Rect src : {Rect{0, 0, 0, 4}, Rect{0, 4, 6, 0}})
        EXPECT_EQ(stretch_dib(s, all, {3, 2, 9, 6}, src, d.header(), d.bits.data(), d.bits.size()), 0);
    EXPECT_EQ(stretch_dib(s, all, {3, 2, 9, 6}, {0, 0, 6, 4}, nullptr, d.bits.data(), d.bits.size()), 0);
    EXPECT_EQ(stretch_dib(s, all, {3, 2, 9, 6}, {0, 0, 6, 4}, d.header(), nullptr, d.bits.size()), 0);
    EXPECT_TRUE(shows(p, {}, {}));
}

TEST_F(DibTest, UnalignedHeaderIsRead) {
    Picture p = make_picture(1);
    Dib d = encode(p, false);
    // One byte more than needed, so the header can start at an odd address. A program may pass
    // such a pointer, so the fields can't be read as if they were aligned.
    std::vector<uint8_t> shifted(d.info.size() + 1);
    std::memcpy(shifted.data() + 1, d.info.data(), d.info.size());
    EXPECT_EQ(stretch_dib(s, all, {3, 2, 9, 6}, {0, 0, 6, 4}, reinterpret_cast<const BITMAPINFO*>(shifted.data() + 1),
                          d.bits.data(), d.bits.size(), d.info.size()),
              4);
    EXPECT_TRUE(shows(p, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3}));
}

TEST_F(DibTest, DrawingOverTextForgetsItsCells) {
    s.draw_text(all, 0, 0, *stock_font(OEM_FIXED_FONT), "abc", 3, 0, 0xFFFFFF, true);
    Picture p = make_picture(24);
    Dib d = encode(p, false);
    // Covers x = 8 to 13 in the top four rows, which is part of the b. Overdrawing part of a cell
    // is enough to drop it, and its neighbours must stay.
    stretch_dib(s, all, {8, 0, 14, 4}, {0, 0, 6, 4}, d.header(), d.bits.data(), d.bits.size());
    auto cells = s.text_cells(s.bounds());
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].ch, 'a');
    EXPECT_EQ(cells[1].ch, 'c');
}

TEST_F(DibTest, GdiCallUsesTheDcAndRefusesWhatItCannotDo) {
    Gdi gdi(s);
    // The DC's origin is the point where shows() expects the picture, so drawing at (0, 0) in the
    // DC must land at (3, 2) on the surface.
    HDC hdc = gdi.create_dc(1, {3, 2}, Region(s.bounds()));
    Picture p = make_picture(4);
    Dib d = encode(p, false);
    // Palette indices in place of colours, a raster operation other than a plain copy, and a
    // handle that was never created each give 0.
    EXPECT_EQ(gdi.stretch_dibits(hdc, 0, 0, 6, 4, 0, 0, 6, 4, d.bits.data(), d.header(), DIB_PAL_COLORS, SRCCOPY), 0);
    EXPECT_EQ(gdi.stretch_dibits(hdc, 0, 0, 6, 4, 0, 0, 6, 4, d.bits.data(), d.header(), DIB_RGB_COLORS, SRCPAINT), 0);
    EXPECT_EQ(gdi.stretch_dibits(0x999, 0, 0, 6, 4, 0, 0, 6, 4, d.bits.data(), d.header(), DIB_RGB_COLORS, SRCCOPY), 0);
    // Checked before the valid call, which would paint over anything the refused ones had drawn.
    EXPECT_TRUE(shows(p, {}, {}));
    EXPECT_EQ(gdi.stretch_dibits(hdc, 0, 0, 6, 4, 0, 0, 6, 4, d.bits.data(), d.header(), DIB_RGB_COLORS, SRCCOPY), 4);
    EXPECT_TRUE(shows(p, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3}));
}

}  // namespace
}  // namespace w16
