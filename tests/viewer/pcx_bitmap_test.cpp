// Scan lines into bitmap rows, and the BITMAPINFO block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "fake_windows.h"
#include "pcx.h"
#include "pcx_files.h"
#include "pcx_simd.h"

using pcx_test::make_header;

namespace {

// Points the viewer's global variables at test data. A test sets pcx_header first and calls
// allocate_bits after it, because the size of the bitmap memory follows from that header.
class PcxBitmap : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        end_palette_found = false;
    }
    // image_bits points into memory, which dies with the fixture; left set, it would dangle in the
    // next test.
    void TearDown() override {
        image_bits = nullptr;
        image_bits_size = 0;
    }

    // Bitmap memory for pcx_header, filled with a mark that shows what was not written.
    void allocate_bits(uint8_t mark = 0xEE) {
        memory.assign(size_t(row_stride()) * pcx_height(), mark);
        image_bits = memory.data();
        image_bits_size = uint32_t(memory.size());
    }
    // k counts from the start of the bitmap memory, not from the top of the picture: row(0) holds
    // the last scan line.
    std::vector<uint8_t> row(int k) const {
        const size_t stride = row_stride();
        return std::vector<uint8_t>(memory.begin() + k * stride, memory.begin() + (k + 1) * stride);
    }

    // The block build_bitmap_info returns, copied out and freed.
    std::vector<uint8_t> bitmap_info_bytes() {
        const HLOCAL handle = build_bitmap_info();
        EXPECT_NE(handle, 0);
        // EXPECT_NE does not end the function, so a zero handle has to be turned away before the
        // lock.
        if (!handle) return {};
        const uint8_t* p = static_cast<const uint8_t*>(LocalLock(handle));
        const BITMAPINFOHEADER* h = reinterpret_cast<const BITMAPINFOHEADER*>(p);
        // A 4-bit bitmap has 1 << 4 = 16 colours, so 40 + 4 * 16 = 104 bytes are copied. The
        // length comes from biBitCount, not from the size that was allocated.
        const size_t colours = h->biBitCount == 24 ? 0 : size_t(1) << h->biBitCount;
        std::vector<uint8_t> bytes(p, p + 40 + 4 * colours);
        LocalUnlock(handle);
        // The fake returns 0 only for a block without locks, so this also shows that
        // build_bitmap_info gave back its own lock.
        EXPECT_EQ(LocalFree(handle), 0);
        return bytes;
    }
    static BITMAPINFOHEADER header_of(const std::vector<uint8_t>& block) {
        BITMAPINFOHEADER h;
        std::memcpy(&h, block.data(), sizeof h);
        return h;
    }
    // Entry i starts 40 + 4 * i bytes in: entry 15 takes bytes 100 to 103, the last of a 16-colour
    // block.
    static RGBQUAD colour(const std::vector<uint8_t>& block, int i) {
        RGBQUAD q;
        std::memcpy(&q, block.data() + 40 + 4 * i, 4);
        return q;
    }

    std::vector<uint8_t> memory;
};

bool same(const RGBQUAD& a, const RGBQUAD& b) {
    return a.rgbBlue == b.rgbBlue && a.rgbGreen == b.rgbGreen && a.rgbRed == b.rgbRed &&
           a.rgbReserved == b.rgbReserved;
}

