// The stock fonts: their metrics, their code pages and how draw_text puts their glyphs
// on the screen.
#include <gtest/gtest.h>

#include <w16/windows.h>

#include <set>
#include <tuple>

#include "gdi/font.h"
#include "screen/surface.h"
#include "gdi/test_print.h"

namespace w16 {
namespace {

// Checks the stock fonts against a table and against their own glyph rows, then checks the pixels
// that draw_text leaves on a Surface. The parameterised test takes one FontCase at a time, while
// the glyph tests compare shapes through same_glyph and lit_pixels. The drawing tests fill a fresh
// surface with paper, draw, and compare pixels with values worked out from the font's rows or from
// oem_h. The fill has to come first, because untouched pixels are recognised by the paper colour.
struct FontCase {
    const char* name;
    int stock_id;
    int width, max_width, height, ascent;
    bool proportional;
    uint8_t charset, first_char, last_char;
    int weight;
};

class StockFont : public ::testing::TestWithParam<FontCase> {};

TEST_P(StockFont, HasTheDocumentedMetrics) {
    const FontCase& c = GetParam();
    const Font* f = stock_font(c.stock_id);
    // Fatal on purpose: a null font ends the test here instead of being dereferenced below.
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->width, c.width);
    EXPECT_EQ(f->max_width, c.max_width);
    EXPECT_EQ(f->proportional(), c.proportional);
    EXPECT_EQ(f->height, c.height);
    EXPECT_EQ(f->ascent, c.ascent);
    // Ascent and descent split the cell with nothing left over: OemFixed, 13 high with an ascent
    // of 11, must have a descent of 2.
    EXPECT_EQ(f->ascent + f->descent, f->height);
    EXPECT_GE(f->internal_leading, 0);
    EXPECT_LT(f->internal_leading, f->ascent);
    EXPECT_EQ(f->external_leading, 0);
    EXPECT_EQ(f->charset, c.charset);
    EXPECT_EQ(f->first_char, c.first_char);
    EXPECT_EQ(f->last_char, c.last_char);
    EXPECT_EQ(f->default_char, '?');
    EXPECT_EQ(f->weight, c.weight);
}

// The last argument names each instance after FontCase::name. gtest wants these names unique and
// without spaces or punctuation, so a new row needs such a name.
INSTANTIATE_TEST_SUITE_P(
    All, StockFont,
    ::testing::Values(FontCase{"OemFixed", OEM_FIXED_FONT, 8, 8, 13, 11, false, 255, 0x00, 0xFF, 400},
                      FontCase{"AnsiFixed", ANSI_FIXED_FONT, 7, 7, 14, 12, false, 0, 0x20, 0xFF, 400},
                      FontCase{"SystemFixed", SYSTEM_FIXED_FONT, 8, 8, 16, 12, false, 0, 0x20, 0xFF, 400},
                      FontCase{"AnsiVar", ANSI_VAR_FONT, 7, 9, 13, 10, true, 0, 0x20, 0xFF, 700},
                      FontCase{"System", SYSTEM_FONT, 7, 9, 13, 10, true, 0, 0x20, 0xFF, 700},
                      FontCase{"DeviceDefault", DEVICE_DEFAULT_FONT, 7, 9, 13, 10, true, 0, 0x20, 0xFF, 700}),
    [](const ::testing::TestParamInfo<FontCase>& info) { return std::string(info.param.name); });

TEST(StockFonts, TheThreeFixedFontsDifferAndTheCaptionFontFitsTheCaption) {
    std::set<std::tuple<int, int>> sizes;
    for (int id : {OEM_FIXED_FONT, ANSI_FIXED_FONT, SYSTEM_FIXED_FONT})
        sizes.insert({stock_font(id)->width, stock_font(id)->height});
    // The set drops repeated pairs, so three entries mean that no two fonts share both width and
    // height. OemFixed and SystemFixed are both 8 wide and differ only in height, 13 against 16.
    EXPECT_EQ(sizes.size(), 3u);
    EXPECT_LE(caption_font().height, 16);
    // Compares addresses: the caption font is the System font object itself, not an equal copy.
    EXPECT_EQ(&caption_font(), stock_font(SYSTEM_FONT));
}

TEST(StockFonts, EveryCodeOfTheSystemFontHasAWidthWithinItsMaximum) {
    const Font& f = *stock_font(SYSTEM_FONT);
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
    for (int ch = 0; ch < 256; ++ch) {
        EXPECT_GE(f.advance(uint8_t(ch)), 1) << ch;
        EXPECT_LE(f.advance(uint8_t(ch)), f.max_width) << ch;
    }
    EXPECT_EQ(f.advance(0xA0), f.advance(' ')) << "the no-break space is a space";
    EXPECT_LT(f.advance('i'), f.advance('m'));
}

TEST(StockFonts, OnlyFontIdsHaveFonts) {
    // DEFAULT_PALETTE lies between DEVICE_DEFAULT_FONT and SYSTEM_FIXED_FONT, so a single range
    // check from the first font id to the last would wrongly accept it.
    for (int id : {-1, WHITE_BRUSH, NULL_PEN, 9, DEFAULT_PALETTE, 17, 1000})
        EXPECT_EQ(stock_font(id), nullptr) << id;
}

// Two codes match when all their rows and their advances are equal. The advance is compared too,
// because blank columns at the right leave no trace in the row bits. Comparing with '?' shows
// whether a code falls back on the default character.
bool same_glyph(const Font& f, uint8_t a, uint8_t b) {
    for (int r = 0; r < f.height; ++r)
        if (f.row_bits(a, r) != f.row_bits(b, r)) return false;
    return f.advance(a) == f.advance(b);
}

// Adds up the set bits of all rows: 0 for a blank cell, 8 * 13 = 104 for the OEM font's full
// block.
int lit_pixels(const Font& f, uint8_t ch) {
    int n = 0;
    for (int r = 0; r < f.height; ++r) n += __builtin_popcount(f.row_bits(ch, r));
    return n;
}

TEST(StockFonts, OemFontHasTheLineGraphicsAndSymbols) {
    const Font& f = *stock_font(OEM_FIXED_FONT);
    for (int r = 0; r < f.height; ++r) EXPECT_EQ(f.glyph_row(0xDB, r), 0xFF) << "full block row " << r;
    int full_rows = 0;
    for (int r = 0; r < f.height; ++r) {
        uint8_t bits = f.glyph_row(0xC4, r);  // horizontal line
        // A row is blank or lit from edge to edge; a gap at either side would break a line built
        // from neighbouring cells.
        EXPECT_TRUE(bits == 0 || bits == 0xFF) << r;
        full_rows += bits == 0xFF;
        EXPECT_NE(f.glyph_row(0xB3, r), 0) << "vertical line reaches every row";
        EXPECT_EQ(f.glyph_row(0xB3, r), f.glyph_row(0xB3, 0));
    }
    EXPECT_EQ(full_rows, 1);
    // Lower and upper half blocks split the cell.
    EXPECT_EQ(lit_pixels(f, 0xDC) + lit_pixels(f, 0xDF), lit_pixels(f, 0xDB));
    // In the OEM font the codes 1 to 31 are symbols, so each needs some lit pixels and must not
    // fall back on '?'.
    for (uint8_t ch = 1; ch < 0x20; ++ch) {
        EXPECT_GT(lit_pixels(f, ch), 0) << "symbol " << int(ch);
        EXPECT_FALSE(same_glyph(f, ch, '?')) << int(ch);
    }
    EXPECT_EQ(lit_pixels(f, 0), 0);
    EXPECT_FALSE(same_glyph(f, 0x7F, '?'));
}

TEST(StockFonts, AnsiFontsShowTheDefaultCharacterWhereCp1252HasNoGlyph) {
    for (int id : {ANSI_FIXED_FONT, SYSTEM_FIXED_FONT, SYSTEM_FONT}) {
        const Font& f = *stock_font(id);
        // 0x81, 0x8D, 0x8F, 0x90 and 0x9D are the codes that code page 1252 leaves undefined; the
        // others here are control codes.
        for (int ch : {0x00, 0x05, 0x1F, 0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D})
            EXPECT_TRUE(same_glyph(f, ch, '?')) << id << ": " << int(ch);
        for (int ch : {int('A'), int('g'), 0xC9, 0xFF})
            EXPECT_FALSE(same_glyph(f, ch, '?')) << id << ": " << int(ch);
        // The System font's source is Latin 1: of 0x80-0x9F it has only the euro sign.
        for (int ch : {0x80 /* euro */, 0x93})
            EXPECT_EQ(same_glyph(f, ch, '?'), id == SYSTEM_FONT && ch != 0x80) << id << ": " << int(ch);
        EXPECT_FALSE(same_glyph(f, 0xC9, 'E')) << "E acute is not E";
        EXPECT_EQ(lit_pixels(f, ' '), 0);
    }
}

// ---------------------------------------------------------------- drawing glyphs

constexpr Pixel paper = 0x112233;

// The OEM font's 'H', as misc-fixed 8x13 draws it.
const uint8_t oem_h[13] = {0x00, 0x00, 0x42, 0x42, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x00, 0x00};

TEST(DrawText, OpaqueGlyphIsPixelExact) {
    Surface s(32, 20);
    Region all(s.bounds());
    s.fill_rect(all, s.bounds(), paper);
    s.draw_text(all, 3, 2, *stock_font(OEM_FIXED_FONT), "H", 1, 0xFF0000, 0x00FF00, true);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 32; ++x) {
            Pixel expected = paper;
            // The 8 by 13 cell starts at (3,2). At x = 4, y = 4 the row is oem_h[2] = 0x42 and the
            // mask is 0x80 >> 1 = 0x40, so the pixel has the text colour.
            if (x >= 3 && x < 11 && y >= 2 && y < 15)
                expected = (oem_h[y - 2] & (0x80 >> (x - 3))) ? 0xFF0000 : 0x00FF00;
            ASSERT_EQ(s.get(x, y), expected) << x << "," << y;
        }
}

