// Which headers the viewer shows, and the sizes it derives from them.
#include <gtest/gtest.h>

#include "pcx.h"
#include "pcx_files.h"

using pcx_test::make_header;

namespace {

// The window corners are inclusive and held as int, then cut to 16 bits when stored, which is how
// -1 stands in for 65535.
struct HeaderCase {
    const char* what;
    int bits, planes;
    int x_min, y_min, x_max, y_max;
    int bytes_per_line;
    int expected;
};

// An expected 0 means the header is accepted, -2 that its layout or sizes are refused, and -3 that
// the picture needs too much memory.
TEST(PcxHeader, LayoutAndSizesDecideWhetherItIsShown) {
    // Most cases sit on an edge. For x_max 16 the 17 pixels need 3 bytes, so 2 are refused. 3
    // planes of 0x5556 bytes make 65538, past the 65535 that a scan line may have. 4096 x 4080
    // bytes still fit, and one more row of 4096 does not.
    const HeaderCase cases[] = {
        {"16 colours, 16 x 3", 1, 4, 0, 0, 15, 2, 2, 0},
        {"a width of 1", 1, 4, 0, 0, 0, 0, 1, 0},
        {"odd bytes per line", 1, 4, 0, 0, 4, 0, 1, 0},
        {"padded lines", 1, 4, 0, 0, 199, 0, 26, 0},
        {"window away from the origin", 1, 4, 10, 5, 25, 7, 2, 0},
        {"negative window", 8, 3, -20, -10, -1, -1, 20, 0},
        {"width 0", 1, 4, 5, 0, 4, 0, 1, -2},
        {"negative width", 1, 4, 10, 0, 2, 0, 1, -2},
        {"x_max 65535 (-1)", 1, 4, 0, 0, -1, 0, 1, -2},
        {"height 0", 1, 4, 0, 3, 7, 2, 1, -2},
        {"width beyond 16 bits", 1, 4, -32768, 0, 32767, 0, 8192, -2},
        {"bytes_per_line 0", 1, 4, 0, 0, 7, 0, 0, -2},
        {"bytes_per_line one short of the width", 1, 4, 0, 0, 16, 0, 2, -2},
        {"8 bits one short", 8, 1, 0, 0, 9, 0, 9, -2},
        {"24 bits one short", 8, 3, 0, 0, 9, 0, 9, -2},
        {"2 bits one short", 2, 1, 0, 0, 8, 0, 2, -2},
        {"planes x bytes_per_line beyond 16 bits", 1, 4, 0, 0, 7, 0, 20000, -2},
        {"the largest scan line", 8, 1, 0, 0, 7, 0, 0xFFFF, 0},
        {"one byte past it", 8, 3, 0, 0, 7, 0, 0x5556, -2},
        {"huge: 32767 x 32767 at 4 bits", 1, 4, 0, 0, 32766, 32766, 4096, -3},
        {"huge: 8 bits", 8, 1, 0, 0, 32766, 999, 32767, -3},
        {"huge: 24 bits", 8, 3, 0, 0, 9999, 999, 10000, -3},
        {"just fits one block", 8, 1, 0, 0, 4095, 4079, 4096, 0},
        {"one row more", 8, 1, 0, 0, 4095, 4080, 4096, -3},
        {"2 planes of 2 bits", 2, 2, 0, 0, 7, 0, 2, -2},
        {"8 bits in 2 planes", 8, 2, 0, 0, 7, 0, 8, -2},
        {"5 planes", 1, 5, 0, 0, 7, 0, 1, -2},
        {"0 planes", 1, 0, 0, 0, 7, 0, 1, -2},
        {"3 bits", 3, 1, 0, 0, 7, 0, 3, -2},
        {"0 bits", 0, 1, 0, 0, 7, 0, 1, -2},
        {"16 bits", 16, 1, 0, 0, 7, 0, 16, -2},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        pcx_header = make_header(c.bits, c.planes, 1, 1, c.bytes_per_line);
        // make_header turns a length of 0 into the least one, here 1, which is enough for 8
        // pixels, so that case would pass the check unless the field were written again.
        pcx_header.bytes_per_line = uint16_t(c.bytes_per_line);
        pcx_header.x_min = int16_t(c.x_min);
        pcx_header.y_min = int16_t(c.y_min);
        pcx_header.x_max = int16_t(c.x_max);
        pcx_header.y_max = int16_t(c.y_max);
        EXPECT_EQ(check_pcx_header(), c.expected);
    }
}

struct LayoutCase {
    int bits, planes;
    PcxLayout layout;
    int dib_bits;
    uint32_t stride_for_13;  // row_stride of a picture 13 pixels wide
};

// At 13 pixels the row padding shows: 4 bits a pixel take 7 bytes and are rounded up to 8, and 24
// bits take 39 and become 40. Two or three planes have no DIB depth of their own and are widened
// to 4 bits. A layout that is not supported has depth 0 and so stride 0.
TEST(PcxHeader, EachLayoutHasTheDibThatDrawsIt) {
    const LayoutCase cases[] = {
        {1, 1, LAYOUT_MONOCHROME, 1, 4},   {1, 2, LAYOUT_PLANES, 4, 8},
        {1, 3, LAYOUT_PLANES, 4, 8},       {1, 4, LAYOUT_PLANES4, 4, 8},
        {2, 1, LAYOUT_PACKED2, 4, 8},      {4, 1, LAYOUT_PACKED4, 4, 8},
        {8, 1, LAYOUT_INDEXED8, 8, 16},    {8, 3, LAYOUT_RGB, 24, 40},
        {8, 4, LAYOUT_RGB_INTENSITY, 24, 40}, {4, 2, LAYOUT_NONE, 0, 0},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.planes << " planes");
        pcx_header = make_header(c.bits, c.planes, 13, 2);
        EXPECT_EQ(pcx_layout(), c.layout);
        EXPECT_EQ(dib_bit_count(c.layout), c.dib_bits);
        EXPECT_EQ(row_stride(), c.stride_for_13);
    }
}

TEST(PcxHeader, DerivedSizes) {
    // Four planes of 2 bytes make a line of 8, and 16 pixels at 4 bits also make 8.
    pcx_header = make_header(1, 4, 16, 3);
    EXPECT_EQ(pcx_line_length(), 8u);
    EXPECT_EQ(row_stride(), 8u);
    pcx_header = make_header(1, 4, 640, 480, 80);
    EXPECT_EQ(pcx_line_length(), 320u);
    EXPECT_EQ(row_stride(), 320u);
    // Padding in the file does not reach the bitmap: 26 bytes a plane, rows of 100.
    pcx_header = make_header(1, 4, 200, 2, 26);
    // 4 x 26 = 104 bytes are read for each line, while 200 pixels at 4 bits need 100, already a
    // multiple of four.
    EXPECT_EQ(pcx_line_length(), 104u);
    EXPECT_EQ(row_stride(), 100u);
    // Both ends of the window count: 25 - 10 + 1 = 16 columns and 7 - 5 + 1 = 3 rows.
    pcx_header.x_min = 10;
    pcx_header.x_max = 25;
    pcx_header.y_min = 5;
    pcx_header.y_max = 7;
    EXPECT_EQ(pcx_width(), 16);
    EXPECT_EQ(pcx_height(), 3);
}

}  // namespace