// Plane 0 gives the lowest bit of an index and the highest bit of a byte is the leftmost pixel. In
// the first case pixel 0 has the bits 1, 1, 1, 0 from planes 0 to 3, index 7, and pixel 1 has 1,
// 1, 0, 0, index 3, which makes 0x73.
TEST_F(PcxBitmap, PlanarToPackedWorkedExamples) {
    pcx_header = make_header(1, 4, 8, 1);
    struct Case {
        uint8_t planes[4];
        uint8_t packed[4];
    } cases[] = {
        {{0xF0, 0xCC, 0xAA, 0x01}, {0x73, 0x51, 0x62, 0x48}},
        {{0x80, 0x40, 0x20, 0x10}, {0x12, 0x48, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        uint8_t out[5] = {0, 0, 0, 0, 0x99};
        planar_to_packed(c.planes, out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + 4), std::vector<uint8_t>(c.packed, c.packed + 4));
        EXPECT_EQ(out[4], 0x99) << "writes 4 bytes a column and no more";
    }
}

TEST_F(PcxBitmap, PlanarToPackedConvertsEveryColumn) {
    pcx_header = make_header(1, 4, 24, 1);
    // Planes of three byte columns: column 0 is index 1 throughout, column 1 index 2,
    // column 2 mixes all four planes.
    const uint8_t line[12] = {0xFF, 0x00, 0x0F, 0x00, 0xFF, 0x33, 0x00, 0x00, 0x55, 0x00, 0x00, 0x01};
    uint8_t out[12];
    planar_to_packed(line, out);
    // Column 2 is made of bytes 2, 5, 8 and 11 of the line: 0x0F, 0x33, 0x55 and 0x01. Its last
    // pixel is set in all four planes, index 15, and the one before it in planes 0 and 1, index 3,
    // hence 0x3F.
    const uint8_t expected[12] = {0x11, 0x11, 0x11, 0x11, 0x22, 0x22, 0x22, 0x22,
                                  0x04, 0x26, 0x15, 0x3F};
    EXPECT_EQ(std::vector<uint8_t>(out, out + 12), std::vector<uint8_t>(expected, expected + 12));
}

TEST_F(PcxBitmap, PlanarToPackedIsTheSameWithTheX86Loops) {
    const pcx_test::KeepLoops keep;
    // The fixed seed gives the same lines in each run, so a failure can be repeated.
    std::mt19937 random(77);
    // Widths that leave every remainder of the 64- and 16-column steps.
    for (int bytes_per_line : {1, 15, 16, 17, 33, 63, 64, 65, 80, 127, 128, 143, 257, 1000}) {
        SCOPED_TRACE(bytes_per_line);
        pcx_header = make_header(1, 4, bytes_per_line * 8, 1);
        std::vector<uint8_t> line(4 * bytes_per_line);
        for (uint8_t& b : line) b = uint8_t(random());
        // One byte longer than the output, so the comparison also shows an x86 loop that writes
        // past the end where the portable one does not.
        std::vector<uint8_t> portable(4 * bytes_per_line + 1, 0x99);
        pcx_loops = PCX_LOOPS_PORTABLE;
        planar_to_packed(line.data(), portable.data());
        for (const pcx_test::Loops& l : pcx_test::runnable_loops()) {
            SCOPED_TRACE(l.name);
            std::vector<uint8_t> fast(portable.size(), 0x99);
            pcx_loops = l.loops;
            planar_to_packed(line.data(), fast.data());
            EXPECT_EQ(fast, portable);
        }
    }
}

TEST_F(PcxBitmap, LinesLandBottomUp) {
    pcx_header = make_header(1, 4, 16, 3);  // bytes_per_line 2, line_length 8
    allocate_bits();
    ASSERT_EQ(row_stride(), 8u);
    for (int16_t r = 0; r < 3; ++r) {
        // Lines 0 and 1 are index 1 throughout, line 2 index 3.
        const uint8_t line[8] = {0xFF, 0xFF, uint8_t(r == 2 ? 0xFF : 0), uint8_t(r == 2 ? 0xFF : 0), 0, 0, 0, 0};
        store_scan_line(line, r);
    }
    EXPECT_EQ(row(2), std::vector<uint8_t>(8, 0x11)) << "line 0 at offset 16";
    EXPECT_EQ(row(1), std::vector<uint8_t>(8, 0x11));
    EXPECT_EQ(row(0), std::vector<uint8_t>(8, 0x33)) << "line 2 at offset 0";
}

TEST_F(PcxBitmap, PaddedLinesArePlacedAtTheBitmapsRowSize) {
    // 200 pixels: 25 bytes a plane needed, 26 in the file; DIB rows of 100 bytes.
    pcx_header = make_header(1, 4, 200, 2, 26);
    allocate_bits();
    std::vector<uint8_t> line(104, 0);
    std::fill(line.begin(), line.begin() + 26, 0xFF);  // plane 0, padding byte included
    store_scan_line(line.data(), 0);
    store_scan_line(line.data(), 1);
    EXPECT_EQ(row(0), std::vector<uint8_t>(100, 0x11));
    EXPECT_EQ(row(1), std::vector<uint8_t>(100, 0x11));
}

// One scan line as the file has it and the bitmap row it must become. width is in pixels,
// bytes_per_line counts one plane.
struct LineCase {
    const char* what;
    int bits, planes, width, bytes_per_line;
    std::vector<uint8_t> line;
    std::vector<uint8_t> row;  // the bitmap row, padding included
};

TEST_F(PcxBitmap, EachLayoutBecomesItsDibRow) {
    // In the 2-bit case 0x1B holds pixels 0, 1, 2, 3 and gives 0x01, 0x23; the two pixels of 0xE4
    // beyond the width come along as 0x10. In the 32-bit case pixel 0 has intensity 128: blue 64 *
    // 128 >> 8 = 32, green 128 * 128 >> 8 = 64, red 255 * 128 >> 8 = 127.
    const LineCase cases[] = {
        {"monochrome is copied", 1, 1, 12, 2, {0xA5, 0xF0}, {0xA5, 0xF0, 0, 0}},
        {"2 planes", 1, 2, 8, 1, {0xF0, 0xCC}, {0x33, 0x11, 0x22, 0x00}},
        {"3 planes", 1, 3, 8, 1, {0x0F, 0x33, 0x55}, {0x04, 0x26, 0x15, 0x37}},
        {"2-bit packed", 2, 1, 6, 2, {0x1B, 0xE4}, {0x01, 0x23, 0x32, 0x10}},
        {"4-bit packed", 4, 1, 3, 2, {0x1F, 0xA0}, {0x1F, 0xA0, 0, 0}},
        {"8 bits", 8, 1, 5, 6, {1, 2, 3, 4, 5, 9}, {1, 2, 3, 4, 5, 0, 0, 0}},
        {"24 bits: red, green and blue planes into BGR", 8, 3, 2, 2, {1, 2, 3, 4, 5, 6}, {5, 3, 1, 6, 4, 2, 0, 0}},
        {"32 bits: intensity scales by i / 256", 8, 4, 2, 2, {255, 100, 128, 7, 64, 3, 128, 255},
         {32, 64, 127, 2, 6, 99, 0, 0}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        pcx_header = make_header(c.bits, c.planes, c.width, 1, c.bytes_per_line);
        // With 0 as the mark, a padding byte left unwritten does not show here;
        // RowsMatchThePlainConversion marks with 0xEE for that.
        allocate_bits(0);
        ASSERT_EQ(row_stride(), c.row.size());
        store_scan_line(c.line.data(), 0);
        EXPECT_EQ(row(0), c.row);
    }
}

// A DIB row built the plain way, pixel by pixel, from the line as the header lays it
// out. The pixels of a last byte column past the width are carried over as the file
// has them; the rest of the row is zero.
std::vector<uint8_t> reference_row(const std::vector<uint8_t>& line) {
    const int bits = pcx_header.bits_per_pixel, planes = pcx_header.planes;
    const int width = pcx_width(), bytes_per_line = pcx_header.bytes_per_line;
    std::vector<uint8_t> row(row_stride(), 0);
    if (bits == 8) {
        for (int x = 0; x < width; ++x) {
            if (planes == 1) {
                row[x] = line[x];
                continue;
            }
            // 256 leaves a colour as it is, since v * 256 >> 8 is v, whereas an intensity of 255
            // turns 100 into 99.
            const int intensity = planes == 4 ? line[3 * bytes_per_line + x] : 256;
            for (int c = 0; c < 3; ++c)  // blue, green, red
                row[3 * x + c] = uint8_t(line[(2 - c) * bytes_per_line + x] * intensity >> 8);
        }
        return row;
    }
    const int per_byte = 8 / bits;
    // Rounds up to whole bytes: nine 1-bit pixels cover 16. These still fit, as 16 pixels at 4
    // bits take 8 bytes and a DIB row for nine is padded to 8 as well.
    const int covered = (width + per_byte - 1) / per_byte * per_byte;
    // Only one plane of 1 bit stays at 1 bit a pixel; the other layouts that get here become 4
    // bits.
    const int dib_bits = planes == 1 && bits == 1 ? 1 : 4;
    for (int x = 0; x < covered; ++x) {
        int index = 0;
        for (int k = 0; k < planes; ++k) {
            // The leftmost pixel sits in the highest bits: for 2-bit pixels, x = 1 gives 8 - 2 - 2
            // = 4.
            const int shift = 8 - bits - bits * (x % per_byte);
            // Plane k supplies bit k of the index. The 2- and 4-bit layouts have a single plane,
            // so their value passes through unshifted.
            index |= ((line[k * bytes_per_line + x / per_byte] >> shift) & ((1 << bits) - 1)) << k;
        }
        const int at = x * dib_bits;
        // At 4 bits, pixel 2 has at = 8 and shift 4, the high half of byte 1; pixel 3 has at = 12
        // and shift 0, the low half. The OR relies on the row starting out zero.
        row[at / 8] |= uint8_t(index << (8 - dib_bits - at % 8));
    }
    return row;
}

// Every layout, over widths around the steps of the x86 loops and padded lines, against
// reference_row with each of the loops: the whole row, padding included, is written.
TEST_F(PcxBitmap, RowsMatchThePlainConversion) {
    const pcx_test::KeepLoops keep;
    const int layouts[][2] = {{1, 1}, {1, 2}, {1, 3}, {1, 4}, {2, 1}, {4, 1}, {8, 1}, {8, 3}, {8, 4}};
    std::mt19937 random(2024);
    for (const auto& layout : layouts) {
        for (int width : {1, 2, 7, 8, 9, 31, 33, 127, 129, 511, 512, 513, 1023, 1031, 4096}) {
            const int needed = (width * layout[0] + 7) / 8;
            // Zero to two spare bytes a plane, so a conversion that finds the next plane from the
            // width instead of bytes_per_line fails.
            const int bytes_per_line = needed + int(random() % 3);
            SCOPED_TRACE(testing::Message() << layout[0] << " bits, " << layout[1] << " planes, width "
                                            << width << ", " << bytes_per_line << " bytes a plane");
            pcx_header = make_header(layout[0], layout[1], width, 1, bytes_per_line);
            std::vector<uint8_t> line(pcx_line_length());
            for (uint8_t& b : line) b = uint8_t(random());
            // reference_row does not depend on pcx_loops, so one result serves for each of the
            // loops.
            const std::vector<uint8_t> expected = reference_row(line);
            for (const pcx_test::Loops& l : pcx_test::runnable_loops()) {
                SCOPED_TRACE(l.name);
                pcx_loops = l.loops;
                // Marked afresh for each of the loops; otherwise the previous result would hide
                // bytes that the next one leaves unwritten.
                allocate_bits(0xEE);
                store_scan_line(line.data(), 0);
                ASSERT_EQ(memory, expected);
            }
        }
    }
}

TEST_F(PcxBitmap, StoreNeverWritesOutsideTheBitmap) {
    pcx_header = make_header(8, 1, 4, 3);
    allocate_bits(0xEE);
    const uint8_t line[4] = {1, 2, 3, 4};
    // With three rows, 3 is the first row number past the end and -1 the nearest before the start.
    store_scan_line(line, 3);
    store_scan_line(line, -1);
    EXPECT_EQ(memory, std::vector<uint8_t>(12, 0xEE)) << "rows outside the height";
    image_bits_size = 11;  // one byte short of the top row
    store_scan_line(line, 0);
    EXPECT_EQ(memory, std::vector<uint8_t>(12, 0xEE));
    store_scan_line(line, 2);
    EXPECT_EQ(row(0), (std::vector<uint8_t>{1, 2, 3, 4}));
    // A header the viewer refuses writes nothing either.
    pcx_header.bytes_per_line = 3;
    store_scan_line(line, 1);
    EXPECT_EQ(row(1), std::vector<uint8_t>(4, 0xEE));
}

TEST_F(PcxBitmap, BitmapInfoHeaderFields) {
    pcx_header = make_header(1, 4, 16, 3);
    // Both ends count as pixels: 25 - 10 + 1 = 16 wide and 7 - 5 + 1 = 3 high. Minimums other than
    // 0 show a size taken from the maximums alone.
    pcx_header.x_min = 10;
    pcx_header.x_max = 25;
    pcx_header.y_min = 5;
    pcx_header.y_max = 7;
    const std::vector<uint8_t> block = bitmap_info_bytes();
    ASSERT_EQ(block.size(), 104u);
    // The log shows the size really asked for; the length of block cannot, as bitmap_info_bytes
    // works it out from the bit count.
    EXPECT_NE(std::find(fake::log().begin(), fake::log().end(), "LocalAlloc(0x0002, 104)"), fake::log().end());
    const BITMAPINFOHEADER h = header_of(block);
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, 16);
    EXPECT_EQ(h.biHeight, 3);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 4);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biSizeImage, 24u);
    EXPECT_EQ(h.biXPelsPerMeter, 0);
    EXPECT_EQ(h.biYPelsPerMeter, 0);
    EXPECT_EQ(h.biClrUsed, 0u);
    EXPECT_EQ(h.biClrImportant, 0u);

    pcx_header = make_header(1, 4, 640, 480, 80);
    // 640 pixels at 4 bits are 320 bytes a row, times 480 rows.
    EXPECT_EQ(header_of(bitmap_info_bytes()).biSizeImage, 153600u);
    EXPECT_EQ(fake::live_local_blocks(), 0);
}

