// Cursor pictures: the AND/XOR masks applied to what lies beneath, the system cursors'
// drawings, and LoadCursor's handles for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include <w16/windows.h>

#include "screen/cursor_image.h"
#include "user/cursor.h"
#include "user/cursor_table.h"

namespace w16 {
namespace {

// Builds cursor pictures in three ways, from rows of characters, from raw AND and XOR planes and
// from whole .cur images, and checks them against each other and against pixels drawn on a plain
// in-memory surface. A pixel's colour comes from its two mask bits: the AND bit keeps or clears
// the background, then the XOR bit flips the result or leaves it. The handle tests at the end use
// the same .cur bytes that the decoding tests build, so a decoding failure shows up there too. No
// window or session is created.
constexpr Pixel kWhite = 0xFFFFFF, kBlack = 0, kTeal = 0x008080;

// A system cursor's picture; none for an id without one (which a test below reports).
const CursorImage& system(LPCSTR id) {
    // Static because a reference to it is returned and kept in the table of cases. It equals
    // CursorImage{}, which draws nothing, so an id without a picture ends in failed expectations
    // and not in a null dereference.
    static const CursorImage none;
    // A system cursor's handle is the number of its id, so the pointer-typed id is turned into an
    // integer and never read as text.
    const CursorImage* c = system_cursor(HCURSOR(reinterpret_cast<uintptr_t>(id)));
    return c ? *c : none;
}

constexpr std::string_view kFourKinds[] = {"#o~."};
// One cell of each kind: # is black (AND 0, XOR 0), o is white (0, 1), ~ inverts (1, 1) and .
// leaves the background (1, 0). The rest of a short row is transparent.
const CursorImage kFour = cursor_from_rows(kFourKinds, {0, 0});

struct Over {
    const char* name;
    // The picture is not copied into the case, so what this names must outlive the run, as kFour
    // and the static in system() do.
    const CursorImage& cursor;
    Point from_hot;  // the pixel looked at, from the hot spot
    Pixel background;
    Pixel expected;
};

// Where a black or white cell is tried over the opposite colour, a picture that drew nothing would
// fail; cells beside a shape are tried over teal, so either colour drawn there shows. The
// inverting case is 0x123456 XOR 0xFFFFFF = 0xEDCBA9.
const Over kOver[] = {
    {"BlackPixelOverWhite", kFour, {0, 0}, kWhite, kBlack},
    {"WhitePixelOverBlack", kFour, {1, 0}, kBlack, kWhite},
    {"InvertingPixel", kFour, {2, 0}, 0x123456, 0xEDCBA9},
    {"TransparentPixel", kFour, {3, 0}, 0x123456, 0x123456},
    {"ArrowTipOverWhite", system(IDC_ARROW), {0, 0}, kWhite, kBlack},
    {"ArrowTipOverBlack", system(IDC_ARROW), {0, 0}, kBlack, kBlack},
    {"ArrowFillOverBlack", system(IDC_ARROW), {1, 4}, kBlack, kWhite},
    {"ArrowFillOverWhite", system(IDC_ARROW), {1, 4}, kWhite, kWhite},
    {"BesideTheArrowTip", system(IDC_ARROW), {2, 0}, kTeal, kTeal},
    {"IBeamHotSpot", system(IDC_IBEAM), {0, 0}, kWhite, kBlack},
    {"IBeamSerif", system(IDC_IBEAM), {-2, -8}, kWhite, kBlack},
    {"BesideTheIBeamStem", system(IDC_IBEAM), {1, 0}, kTeal, kTeal},
    {"HourglassNeck", system(IDC_WAIT), {0, 0}, kWhite, kBlack},
    {"HourglassGlass", system(IDC_WAIT), {-5, -7}, kBlack, kWhite},
    {"CrossCentre", system(IDC_CROSS), {0, 0}, kWhite, kBlack},
    {"CrossArm", system(IDC_CROSS), {-10, 0}, kWhite, kBlack},
    {"BesideTheCrossArm", system(IDC_CROSS), {-10, 1}, kTeal, kTeal},
    {"SizingArrowStem", system(IDC_SIZENS), {0, 0}, kWhite, kBlack},
    {"SizingArrowOutlineOverBlack", system(IDC_SIZENS), {0, -10}, kBlack, kWhite},
    {"SizingArrowSides", system(IDC_SIZEWE), {-10, 0}, kBlack, kWhite},
    {"DiagonalArrowHead", system(IDC_SIZENWSE), {-6, -6}, kWhite, kBlack},
    {"OtherDiagonalArrowHead", system(IDC_SIZENESW), {6, -6}, kWhite, kBlack},
    {"OtherDiagonalFreeCorner", system(IDC_SIZENESW), {-6, -6}, kTeal, kTeal},
};

class CursorOver : public ::testing::TestWithParam<Over> {};

TEST_P(CursorOver, ShowsTheExpectedPixel) {
    const Over& o = GetParam();
    Surface s(64, 64);
    std::fill(s.pixels(), s.pixels() + 64 * 64, o.background);
    // The offsets in the table run from -10 to 6 across and -10 to 4 down, so the pixels read lie
    // in x 14 to 30 and y 10 to 24, inside the 64 x 64 surface. A case with a larger offset must
    // still land inside.
    const Point at{24, 20};
    draw_cursor(s, at, o.cursor);
    EXPECT_EQ(s.get(at.x + o.from_hot.x, at.y + o.from_hot.y), o.expected);
    // The fill writes through pixels() and records no damage, so an area found here would come
    // from draw_cursor.
    EXPECT_TRUE(s.damage().empty()) << "drawn on a copy, never presented";
}

INSTANTIATE_TEST_SUITE_P(Table, CursorOver, ::testing::ValuesIn(kOver),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CursorPicture, DrawnAtTheEdgesIsClippedToTheSurface) {
    // At (0, 0) the picture covers the whole surface; at (-31, -31) it covers just pixel (0, 0),
    // since -31 + 32 = 1; at (9, 9) just pixel (9, 9). The last two positions miss the surface and
    // must write nothing.
    for (const Point at : {Point{0, 0}, Point{-31, -31}, Point{9, 9}, Point{40, 40}, Point{-100, 5}}) {
        Surface s(10, 10);
        std::fill(s.pixels(), s.pixels() + 100, kTeal);
        CursorImage solid;
        // With the AND mask cleared and the XOR mask left at its default zeros, the whole 32 x 32
        // picture is black, so the covered area is a rectangle the test can work out by itself.
        solid.and_mask.fill(0);
        solid.hot = {0, 0};
        draw_cursor(s, at, solid);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x) {
                const bool under = x >= at.x && y >= at.y && x < at.x + 32 && y < at.y + 32;
                EXPECT_EQ(s.get(x, y), under ? kBlack : kTeal) << x << "," << y << " at " << at.x << "," << at.y;
            }
    }
}

TEST(CursorPicture, NoneShowsNothing) {
    Surface s(40, 40);
    std::fill(s.pixels(), s.pixels() + 40 * 40, kTeal);
    draw_cursor(s, {5, 5}, CursorImage{});
    // ASSERT stops at the first wrong pixel, where EXPECT could print 1600 failures.
    for (int i = 0; i < 40 * 40; ++i) ASSERT_EQ(s.pixels()[i], kTeal) << i;
}

bool same_pixel(const CursorImage& a, int ax, int ay, const CursorImage& b, int bx, int by) {
    // Both bits are compared because a drawn colour can hide a difference: over white, an
    // inverting cell looks just like a black one.
    return a.and_bit(ax, ay) == b.and_bit(bx, by) && a.xor_bit(ax, ay) == b.xor_bit(bx, by);
}

TEST(CursorPicture, MirroredAndTransposedMoveEveryPixelAndTheHotSpot) {
    // The rows are lopsided both ways and hold all four kinds of cell, so a flip along the wrong
    // axis shows. Mirroring takes x to 31 - x, so the hot spot (3, 2) goes to (28, 2); transposing
    // swaps its coordinates to (2, 3).
    constexpr std::string_view rows[] = {"#o", "~.#", "...o"};
    const CursorImage c = cursor_from_rows(rows, {3, 2});
    const CursorImage m = mirrored(c), t = transposed(c);
    EXPECT_EQ(m.hot, (Point{28, 2}));
    EXPECT_EQ(t.hot, (Point{2, 3}));
    for (int y = 0; y < kCursorSize; ++y)
        for (int x = 0; x < kCursorSize; ++x) {
            EXPECT_TRUE(same_pixel(c, x, y, m, kCursorSize - 1 - x, y)) << x << "," << y;
            EXPECT_TRUE(same_pixel(c, x, y, t, y, x)) << x << "," << y;
        }
    // Blank pictures would pass the loop above, so this makes sure that two cells known to differ,
    // # and o, really do.
    EXPECT_FALSE(same_pixel(c, 0, 0, c, 1, 0)) << "the rows were read";
}

// Drawn by hand, these are the same turned half round their hot spot; a slip of one
// character in a row breaks that.
TEST(CursorPicture, SymmetricCursorsAreSymmetricAboutTheirHotSpot) {
    for (LPCSTR id : {IDC_IBEAM, IDC_CROSS, IDC_SIZE, IDC_SIZENS, IDC_SIZEWE}) {
        const CursorImage& c = system(id);
        int opaque = 0;
        for (int y = 0; y < kCursorSize; ++y)
            for (int x = 0; x < kCursorSize; ++x) {
                // Half a turn about the hot spot takes x to 2 * hot.x - x. With hot.x at 15,
                // column 10 pairs with 20, but column 31 would pair with -1; a cell without a
                // partner inside the picture must be transparent.
                const int tx = 2 * c.hot.x - x, ty = 2 * c.hot.y - y;
                const bool inside = tx >= 0 && ty >= 0 && tx < kCursorSize && ty < kCursorSize;
                const bool shown = !c.and_bit(x, y) || c.xor_bit(x, y);
                opaque += shown;
                if (inside) EXPECT_TRUE(same_pixel(c, x, y, c, tx, ty)) << uintptr_t(id) << " at " << x << "," << y;
                else EXPECT_FALSE(shown) << uintptr_t(id) << " at " << x << "," << y;
            }
        // An empty picture is symmetric too, hence the minimum. The id is printed as a number
        // because a streamed LPCSTR would be read as text at that address.
        EXPECT_GT(opaque, 20) << uintptr_t(id);
    }
}

TEST(CursorPicture, EverySystemCursorHasAPictureAndOthersNone) {
    for (LPCSTR id : {IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_UPARROW, IDC_SIZE, IDC_ICON,
                      IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENS}) {
        EXPECT_EQ(LoadCursor(0, id), HCURSOR(reinterpret_cast<uintptr_t>(id)));
        const CursorImage& c = system(id);
        EXPECT_TRUE(c.hot.x >= 0 && c.hot.y >= 0 && c.hot.x < kCursorSize && c.hot.y < kCursorSize);
        // system() answers with the empty picture when it finds none, so this comparison is what
        // reports a missing one.
        EXPECT_NE(c, CursorImage{}) << uintptr_t(id);
    }
    // LoadCursor must not simply hand back whatever number it is given: zero and numbers that no
    // system cursor has give a null handle.
    for (uintptr_t id : {0u, 32517u, 32639u, 32646u, 32650u})
        EXPECT_EQ(LoadCursor(0, MAKEINTRESOURCE(id)), HCURSOR(0)) << id;
    EXPECT_EQ(system_cursor(HCURSOR(32517)), nullptr);
}

// Pixel (x, y) is in byte 4 * y + x / 8, under bit 0x80 >> (x % 8). So (31, 3) is bit 0x01 of byte
// 15, and (8, 31) is bit 0x80 of byte 125.
TEST(CursorPlanes, RowsOfFourBytesLeftmostPixelInTheHighBit) {
    uint8_t and_plane[128], xor_plane[128];
    std::fill(std::begin(and_plane), std::end(and_plane), 0xFF);
    std::fill(std::begin(xor_plane), std::end(xor_plane), 0x00);
    and_plane[0] = 0x7F;  // (0, 0) black
    and_plane[4 * 3 + 3] = 0xFE;  // (31, 3) white
    xor_plane[4 * 3 + 3] = 0x01;
    xor_plane[4 * 31 + 1] = 0x80;  // (8, 31) inverted
    const std::optional<CursorImage> c = cursor_from_planes(5, 6, 32, 32, and_plane, xor_plane);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->hot, (Point{5, 6}));
    constexpr std::string_view rows[] = {
        "#", "", "", "...............................o", "", "", "", "", "", "", "", "", "", "",
        "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "........~"};
    EXPECT_EQ(*c, cursor_from_rows(rows, {5, 6}));
}

TEST(CursorPlanes, OtherSizesAndHotSpotsOutsideAreRefused) {
    uint8_t plane[128] = {};
    struct Case {
        int hot_x, hot_y, width, height;
    };
    // A hot spot must lie from 0 to 31 both ways. The bad ones are wrong in one coordinate at a
    // time, so a check on x cannot hide a missing one on y; (31, 31) below is the last accepted.
    for (const Case& k : {Case{0, 0, 16, 16}, Case{0, 0, 32, 16}, Case{0, 0, 64, 64},
                          Case{-1, 0, 32, 32}, Case{0, 32, 32, 32}, Case{32, 5, 32, 32}})
        EXPECT_FALSE(cursor_from_planes(k.hot_x, k.hot_y, k.width, k.height, plane, plane))
            << k.hot_x << "," << k.hot_y << " " << k.width << "x" << k.height;
    EXPECT_FALSE(cursor_from_planes(0, 0, 32, 32, nullptr, plane));
    EXPECT_TRUE(cursor_from_planes(31, 31, 32, 32, plane, plane));
}

// A .cur file image of one 32 x 32 monochrome image: the AND and XOR planes given top
// row first, stored bottom-up as the format has them, with this palette.
std::vector<uint8_t> cur_file(const uint8_t* and_plane, const uint8_t* xor_plane, int hot_x, int hot_y,
                              uint32_t colour0 = 0x000000, uint32_t colour1 = 0xFFFFFF) {
    std::vector<uint8_t> f;
    // Values are stored low byte first whatever the host's order: u16(0x0102) appends 02, then 01.
    auto u16 = [&](uint32_t v) { f.push_back(uint8_t(v)); f.push_back(uint8_t(v >> 8)); };
    auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
    // 304 bytes: the header, two palette entries of 4 bytes, and two planes of 32 rows of 4 bytes.
    // With the 22 bytes before the image, the file has 326.
    const uint32_t length = 40 + 8 + 128 + 128;
    u16(0), u16(2), u16(1);                          // the directory: a cursor, one image
    f.push_back(32), f.push_back(32), f.push_back(2), f.push_back(0);
    // A cursor's entry holds the hot spot where an icon's has planes and bits per pixel. The image
    // starts at 22, after the 6-byte directory head and this 16-byte entry.
    u16(uint32_t(hot_x)), u16(uint32_t(hot_y)), u32(length), u32(22);
    // The height is 64 for a 32-row picture because it counts the XOR and AND planes together.
    // These fields take 16 bytes, and the six zeros below fill the header up to 40.
    u32(40), u32(32), u32(64), u16(1), u16(1);       // the header
    for (int i = 0; i < 6; ++i) u32(0);
    u32(colour0), u32(colour1);
    for (const uint8_t* plane : {xor_plane, and_plane})
        for (int row = 31; row >= 0; --row) f.insert(f.end(), plane + 4 * row, plane + 4 * row + 4);
    return f;
}

TEST(CursorFile, DecodesToTheSamePictureAsItsPlanes) {
    uint8_t and_plane[128], xor_plane[128];
    for (int i = 0; i < 128; ++i) {
        // Multiplying by an odd number modulo 256 repeats no value within 128 steps, so the bytes
        // of a plane all differ and a misplaced row is noticed. Different multipliers make swapped
        // planes show as well.
        and_plane[i] = uint8_t(i * 37 + 11);
        xor_plane[i] = uint8_t(i * 91 + 5);
    }
    const std::vector<uint8_t> f = cur_file(and_plane, xor_plane, 9, 30);
    const std::optional<CursorImage> c = decode_cursor(f.data(), f.size());
    ASSERT_TRUE(c);
    EXPECT_EQ(*c, *cursor_from_planes(9, 30, 32, 32, and_plane, xor_plane));

    // With the palette the other way round, index 0 is the white one.
    const std::vector<uint8_t> swapped = cur_file(and_plane, xor_plane, 9, 30, 0xFFFFFF, 0x000000);
    // The palette bears on the XOR plane alone: with colour 0 white, a 0 bit there means white, so
    // the decoded XOR mask is the complement, while the AND plane is taken as it stands.
    uint8_t inverse[128];
    for (int i = 0; i < 128; ++i) inverse[i] = uint8_t(~xor_plane[i]);
    EXPECT_EQ(*decode_cursor(swapped.data(), swapped.size()), *cursor_from_planes(9, 30, 32, 32, and_plane, inverse));
}

TEST(CursorFile, BadOrCutShortDataIsNoCursor) {
    uint8_t plane[128] = {};
    const std::vector<uint8_t> good = cur_file(plane, plane, 1, 1);
    ASSERT_TRUE(decode_cursor(good.data(), good.size()));
    for (size_t n = 0; n < good.size(); ++n) {
        // A copy of just the first n bytes, so that reading past them is caught.
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(n));
        EXPECT_FALSE(decode_cursor(cut.data(), cut.size())) << n;
    }
    struct Edit {
        const char* what;
        size_t at;
        uint8_t value;
    };
    // Each edit changes one byte of a good file. Byte 19 turns the image offset 22 into 0x7F16, or
    // 32534, far past the 326 bytes; byte 22 makes the header 255 bytes long, so with palette and
    // planes it would need 519 of the image's 304.
    for (const Edit& e : {Edit{"an icon", 2, 1}, Edit{"no image", 4, 0}, Edit{"hot spot outside", 10, 32},
                          Edit{"offset past the end", 19, 0x7F}, Edit{"16 wide", 26, 16},
                          Edit{"4 bits a pixel", 36, 4}, Edit{"header past the image", 22, 0xFF}}) {
        std::vector<uint8_t> bad = good;
        bad[e.at] = e.value;
        EXPECT_FALSE(decode_cursor(bad.data(), bad.size())) << e.what;
    }
    EXPECT_FALSE(decode_cursor(nullptr, 100));
}

