// Device contexts, GDI objects and the drawing calls, on the Gdi class itself (no
// session: the Windows functions reach the same class through current_gdi()).
#include <gtest/gtest.h>

#include <w16/windows.h>

#include <cstring>
#include <set>
#include <string>

#include "gdi/gdi.h"
#include "gdi/test_print.h"

namespace w16 {
namespace {

// Drives a Gdi over an 80 by 60 Surface and checks return values, handles and the resulting
// pixels. The fixture paints the screen in paper and creates a device context with its origin at
// (10,10) and a clip from (10,10) to (70,50). Coordinates given to that context therefore land ten
// pixels further right and down, while all_of takes screen coordinates. Tests select objects or
// set colours, draw, and read the surface back; bad handles and arguments are tried beside the
// working calls.
constexpr Pixel paper = 0x123456;

// gtest builds a new fixture object for each test, so selections, colours and pixels do not carry
// over.
class GdiTest : public ::testing::Test {
protected:
    // Must stay declared before gdi, which is constructed from it: members are initialised in
    // order of declaration.
    Surface screen{80, 60};
    Gdi gdi{screen};
    Region clip{Rect{10, 10, 70, 50}};
    HDC hdc = 0;

    void SetUp() override {
        screen.fill_rect(Region(screen.bounds()), screen.bounds(), paper);
        hdc = gdi.create_dc(0x40, {10, 10}, clip);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use hdc
        // without checking it again.
        ASSERT_NE(hdc, 0);
    }
    // Every pixel of r (screen coordinates) has colour c.
    ::testing::AssertionResult all_of(const Rect& r, Pixel c) {
        // right and bottom are excluded, and an empty rectangle passes. The first differing pixel
        // ends the search and is named in the message.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (screen.get(x, y) != c)
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is "
                                                         << std::hex << screen.get(x, y);
        return ::testing::AssertionSuccess();
    }
};

TEST_F(GdiTest, NewDcHoldsTheDefaults) {
    DeviceContext* d = gdi.dc(hdc);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->hwnd, 0x40);
    EXPECT_EQ(d->origin, (Point{10, 10}));
    EXPECT_EQ(d->font, gdi.stock_object(SYSTEM_FONT));
    EXPECT_EQ(d->brush, gdi.stock_object(WHITE_BRUSH));
    EXPECT_EQ(d->pen, gdi.stock_object(BLACK_PEN));
    EXPECT_EQ(d->text_color, RGB(0, 0, 0));
    EXPECT_EQ(d->bk_color, RGB(255, 255, 255));
    EXPECT_EQ(d->bk_mode, OPAQUE);
    EXPECT_EQ(&gdi.dc_font(hdc), &caption_font());
}

TEST_F(GdiTest, DcHandlesAreDistinctAndDieWithRelease) {
    HDC second = gdi.create_dc(0x41, {}, clip);
    HDC third = gdi.create_dc(0x40, {}, clip);
    EXPECT_NE(second, hdc);
    EXPECT_NE(third, second);
    EXPECT_TRUE(gdi.release_dc(second));
    EXPECT_FALSE(gdi.release_dc(second));
    EXPECT_EQ(gdi.dc(second), nullptr);
    // The next DC takes what the released one left, under a handle of its own.
    HDC fourth = gdi.create_dc(0x42, {}, clip);
    // If the old handle were given out again, a program that had kept it would draw through
    // somebody else's DC.
    EXPECT_NE(fourth, second);
    EXPECT_EQ(gdi.dc(second), nullptr);
    // Selecting through the dead handle must fail and must not reach the DC that took its place,
    // which still has its white brush.
    EXPECT_EQ(gdi.select_object(second, gdi.stock_object(BLACK_BRUSH)), 0);
    EXPECT_EQ(gdi.dc(fourth)->brush, gdi.stock_object(WHITE_BRUSH));
    // hdc and third were both created for window 0x40, so this one call ends both.
    gdi.release_dcs_of(0x40);
    EXPECT_EQ(gdi.dc(hdc), nullptr);
    EXPECT_EQ(gdi.dc(third), nullptr);
    EXPECT_FALSE(gdi.text_out(hdc, 0, 0, "x", 1));
}

TEST_F(GdiTest, StockObjectsExistForEveryIndexButNine) {
    for (int i = 0; i <= SYSTEM_FIXED_FONT; ++i) {
        HGDIOBJ h = gdi.stock_object(i);
        if (i == 9) {
            EXPECT_EQ(h, 0);
            continue;
        }
        ASSERT_NE(h, 0) << i;
        // A brush argument can also be a colour index plus one. Handles share the type with these
        // small numbers, so they must lie above the largest of them.
        EXPECT_GT(h, COLOR_BTNTEXT + 1) << "never mistaken for a COLOR_x + 1 brush";
        EXPECT_FALSE(gdi.delete_object(h)) << i;
        EXPECT_NE(gdi.object(h), nullptr);
    }
    EXPECT_EQ(gdi.stock_object(-1), 0);
    EXPECT_EQ(gdi.stock_object(17), 0);
    Pixel c;
    EXPECT_TRUE(gdi.brush_color(gdi.stock_object(LTGRAY_BRUSH), c));
    EXPECT_EQ(c, make_pixel(192, 192, 192));
    // A null brush has no colour to give and a pen is not a brush; both are refused.
    EXPECT_FALSE(gdi.brush_color(gdi.stock_object(NULL_BRUSH), c));
    EXPECT_FALSE(gdi.brush_color(gdi.stock_object(BLACK_PEN), c));
}

TEST_F(GdiTest, SelectObjectReturnsThePreviousObjectOfThatKind) {
    HGDIOBJ oem = gdi.stock_object(OEM_FIXED_FONT);
    HGDIOBJ black = gdi.stock_object(BLACK_BRUSH);
    EXPECT_EQ(gdi.select_object(hdc, oem), gdi.stock_object(SYSTEM_FONT));
    EXPECT_EQ(gdi.select_object(hdc, black), gdi.stock_object(WHITE_BRUSH));
    EXPECT_EQ(gdi.select_object(hdc, gdi.stock_object(NULL_PEN)), gdi.stock_object(BLACK_PEN));
    // The previous font is now the OEM one selected above, not the default; the brush and pen
    // selected in between did not disturb it.
    EXPECT_EQ(gdi.select_object(hdc, gdi.stock_object(ANSI_FIXED_FONT)), oem);
    EXPECT_EQ(&gdi.dc_font(hdc), stock_font(ANSI_FIXED_FONT));
    // Invalid DC, invalid object, a palette: nothing changes.
    EXPECT_EQ(gdi.select_object(0x1234, oem), 0);
    EXPECT_EQ(gdi.select_object(hdc, 0x4321), 0);
    EXPECT_EQ(gdi.select_object(hdc, 0), 0);
    EXPECT_EQ(gdi.select_object(hdc, gdi.stock_object(DEFAULT_PALETTE)), 0);
    EXPECT_EQ(gdi.dc(hdc)->brush, black);
}

TEST_F(GdiTest, TextMetricsDescribeTheSelectedFont) {
    struct Case {
        int font;
        INT height, width, max_width, weight;
        BYTE charset, pitch_and_family;
        INT wil_width;  // GetTextExtent of "Wil"
    } cases[] = {
        {OEM_FIXED_FONT, 13, 8, 8, 400, 255, 0x30, 24},
        {ANSI_FIXED_FONT, 14, 7, 7, 400, 0, 0x30, 21},
        {SYSTEM_FIXED_FONT, 16, 8, 8, 400, 0, 0x30, 24},
        // Proportional (bit 0 set), Swiss: W is 9 wide, i and l 5.
        {SYSTEM_FONT, 13, 7, 9, 700, 0, 0x21, 19},
    };
    for (const Case& c : cases) {
        gdi.select_object(hdc, gdi.stock_object(c.font));
        TEXTMETRIC tm;
        // Filled with junk so that a field left unset shows up, instead of passing as a lucky 0.
        std::memset(&tm, 0xAB, sizeof tm);
        ASSERT_TRUE(gdi.get_text_metrics(hdc, &tm));
        EXPECT_EQ(tm.tmHeight, c.height) << c.font;
        EXPECT_EQ(tm.tmAveCharWidth, c.width) << c.font;
        EXPECT_EQ(tm.tmMaxCharWidth, c.max_width) << c.font;
        EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
        EXPECT_EQ(tm.tmExternalLeading, 0);
        EXPECT_EQ(tm.tmWeight, c.weight);
        EXPECT_EQ(tm.tmCharSet, c.charset);
        // A set bit 0 means variable pitch, the opposite of what its Windows name,
        // TMPF_FIXED_PITCH, suggests.
        EXPECT_EQ(tm.tmPitchAndFamily, c.pitch_and_family) << c.font;
        EXPECT_EQ(tm.tmItalic, 0);
        EXPECT_EQ(tm.tmDefaultChar, '?');
        // The width is in the low word and the height in the high word. For the System font "Wil"
        // gives 9 + 5 + 5 = 19 by 13.
        EXPECT_EQ(gdi.get_text_extent(hdc, "Wil", 3), DWORD(MAKELONG(c.wil_width, c.height)));
        INT widths[3] = {-1, -1, -1};
        EXPECT_FALSE(gdi.get_char_width(hdc, 'i', 'l', nullptr));
        ASSERT_TRUE(gdi.get_char_width(hdc, 'W', 'W', widths));
        EXPECT_EQ(widths[1], -1) << "one code asked, one written";
        int sum = widths[0];
        // Both ends of the range are included and the first code goes to index 0, so the width of
        // l is in widths[2]. It must be added before the next call reuses the array.
        ASSERT_TRUE(gdi.get_char_width(hdc, 'j', 'l', widths));  // j k l
        sum += widths[2];
        ASSERT_TRUE(gdi.get_char_width(hdc, 'i', 'i', widths));
        EXPECT_EQ(sum + widths[0], c.wil_width) << "widths add up to the extent";
    }
    // Codes past 255 and reversed ranges are refused; the top code is not.
    INT w[2] = {0, 0};
    EXPECT_FALSE(gdi.get_char_width(hdc, 0xFF, 0x100, w));
    EXPECT_FALSE(gdi.get_char_width(hdc, 'b', 'a', w));
    EXPECT_FALSE(gdi.get_char_width(0x999, 'a', 'a', w));
    EXPECT_TRUE(gdi.get_char_width(hdc, 0xFE, 0xFF, w));
    EXPECT_GT(w[1], 0);
    TEXTMETRIC tm;
    EXPECT_FALSE(gdi.get_text_metrics(0x999, &tm));
    EXPECT_FALSE(gdi.get_text_metrics(hdc, nullptr));
    EXPECT_EQ(gdi.get_text_extent(0x999, "abc", 3), 0u);
    // Empty text has no height either, so its result is the same 0 as for an invalid DC.
    EXPECT_EQ(gdi.get_text_extent(hdc, "abc", 0), 0u);
}

TEST_F(GdiTest, TextOutDrawsAtTheOriginClippedAndRecordsCells) {
    gdi.select_object(hdc, gdi.stock_object(OEM_FIXED_FONT));
    // Starts left of the clip: the first cell is cut and not recorded.
    ASSERT_TRUE(gdi.text_out(hdc, -4, 2, "\xDB\xDB\xDB", 3));
    // Full blocks in black on the default white; the cut cell shows only inside clip.
    EXPECT_TRUE(all_of({10, 12, 30, 25}, 0));
    // The cells start at screen x = 6, 14 and 22. The clip begins at 10, so the first four columns
    // of the first cell stay paper.
    EXPECT_TRUE(all_of({0, 12, 10, 25}, paper));
    EXPECT_TRUE(all_of({30, 12, 40, 25}, paper));
    auto cells = screen.text_cells(screen.bounds());
    ASSERT_EQ(cells.size(), 2u);
    EXPECT_EQ(cells[0].x, 14);
    EXPECT_EQ(cells[0].y, 12);
    EXPECT_EQ(cells[0].ch, 0xDB);
    EXPECT_EQ(cells[0].cell_height, 13);
    // No characters is a success that draws nothing, while a negative count or a null string
    // fails.
    EXPECT_TRUE(gdi.text_out(hdc, 0, 0, "", 0));
    EXPECT_FALSE(gdi.text_out(hdc, 0, 0, "x", -1));
    EXPECT_FALSE(gdi.text_out(hdc, 0, 0, nullptr, 1));
}

TEST_F(GdiTest, ColoursAndBackgroundModeReachTheText) {
    gdi.select_object(hdc, gdi.stock_object(OEM_FIXED_FONT));
    EXPECT_EQ(gdi.set_text_color(hdc, RGB(255, 0, 0)), RGB(0, 0, 0));
    EXPECT_EQ(gdi.set_bk_color(hdc, RGB(0, 0, 255)), RGB(255, 255, 255));
    // 0xDB lights its whole cell and the space lights nothing, so one cell shows the text colour
    // alone and the other the background colour alone.
    gdi.text_out(hdc, 0, 0, "\xDB ", 2);
    EXPECT_TRUE(all_of({10, 10, 18, 23}, make_pixel(255, 0, 0)));
    EXPECT_TRUE(all_of({18, 10, 26, 23}, make_pixel(0, 0, 255)));
    EXPECT_EQ(gdi.set_bk_mode(hdc, TRANSPARENT), OPAQUE);
    gdi.text_out(hdc, 0, 20, " ", 1);
    EXPECT_TRUE(all_of({10, 30, 18, 43}, paper));
    // 7 is neither of the two modes: the call returns 0 and the mode in force stays.
    EXPECT_EQ(gdi.set_bk_mode(hdc, 7), 0);
    EXPECT_EQ(gdi.dc(hdc)->bk_mode, TRANSPARENT);
    // The failure value 0 is also RGB(0, 0, 0), so the result alone does not tell an invalid DC
    // from a previous black.
    EXPECT_EQ(gdi.set_text_color(0x999, 0), 0u);
    EXPECT_EQ(gdi.set_bk_color(0x999, 0), 0u);
    EXPECT_EQ(gdi.set_bk_mode(0x999, OPAQUE), 0);
}

TEST_F(GdiTest, CreatedBrushesBelongToTheirTask) {
    HBRUSH mine = gdi.create_solid_brush(RGB(1, 2, 3), 5);
    HBRUSH other = gdi.create_solid_brush(RGB(9, 9, 9), 6);
    ASSERT_NE(mine, 0);
    ASSERT_NE(other, 0);
    Pixel c;
    ASSERT_TRUE(gdi.brush_color(mine, c));
    EXPECT_EQ(c, make_pixel(1, 2, 3));
    // Selected: not deleted; task clean-up puts the stock brush back first.
    EXPECT_EQ(gdi.select_object(hdc, mine), gdi.stock_object(WHITE_BRUSH));
    EXPECT_FALSE(gdi.delete_object(mine));
    // Counted first, because exactly one object should go: mine belongs to task 5, other to task
    // 6.
    const size_t before = gdi.object_count();
    gdi.free_objects_of(5);
    EXPECT_EQ(gdi.object_count(), before - 1);
    EXPECT_EQ(gdi.object(mine), nullptr);
    // The DC outlives the brush, so it must get a stock brush back or it would be left holding a
    // dead handle.
    EXPECT_EQ(gdi.dc(hdc)->brush, gdi.stock_object(WHITE_BRUSH));
    EXPECT_TRUE(gdi.delete_object(other));
    EXPECT_FALSE(gdi.delete_object(other));
    EXPECT_FALSE(gdi.delete_object(0));
    gdi.free_objects_of(0);  // never frees stock objects
    EXPECT_NE(gdi.object(gdi.stock_object(WHITE_BRUSH)), nullptr);
}

TEST_F(GdiTest, CreatedHandlesAreDistinctFromEachOtherAndFromDcs) {
    std::set<HGDIOBJ> seen;
    // All the brushes stay alive, so no handle can be reused, and the set would drop a repeated
    // one.
    for (int i = 0; i < 100; ++i) seen.insert(gdi.create_solid_brush(RGB(i, 0, 0), 1));
    EXPECT_EQ(seen.size(), 100u);
    EXPECT_EQ(seen.count(0), 0u);
    EXPECT_EQ(seen.count(hdc), 0u);
}

TEST_F(GdiTest, FillRectTakesBrushesAndSystemColours) {
    RECT r{0, 0, 20, 10};
    HBRUSH b = gdi.create_solid_brush(RGB(0, 255, 0), 1);
    EXPECT_EQ(gdi.fill_rect(hdc, &r, b), 1);
    EXPECT_TRUE(all_of({10, 10, 30, 20}, make_pixel(0, 255, 0)));
    // On the screen this is (-90,40) to (110,110), which the clip cuts down to (10,40) to (70,50).
    RECT big{-100, 30, 100, 100};
    EXPECT_EQ(gdi.fill_rect(hdc, &big, HBRUSH(COLOR_BTNFACE + 1)), 1);
    EXPECT_TRUE(all_of({10, 40, 70, 50}, pixel_from_colorref(sys_color(COLOR_BTNFACE))));
    EXPECT_TRUE(all_of({0, 40, 10, 60}, paper));
    EXPECT_TRUE(all_of({70, 40, 80, 60}, paper));
    EXPECT_EQ(gdi.fill_rect(hdc, &r, 0x7777), 0);
    EXPECT_EQ(gdi.fill_rect(hdc, nullptr, b), 0);
    EXPECT_EQ(gdi.fill_rect(0x999, &r, b), 0);
    // Filling with the null brush counts as a success but paints nothing, so the green from the
    // first fill remains.
    EXPECT_EQ(gdi.fill_rect(hdc, &r, gdi.stock_object(NULL_BRUSH)), 1);
    EXPECT_TRUE(all_of({10, 10, 30, 20}, make_pixel(0, 255, 0)));
}

TEST_F(GdiTest, ClassBrushFillsUnderstandSystemColours) {
    // These fills take no DC: region and rectangle are in screen coordinates, so they can reach
    // (0,0), outside the fixture's clip.
    Region everywhere(screen.bounds());
    EXPECT_TRUE(gdi.fill_with_class_brush(everywhere, {0, 0, 5, 5}, HBRUSH(COLOR_WINDOW + 1)));
    EXPECT_TRUE(all_of({0, 0, 5, 5}, pixel_from_colorref(sys_color(COLOR_WINDOW))));
    EXPECT_TRUE(gdi.fill_with_class_brush(everywhere, {0, 0, 5, 5}, gdi.stock_object(BLACK_BRUSH)));
    EXPECT_TRUE(all_of({0, 0, 5, 5}, 0));
    // The plain fill takes no system colours.
    EXPECT_FALSE(gdi.fill_with_brush(everywhere, {0, 0, 5, 5}, HBRUSH(COLOR_WINDOW + 1)));
    // One past the last colour index plus one: neither a system colour nor a valid handle.
    EXPECT_FALSE(gdi.fill_with_class_brush(everywhere, {0, 0, 5, 5}, HBRUSH(COLOR_BTNTEXT + 2)));
    EXPECT_FALSE(gdi.fill_with_class_brush(everywhere, {0, 0, 5, 5}, 0));
    EXPECT_TRUE(all_of({0, 0, 5, 5}, 0));
}

TEST_F(GdiTest, PatBltRasterOperations) {
    gdi.select_object(hdc, gdi.stock_object(GRAY_BRUSH));
    EXPECT_TRUE(gdi.pat_blt(hdc, 0, 0, 10, 10, PATCOPY));
    EXPECT_TRUE(all_of({10, 10, 20, 20}, make_pixel(128, 128, 128)));
    // From (10,10) the negative extents reach back to (0,5), so the lower half of the grey square,
    // screen rows 15 to 19, turns black.
    EXPECT_TRUE(gdi.pat_blt(hdc, 10, 10, -10, -5, BLACKNESS));  // negative extents
    EXPECT_TRUE(all_of({10, 15, 20, 20}, 0));
    EXPECT_TRUE(gdi.pat_blt(hdc, 0, 0, 10, 5, WHITENESS));
    EXPECT_TRUE(all_of({10, 10, 20, 15}, 0xFFFFFF));
    // Inverts what is there: the white upper half turns black and the black lower half white.
    EXPECT_TRUE(gdi.pat_blt(hdc, 0, 0, 10, 10, DSTINVERT));
    EXPECT_TRUE(all_of({10, 10, 20, 15}, 0));
    EXPECT_TRUE(all_of({10, 15, 20, 20}, 0xFFFFFF));
    // SRCCOPY needs a source bitmap, and a pattern fill has none.
    EXPECT_FALSE(gdi.pat_blt(hdc, 0, 0, 10, 10, SRCCOPY));
    EXPECT_FALSE(gdi.pat_blt(0x999, 0, 0, 10, 10, BLACKNESS));
    EXPECT_TRUE(all_of({0, 0, 80, 10}, paper));
}

TEST_F(GdiTest, SetDcClipNarrowsDrawing) {
    // The new clip is in screen coordinates. The 20 by 20 fill would reach (30,30) on the screen,
    // but only the 5 by 5 corner is painted.
    gdi.set_dc_clip(hdc, Region(Rect{10, 10, 15, 15}));
    gdi.pat_blt(hdc, 0, 0, 20, 20, BLACKNESS);
    EXPECT_TRUE(all_of({10, 10, 15, 15}, 0));
    EXPECT_TRUE(all_of({15, 10, 30, 30}, paper));
    gdi.set_dc_clip(0x999, Region());  // ignored
}

}  // namespace
}  // namespace w16