TEST_F(PcxBitmap, BlockSizeAndBitCountFollowTheLayout) {
    // The block is 40 header bytes plus 4 for each colour: 48 with 2 colours, 104 with 16, 1064
    // with 256, and 40 at 24 bits, which have no table.
    const struct {
        int bits, planes;
        size_t block;
        int bit_count;
    } cases[] = {{1, 1, 48, 1}, {1, 2, 104, 4}, {2, 1, 104, 4}, {4, 1, 104, 4},
                 {8, 1, 1064, 8}, {8, 3, 40, 24}, {8, 4, 40, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, " << c.planes << " planes");
        pcx_header = make_header(c.bits, c.planes, 7, 5);
        const std::vector<uint8_t> block = bitmap_info_bytes();
        EXPECT_EQ(block.size(), c.block);
        EXPECT_EQ(header_of(block).biBitCount, c.bit_count);
        EXPECT_EQ(header_of(block).biSizeImage, row_stride() * 5);
    }
    pcx_header = make_header(8, 2, 7, 5);
    EXPECT_EQ(build_bitmap_info(), 0) << "a layout the viewer does not show";
}

TEST_F(PcxBitmap, ColourTableComesFromTheColormap) {
    pcx_header = make_header(1, 4, 8, 1);
    // Each byte holds its own position, so a colour tells where it came from. The colormap runs
    // red, green, blue and RGBQUAD blue, green, red: bytes 3, 4, 5 become 5, 4, 3.
    for (int i = 0; i < 48; ++i) pcx_header.colormap[i] = uint8_t(i);
    const std::vector<uint8_t> block = bitmap_info_bytes();
    EXPECT_TRUE(same(colour(block, 0), RGBQUAD{2, 1, 0, 0}));
    EXPECT_TRUE(same(colour(block, 1), RGBQUAD{5, 4, 3, 0}));
    EXPECT_TRUE(same(colour(block, 15), RGBQUAD{47, 46, 45, 0}));
}

TEST_F(PcxBitmap, VersionThreeTakesTheDefaultPalette) {
    // layout_bits is both the number of planes and the bits per pixel of the bitmap, so 2 and then
    // 16 colours are compared.
    for (int layout_bits : {1, 4}) {
        pcx_header = layout_bits == 4 ? make_header(1, 4, 8, 1) : make_header(1, 1, 8, 1);
        pcx_header.version = 3;
        for (int i = 0; i < 48; ++i) pcx_header.colormap[i] = uint8_t(200 + i % 50);
        const std::vector<uint8_t> block = bitmap_info_bytes();
        const int colours = 1 << layout_bits;
        for (int i = 0; i < colours; ++i) EXPECT_TRUE(same(colour(block, i), default_palette[i])) << i;
    }
    // Entry 7 is the darker grey and entry 8 the lighter. The braces run blue, green, red, so a
    // leading 128 is dark blue.
    EXPECT_TRUE(same(default_palette[7], RGBQUAD{128, 128, 128, 0}));
    EXPECT_TRUE(same(default_palette[8], RGBQUAD{192, 192, 192, 0}));
    EXPECT_TRUE(same(default_palette[1], RGBQUAD{128, 0, 0, 0})) << "dark blue";
    EXPECT_TRUE(same(default_palette[12], RGBQUAD{0, 0, 255, 0})) << "red";
}

TEST_F(PcxBitmap, MonochromeWithTwoEqualColoursIsBlackAndWhite) {
    pcx_header = make_header(1, 1, 8, 1);
    // As one writer leaves it: eight black entries, then eight white ones.
    std::memset(pcx_header.colormap + 24, 0xFF, 24);
    // Entries 0 and 1 are both black here, which would hide the picture, so the block must hold
    // black and white instead.
    std::vector<uint8_t> block = bitmap_info_bytes();
    EXPECT_TRUE(same(colour(block, 0), RGBQUAD{0, 0, 0, 0}));
    EXPECT_TRUE(same(colour(block, 1), RGBQUAD{255, 255, 255, 0}));

    // Two entries that differ are kept, only reordered to blue, green, red.
    const uint8_t two_colours[6] = {10, 20, 30, 40, 50, 60};
    std::memcpy(pcx_header.colormap, two_colours, 6);
    block = bitmap_info_bytes();
    EXPECT_TRUE(same(colour(block, 0), RGBQUAD{30, 20, 10, 0}));
    EXPECT_TRUE(same(colour(block, 1), RGBQUAD{60, 50, 40, 0}));
}

TEST_F(PcxBitmap, TwoFiftySixColoursFromTheEndPaletteOrGrey) {
    pcx_header = make_header(8, 1, 8, 1);
    // Bytes 0, 1 and 2 become 0, 7 and 14, which colour 0 returns in reverse; larger products wrap
    // at 256.
    for (int i = 0; i < 768; ++i) end_palette[i] = uint8_t(i * 7);
    end_palette_found = true;
    std::vector<uint8_t> block = bitmap_info_bytes();
    EXPECT_TRUE(same(colour(block, 0), RGBQUAD{14, 7, 0, 0}));
    EXPECT_TRUE(same(colour(block, 255), RGBQUAD{uint8_t(767 * 7), uint8_t(766 * 7), uint8_t(765 * 7), 0}));

    // end_palette still holds its bytes, so the flag alone decides, and entry i becomes the grey
    // i, i, i.
    end_palette_found = false;
    block = bitmap_info_bytes();
    for (int i : {0, 77, 255}) EXPECT_TRUE(same(colour(block, i), RGBQUAD{uint8_t(i), uint8_t(i), uint8_t(i), 0}));
}

TEST_F(PcxBitmap, EndPaletteIsFoundBehindItsMarker) {
    std::vector<uint8_t> file = pcx_test::file_bytes(make_header(8, 1, 2, 1), {5, 6});
    // The marker lands at offset 130, after 128 header bytes and 2 pixels. The whole file is 899
    // bytes, and 899 - 769 = 130.
    file.push_back(12);
    for (int i = 0; i < 768; ++i) file.push_back(uint8_t(255 - i % 256));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool found;
    } cases[] = {
        {"marker 769 bytes from the end", file, true},
        {"no marker", [&] { auto f = file; f[130] = 11; return f; }(), false},
        {"palette cut short", std::vector<uint8_t>(file.begin(), file.end() - 1), false},
        {"a file too short to hold one behind its header", std::vector<uint8_t>(file.end() - 869, file.end()), false},
    };
    // Cut by one byte, the file has pixel 6 at the marker's place, offset 898 - 769 = 129. The
    // 869-byte file does have the marker 769 bytes from its end, but at offset 100, inside the 128
    // bytes a header takes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::add_file("p", c.bytes);
        const HFILE f = OpenFile("p", nullptr, OF_READ);
        // Starts from the opposite value, so read_end_palette has to set the flag in either case.
        end_palette_found = !c.found;
        read_end_palette(f);
        EXPECT_EQ(end_palette_found, c.found);
        if (c.found) {
            EXPECT_EQ(end_palette[0], 255);
        }
        _lclose(f);
    }
}

TEST_F(PcxBitmap, NoMemoryForTheBlock) {
    pcx_header = make_header(1, 4, 8, 1);
    fake::fail_local_alloc(1);
    EXPECT_EQ(build_bitmap_info(), 0);
    // Now the allocation succeeds and the lock fails, so the block must be freed before 0 is
    // returned; the count below shows that it was.
    fake::fail_local_lock(1);
    EXPECT_EQ(build_bitmap_info(), 0);
    EXPECT_EQ(fake::live_local_blocks(), 0);
}

}  // namespace