TEST(CursorTableTest, ALoadedResourceHasOneHandle) {
    uint8_t plane[128] = {};
    const std::vector<uint8_t> f = cur_file(plane, plane, 3, 4);
    CursorTable t;
    const HCURSOR h = t.load(f.data(), f.size());
    ASSERT_NE(h, 0);
    EXPECT_EQ(t.load(f.data(), f.size()), h);
    EXPECT_EQ(t.find(h)->hot, (Point{3, 4}));
    // Ten bytes from the same start are judged afresh; the picture already loaded from there is
    // not returned for them.
    EXPECT_EQ(t.load(f.data(), 10), 0) << "no cursor";
    EXPECT_TRUE(t.remove(h));
    // Removal must make the table forget the resource too, or this load would answer with a handle
    // that finds nothing.
    const HCURSOR again = t.load(f.data(), f.size());
    EXPECT_NE(again, 0);
    EXPECT_NE(t.find(again), nullptr);
}

TEST(CursorTableTest, HandlesNameTheirPicturesUntilRemoved) {
    CursorTable t;
    CursorImage a, b;
    // Different hot spots are what make these two otherwise empty pictures unequal, so a mix-up
    // between the handles shows.
    a.hot = {1, 1};
    b.hot = {2, 2};
    const HCURSOR ha = t.add(a), hb = t.add(b);
    ASSERT_NE(ha, 0);
    ASSERT_NE(hb, 0);
    EXPECT_NE(ha, hb);
    EXPECT_EQ(system_cursor(ha), nullptr) << "no system cursor's number";
    ASSERT_NE(t.find(ha), nullptr);
    EXPECT_EQ(*t.find(ha), a);
    EXPECT_EQ(*t.find(hb), b);
    EXPECT_TRUE(t.remove(ha));
    EXPECT_FALSE(t.remove(ha)) << "twice";
    EXPECT_EQ(t.find(ha), nullptr);
    EXPECT_NE(t.add(a), ha) << "a freed handle is not given out again at once";
    for (HCURSOR h : {HCURSOR(0), HCURSOR(32512), HCURSOR(CursorTable::kFirst - 1), HCURSOR(0xFFFF)}) {
        EXPECT_EQ(t.find(h), nullptr) << h;
        EXPECT_FALSE(t.remove(h)) << h;
    }
}

TEST(CursorTableTest, FullAtItsBoundAndFreedHandlesComeBack) {
    CursorTable t;
    std::vector<HCURSOR> handles;
    for (size_t i = 0; i < CursorTable::kMost; ++i) handles.push_back(t.add(CursorImage{}));
    EXPECT_EQ(std::count(handles.begin(), handles.end(), HCURSOR(0)), 0);
    // std::unique drops just neighbouring repeats, so equal handles must first be brought together
    // by sorting.
    std::sort(handles.begin(), handles.end());
    EXPECT_EQ(std::unique(handles.begin(), handles.end()), handles.end()) << "all different";
    EXPECT_EQ(t.add(CursorImage{}), 0) << "full";
    EXPECT_TRUE(t.remove(handles[100]));
    // A freed handle is normally held back for a while, but with the table otherwise full it is
    // the one number left and must be given out.
    EXPECT_EQ(t.add(CursorImage{}), handles[100]) << "the one free handle";
    EXPECT_EQ(t.size(), CursorTable::kMost);
}

}  // namespace
}  // namespace w16
