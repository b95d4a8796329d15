// The backend's pure parts: pixel formats, the plan of image requests, key characters.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <vector>

#include "screen/x11/keys.h"
#include "screen/x11/pixel_format.h"
#include "screen/x11/put_plan.h"

namespace w16::x11 {
namespace {

// Each case converts the same two pixels and compares raw bytes, so byte order, channel masks and
// rounding are all checked by one call to convert_row. The expected bytes also give the pixel's
// size: bytes.size() is the distance from one output pixel to the next.
TEST(PixelFormat, StoresEachLayout) {
    struct Case {
        const char* what;
        PixelFormat format;
        std::vector<uint8_t> bytes;  // of 0x00FF8040 at scale 1
    };
    // A format lists bits per pixel, whether the most significant byte comes first, then the red,
    // green and blue masks. In 5-6-5 the rounded channels combine as 31 << 11 | 32 << 5 | 8 =
    // 0xFC08, stored as 08 FC or FC 08; in 3-3-2 as 7 << 5 | 4 << 2 | 1 = 0xF1.
    const Case cases[] = {
        {"32-bit, least significant byte first", {32, false, 0xFF0000, 0xFF00, 0xFF},
         {0x40, 0x80, 0xFF, 0x00}},
        {"32-bit, most significant first", {32, true, 0xFF0000, 0xFF00, 0xFF},
         {0x00, 0xFF, 0x80, 0x40}},
        {"32-bit, blue on top", {32, false, 0xFF, 0xFF00, 0xFF0000}, {0xFF, 0x80, 0x40, 0x00}},
        {"24-bit packed", {24, false, 0xFF0000, 0xFF00, 0xFF}, {0x40, 0x80, 0xFF}},
        // 5-6-5: red 31, green round(128 * 63 / 255) = 32, blue round(64 * 31 / 255) = 8.
        {"16-bit 5-6-5", {16, false, 0xF800, 0x07E0, 0x001F}, {0x08, 0xFC}},
        {"16-bit 5-6-5, most significant first", {16, true, 0xF800, 0x07E0, 0x001F},
         {0xFC, 0x08}},
        // 3-3-2: red 7, green round(128 * 7 / 255) = 4, blue round(64 * 3 / 255) = 1.
        {"8-bit 3-3-2", {8, false, 0xE0, 0x1C, 0x03}, {0xF1}},
    };
    const Pixel src[2] = {0xFF8040, 0x000000};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t n = c.bytes.size();
        // Two pixels at scale 3: the first three times, then three zero pixels.
        std::vector<uint8_t> out(n * 6, 0xAA);
        // The 0xAA fill appears in no expected value, so a byte that convert_row leaves unwritten
        // fails the comparison. For 24-bit pixels the buffer is 3 * 6 = 18 bytes, and the second
        // pixel starts at byte 9.
        c.format.convert_row(src, 2, 3, out.data());
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(std::vector<uint8_t>(out.begin() + long(k * n), out.begin() + long((k + 1) * n)),
                      c.bytes);
        EXPECT_EQ(std::vector<uint8_t>(out.begin() + long(3 * n), out.end()),
                  std::vector<uint8_t>(3 * n, 0));
    }
}

// Widened to long before multiplying, so the product is not computed in int.
long area(const Rect& r) { return long(r.width()) * r.height(); }

// Every damaged pixel is covered, and nothing outside the region's bounds is sent.
void expect_covers(const Region& damage, const std::vector<Rect>& plan) {
    Region covered;
    for (const Rect& r : plan) {
        covered.add(r);
        // Equal only if r lies wholly inside the bounds. Undamaged pixels between pieces may be
        // sent, which is what lets a plan merge them.
        EXPECT_EQ(r.intersect(damage.bounds()), r);
    }
    Region missing = damage;
    // Subtracting tolerates overlap and extra area in the plan; what is left is damage that no
    // request would send.
    missing.subtract(covered);
    EXPECT_TRUE(missing.empty());
}

TEST(PutPlan, MergesNearbySmallPiecesAndKeepsDistantLargeOnes) {
    struct Case {
        const char* what;
        std::vector<Rect> pieces;
        size_t requests;
    };
    // The last two cases bracket the choice. Joining the cell at x 300 to the block sends 308 *
    // 300 = 92400 pixels instead of 90128, 2272 extra, and one request is expected. At x 310 the
    // union is 95400, 5272 extra, and the two stay apart.
    const Case cases[] = {
        {"nothing", {}, 0},
        {"one piece", {{5, 5, 50, 60}}, 1},
        {"a row of character cells", {{0, 0, 8, 16}, {16, 0, 24, 16}, {40, 0, 48, 16}}, 1},
        {"two corners of a large screen", {{0, 0, 200, 200}, {800, 600, 1000, 800}}, 2},
        {"a cell beside a big block", {{0, 0, 300, 300}, {300, 10, 308, 26}}, 1},
        {"a cell a little away from a big block", {{0, 0, 300, 300}, {310, 10, 318, 26}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Region damage;
        for (const Rect& r : c.pieces) damage.add(r);
        std::vector<Rect> plan = plan_puts(damage);
        EXPECT_EQ(plan.size(), c.requests);
        expect_covers(damage, plan);
    }
}

TEST(PutPlan, ManyScatteredPiecesGoAsTheirBounds) {
    Region damage;
    // Squares of 2 x 2 pixels, 18 columns apart and on changing rows, so none touches another and
    // the region cannot join them.
    for (int i = 0; i < 100; ++i) damage.add(Rect{i * 20, (i % 7) * 90, i * 20 + 2, (i % 7) * 90 + 2});
    // Without more pieces than the limit, the fallback to a single bounding rectangle would not be
    // exercised.
    ASSERT_GT(damage.rects().size(), kMaxPlannedPieces);
    std::vector<Rect> plan = plan_puts(damage);
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0], damage.bounds());
    // A plan never costs more than sending the pieces one by one.
    Region few;
    // Ten squares in a row with gaps of 200 x 100 pixels, so joining two neighbours would add
    // 20000 pixels.
    for (int i = 0; i < 10; ++i) few.add(Rect{i * 300, 0, i * 300 + 100, 100});
    long cost = 0;
    for (const Rect& r : plan_puts(few)) cost += area(r) + kRequestCostPixels;
    EXPECT_LE(cost, 10 * (100 * 100 + kRequestCostPixels));
    expect_covers(few, plan_puts(few));
}

TEST(KeyCharacters, KeysymsBeyondAscii) {
    struct Case {
        unsigned long keysym;
        uint8_t ch;
    };
    // An expected 0 means the key types no character. Keysyms from 0x01000000 up carry a Unicode
    // code point in their low bits, so U+2026 must be looked up in the code page and becomes 0x85.
    const Case cases[] = {
        {XK_eacute, 0xE9},          {XK_ydiaeresis, 0xFF},     {XK_nobreakspace, 0xA0},
        {XK_EuroSign, 0x80},        {XK_OE, 0x8C},             {XK_zcaron, 0x9E},
        {0x01000000 + 0x2026, 0x85},  // Unicode keysym: horizontal ellipsis
        {0x01000000 + 0x00E9, 0xE9},  // Unicode keysym inside Latin 1
        {0x01000000 + 0x4E2D, 0},     // not in Windows Latin 1
        {XK_Greek_alpha, 0},        {XK_KP_7, '7'},            {XK_KP_Home, 0},
        {XK_KP_Enter, 13},          {XK_Delete, 0},            {XK_F1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cp1252_from_keysym(c.keysym), c.ch) << std::hex << "keysym 0x" << c.keysym;
}

}  // namespace
}  // namespace w16::x11