TEST(DrawText, TransparentKeepsTheBackgroundAndCharactersFollowEachOther) {
    Surface s(40, 20);
    Region all(s.bounds());
    s.fill_rect(all, s.bounds(), paper);
    const Font& f = *stock_font(ANSI_FIXED_FONT);  // 7 wide: cells do not fall on bytes
    s.draw_text(all, 1, 1, f, "H\xC9j", 3, 0xFFFFFF, 0, false);
    for (int i = 0; i < 3; ++i) {
        // Plain char may be signed, and 0xC9 would then turn negative; the cast keeps it a code
        // from 0 to 255.
        const uint8_t ch = uint8_t("H\xC9j"[i]);
        for (int r = 0; r < f.height; ++r)
            for (int c = 0; c < f.width; ++c)
                ASSERT_EQ(s.get(1 + i * 7 + c, 1 + r), (f.glyph_row(ch, r) & (0x80 >> c)) ? 0xFFFFFFu : paper)
                    << i << ": " << c << "," << r;
    }
    // Three cells of 7 starting at column 1 end at column 21, so 22 is the first pixel past the
    // text.
    EXPECT_EQ(s.get(22, 1), paper);
}

TEST(DrawText, GlyphsCutByTheSurfaceEdges) {
    Surface s(12, 10);
    Region all(s.bounds());
    s.fill_rect(all, s.bounds(), paper);
    const Font& f = *stock_font(ANSI_FIXED_FONT);
    // The corner glyphs hang over the left, top and right edges; W and the last M overlap.
    s.draw_text(all, -3, -2, f, "MW", 2, 0xFFFFFF, 0, false);
    s.draw_text(all, 9, 3, f, "M", 1, 0xFFFFFF, 0, false);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            bool lit = false;
            if (y + 2 < f.height) {
                // Counts columns from the text's start at -3: x = 3 gives 6, the last column of M,
                // and x = 4 gives 7, the first column of W.
                int c = x + 3;
                lit = f.glyph_row(c < 7 ? 'M' : 'W', y + 2) & (0x80 >> (c % 7));
            }
            if (x >= 9 && y >= 3) lit = lit || (f.glyph_row('M', y - 3) & (0x80 >> (x - 9)));  // transparent: both show
            ASSERT_EQ(s.get(x, y), lit ? 0xFFFFFFu : paper) << x << "," << y;
        }
}

TEST(DrawText, ClipCutsGlyphsInTheMiddle) {
    Surface s(32, 20);
    Region all(s.bounds());
    s.fill_rect(all, s.bounds(), paper);
    Region clip(Rect{6, 4, 13, 9});
    clip.add(Rect{0, 12, 4, 20});
    // Drops the damage recorded by the fill, so that the bounds checked at the end come from
    // draw_text alone.
    s.clear_damage();
    s.draw_text(clip, 2, 2, *stock_font(OEM_FIXED_FONT), "HH", 2, 0xFF0000, 0x00FF00, true);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 32; ++x) {
            Pixel expected = paper;
            if (clip.contains({x, y}) && x >= 2 && x < 18 && y >= 2 && y < 15)
                expected = (oem_h[y - 2] & (0x80 >> ((x - 2) % 8))) ? 0xFF0000 : 0x00FF00;
            ASSERT_EQ(s.get(x, y), expected) << x << "," << y;
        }
    // The text covers (2,2) to (18,15). Within the clip that leaves (6,4) to (13,9) and (2,12) to
    // (4,15), whose common bounds are expected here; unclipped text would give larger ones.
    EXPECT_EQ(s.damage().bounds(), (Rect{2, 4, 13, 15}));
}

}  // namespace
}  // namespace w16

namespace w16 {
namespace {

// The System font is proportional: each character takes its own advance, is drawn from
// its own glyph, and is recorded as a cell that wide.
TEST(DrawText, ProportionalCharactersTakeTheirOwnAdvance) {
    const Font& f = *stock_font(SYSTEM_FONT);
    ASSERT_TRUE(f.proportional());
    Surface s(80, 20);
    Region all(s.bounds());
    s.fill_rect(all, s.bounds(), paper);
    const char* text = "Refresh";
    s.draw_text(all, 3, 2, f, text, 7, 0xFFFFFF, 0, false);
    int x = 3;
    const std::vector<TextCell> cells = s.text_cells(s.bounds());
    ASSERT_EQ(cells.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        const uint8_t ch = uint8_t(text[i]);
        const int w = f.advance(ch);
        // Glyphs here can be 9 wide, too wide for the eight bits of glyph_row, so the rows are
        // read with row_bits, whose leftmost column is 0x8000.
        for (int r = 0; r < f.height; ++r)
            for (int c = 0; c < w; ++c)
                ASSERT_EQ(s.get(x + c, 2 + r), (f.row_bits(ch, r) & (0x8000 >> c)) ? 0xFFFFFFu : paper)
                    << text[i] << ": " << c << "," << r;
        EXPECT_EQ(cells[size_t(i)].x, x) << i;
        EXPECT_EQ(cells[size_t(i)].cell_width, w) << i;
        EXPECT_EQ(cells[size_t(i)].ch, ch) << i;
        EXPECT_TRUE(cells[size_t(i)].proportional);
        x += w;
    }
    // The summed advances must equal text_width, or text would be drawn at another width than it
    // is measured.
    EXPECT_EQ(x - 3, f.text_width(text, 7));
    EXPECT_EQ(s.get(x, 5), paper);
}

}  // namespace
}  // namespace w16
