// One paint: show_pcx_file opens, decodes, converts, draws and frees. The fixtures are
// compared pixel for pixel with their expected pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "fake_windows.h"
#include "pcx.h"
#include "pcx_files.h"
#include "pcx_simd.h"
#include "vormic.h"

using pcx_test::encode_runs;
using pcx_test::file_bytes;
using pcx_test::make_header;

namespace {

const std::string data_dir = W16_TEST_DATA_DIR "/pcx/";

class ShowPcx : public ::testing::Test {
protected:
    void SetUp() override {
        fake::reset();
        main_window = fake::window_handle;
    }
    // Nothing is held between paints.
    static void expect_all_released() {
        EXPECT_EQ(fake::live_global_blocks(), 0);
        EXPECT_EQ(fake::live_local_blocks(), 0);
        EXPECT_EQ(fake::locked_blocks(), 0);
        EXPECT_EQ(fake::live_dcs(), 0);
        EXPECT_EQ(fake::open_files(), 0);
        EXPECT_EQ(image_bits, nullptr);
        EXPECT_EQ(bitmap_info, nullptr);
    }
    // Shows the file 1:1: the destination is the client area plus one pixel each way.
    static INT show_at_size(const std::string& path, int width, int height) {
        fake::set_client_size(width - 1, height - 1);
        return show_pcx_file(path.c_str());
    }
    static bool screen_is_background() {
        const w16::Surface& s = fake::screen();
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                if (s.get(x, y) != fake::background) return false;
        return true;
    }
    // Compares the screen with an expected picture; reports the first difference.
    static void expect_screen(const pcx_test::Rgb& expected) {
        const w16::Surface& s = fake::screen();
        ASSERT_EQ(s.width(), expected.width);
        ASSERT_EQ(s.height(), expected.height);
        for (int y = 0; y < expected.height; ++y) {
            for (int x = 0; x < expected.width; ++x) {
                const uint8_t* p = &expected.pixels[(size_t(y) * expected.width + x) * 3];
                const w16::Pixel want = w16::make_pixel(p[0], p[1], p[2]);
                if (s.get(x, y) != want) {
                    ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << std::hex << s.get(x, y)
                                  << ", expected " << want;
                    return;
                }
            }
        }
    }
    static void show_and_compare(const std::string& base) {
        pcx_test::Rgb expected;
        ASSERT_TRUE(pcx_test::read_ppm(base + ".ppm", expected)) << base;
        EXPECT_EQ(show_at_size(base + ".pcx", expected.width, expected.height), 0);
        ASSERT_EQ(fake::stretches().size(), 1u);
        expect_screen(expected);
        expect_all_released();
    }
};

TEST_F(ShowPcx, MissingFileIsMinusOne) {
    EXPECT_EQ(show_pcx_file("no such file.pcx"), -1);
    expect_all_released();
    EXPECT_TRUE(fake::stretches().empty());
}

TEST_F(ShowPcx, ShortHeaderIsMinusTwo) {
    fake::add_file("short", std::vector<uint8_t>(127, 10));
    EXPECT_EQ(show_pcx_file("short"), -2);
    fake::add_file("empty", {});
    EXPECT_EQ(show_pcx_file("empty"), -2);
    expect_all_released();
    EXPECT_TRUE(fake::stretches().empty());
}

TEST_F(ShowPcx, MemoryFailuresAreMinusThreeAndFreeEverything) {
    const std::vector<uint8_t> file = file_bytes(make_header(1, 4, 16, 3), {216, 0});
    fake::add_file("f", file);
    struct Case {
        const char* what;
        void (*arrange)();
    } cases[] = {
        {"bitmap memory", [] { fake::fail_global_alloc(1); }},
        {"locking the bitmap memory", [] { fake::fail_global_lock(1); }},
        {"the scan-line buffer", [] { fake::fail_local_alloc(1); }},
        {"the BITMAPINFO block", [] { fake::fail_local_alloc(2); }},
        {"locking the BITMAPINFO block", [] { fake::fail_local_lock(2); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        EXPECT_EQ(show_pcx_file("f"), -3);
        expect_all_released();
        EXPECT_TRUE(fake::stretches().empty());
        fake::fail_global_alloc(0);
        fake::fail_global_lock(0);
        fake::fail_local_alloc(0);
        fake::fail_local_lock(0);
    }
}

TEST_F(ShowPcx, StretchesTheWholeImageOntoTheClientAreaPlusOne) {
    fake::add_file("f", file_bytes(make_header(1, 4, 16, 3), {216, 0}));
    fake::set_client_size(300, 200);
    ASSERT_EQ(show_pcx_file("f"), 0);
    ASSERT_EQ(fake::stretches().size(), 1u);
    const fake::Stretch& s = fake::stretches()[0];
    EXPECT_EQ(s.dest_x, 0);
    EXPECT_EQ(s.dest_y, 0);
    EXPECT_EQ(s.dest_width, 301);
    EXPECT_EQ(s.dest_height, 201);
    EXPECT_EQ(s.src_x, 0);
    EXPECT_EQ(s.src_y, 0);
    EXPECT_EQ(s.src_width, 16);
    EXPECT_EQ(s.src_height, 3);
    EXPECT_EQ(s.usage, DIB_RGB_COLORS);
    EXPECT_EQ(s.rop, DWORD(SRCCOPY));
    EXPECT_EQ(s.header.biBitCount, 4);
    EXPECT_EQ(s.scan_lines, 3);
    expect_all_released();
}

TEST_F(ShowPcx, CallsComeInTheirOrder) {
    fake::add_file("f", file_bytes(make_header(1, 4, 16, 3), {216, 0}));
    ASSERT_EQ(show_pcx_file("f"), 0);
    std::vector<std::string> calls;
    for (const std::string& entry : fake::log()) calls.push_back(entry.substr(0, entry.find('(')));
    const std::vector<std::string> expected = {
        "GetDC", "OpenFile", "GlobalAlloc", "LocalAlloc", "LocalFree", "LocalAlloc",
        "GetClientRect", "StretchDIBits", "GlobalFree", "LocalFree", "ReleaseDC", "_lclose"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(fake::log()[2], "GlobalAlloc(0x0002, 24)") << "moveable, row_stride x height";
}

TEST_F(ShowPcx, RefusedHeadersAllocateNothing) {
    PcxHeader header = make_header(1, 4, 16, 3);
    header.bytes_per_line = 1;
    fake::add_file("f", file_bytes(header, {216, 0}));
    EXPECT_EQ(show_pcx_file("f"), -2);
    fake::add_file("huge", file_bytes(make_header(8, 1, 30000, 30000), {216, 0}));
    EXPECT_EQ(show_pcx_file("huge"), -3);
    for (const std::string& entry : fake::log()) {
        EXPECT_EQ(entry.find("Alloc"), std::string::npos) << entry;
    }
    expect_all_released();
}

TEST_F(ShowPcx, RowsAShortFileLeavesAreClearedNotGarbage) {
    // Two lines of four: the rest of the bitmap must be index 0 (header colour 0), though
    // the fake hands out memory full of 0xCD.
    PcxHeader header = make_header(8, 1, 4, 4);
    fake::add_file("f", file_bytes(header, {7, 7, 7, 7, 7, 7, 7, 7}));
    end_palette_found = false;  // grey
    ASSERT_EQ(show_at_size("f", 4, 4), 0);
    const w16::Surface& s = fake::screen();
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(s.get(x, 0), w16::make_pixel(7, 7, 7));
        EXPECT_EQ(s.get(x, 1), w16::make_pixel(7, 7, 7));
        EXPECT_EQ(s.get(x, 2), w16::make_pixel(0, 0, 0));
        EXPECT_EQ(s.get(x, 3), w16::make_pixel(0, 0, 0));
    }
}

// The bitmap handed to StretchDIBits byte for byte, padding included, where the file
// holds one of three lines: the row decoded is written whole, its padding zero, and the
// two rows the file never reaches are zero, in memory that the fake fills with 0xCD.
TEST_F(ShowPcx, BitmapBytesTheFileDoesNotGiveAreZero) {
    struct Case {
        const char* what;
        int bits, planes, width;
        std::vector<uint8_t> line;  // one decoded line, then half of the next
        std::vector<uint8_t> row;   // its DIB row
    } cases[] = {
        {"monochrome", 1, 1, 12, {0xA5, 0xF0, 0x11}, {0xA5, 0xF0, 0, 0}},
        {"4 planes", 1, 4, 8, {0xF0, 0xCC, 0xAA, 0x01, 0xFF, 0xFF}, {0x73, 0x51, 0x62, 0x48}},
        {"2-bit packed", 2, 1, 6, {0x1B, 0xE4, 0x33}, {0x01, 0x23, 0x32, 0x10}},
        {"4-bit packed", 4, 1, 3, {0x1F, 0xA0, 0x55}, {0x1F, 0xA0, 0, 0}},
        {"8 bits", 8, 1, 5, {1, 2, 3, 4, 5, 9, 9, 9}, {1, 2, 3, 4, 5, 0, 0, 0}},
        {"24 bits", 8, 3, 2, {1, 2, 3, 4, 5, 6, 7, 7}, {5, 3, 1, 6, 4, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fake::reset();
        fake::add_file("f", file_bytes(make_header(c.bits, c.planes, c.width, 3), encode_runs(c.line)));
        ASSERT_EQ(show_at_size("f", c.width, 3), 0);
        ASSERT_EQ(fake::stretches().size(), 1u);
        std::vector<uint8_t> expected(2 * c.row.size(), 0);
        expected.insert(expected.end(), c.row.begin(), c.row.end());
        EXPECT_EQ(fake::stretches()[0].bits, expected);
    }
}

TEST_F(ShowPcx, EveryPaintReadsTheFileAgain) {
    const std::vector<uint8_t> body = encode_runs({0xFF, 0, 0, 0, 0xFF, 0, 0, 0});  // index 1
    PcxHeader header = make_header(1, 4, 8, 2, 1);
    header.colormap[3] = 200;  // colour 1: red 200
    fake::add_file("f", file_bytes(header, body));
    ASSERT_EQ(show_at_size("f", 8, 2), 0);
    EXPECT_EQ(fake::screen().get(0, 0), w16::make_pixel(200, 0, 0));
    header.colormap[3] = 50;
    fake::add_file("f", file_bytes(header, body));
    ASSERT_EQ(show_at_size("f", 8, 2), 0);
    EXPECT_EQ(fake::screen().get(7, 1), w16::make_pixel(50, 0, 0));
    EXPECT_EQ(fake::open_files(), 0);
}

TEST_F(ShowPcx, AThousandPaintsHoldNothing) {
    const std::string path = data_dir + "planes4_37x11.pcx";
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(show_pcx_file(path.c_str()), 0) << i;
        ASSERT_EQ(fake::live_global_blocks() + fake::live_local_blocks() + fake::live_dcs() +
                      fake::open_files(), 0) << i;
    }
    EXPECT_EQ(read_count, 0);
}

struct Fixture {
    const char* name;
    const char* what;
};

// Made by ppmtopcx, by Pillow, and by the fixture script's own encoder for layouts
// neither writes; the expected pictures are pcxtoppm's. Pillow reads some of them
// otherwise; there the file's header holds, and pcxtoppm follows it:
// - planes1_29x7, packed1_15x3: Pillow draws every 1-bit file black and white; their
//   headers give the two colours of the picture.
// - pillow_rgb_3x4: Pillow misplaces the planes of its own 3-pixel-wide file, whose
//   header puts them 4 bytes apart.
// - planes4_padded_200x3: Pillow reads the planes 25 bytes apart; the header says 26.
// Pillow's monochrome files have a map of eight black entries, then eight white: two
// equal colours, which the viewer shows black and white, as both readers do.
const Fixture fixtures[] = {
    {"planes4_37x11", "16 colours in four planes"},
    {"planes4_width1", "a picture one pixel wide"},
    {"planes4_of_3_colours", "four planes for three colours (-planes=4)"},
    {"planes4_padded_200x3", "26 bytes a plane for a width of 200, the padding not zero"},
    {"planes3_21x6", "three planes"},
    {"planes2_23x5", "two planes"},
    {"planes1_29x7", "one plane: two colours from the header"},
    {"packed1_15x3", "-packed, two colours"},
    {"packed2_19x5", "-packed, 2 bits a pixel"},
    {"packed4_17x5", "-packed, 4 bits a pixel"},
    {"indexed8_33x9", "256 colours, palette at the end"},
    {"indexed8_of_7_colours", "-8bit"},
    {"rgb24_13x7", "-24bit"},
    {"rgb24_300_colours", "more than 256 colours"},
    {"rgbi32_9x4", "red, green, blue and intensity planes"},
    {"pillow_mono_13x5", "Pillow, mode 1"},
    {"pillow_mono_200x3", "Pillow, mode 1, lines padded to 26 bytes"},
    {"pillow_grey_11x4", "Pillow, mode L: 8 bits with a grey palette"},
    {"pillow_palette_37x6", "Pillow, mode P"},
    {"pillow_rgb_3x4", "Pillow, RGB 3 pixels wide"},
    {"pillow_rgb_8x3", "Pillow, RGB"},
    {"pillow_rgb_511x3", "Pillow, RGB 511 pixels wide"},
    {"picture_160x120", "the end-to-end tests' picture"},
};

TEST_F(ShowPcx, FixturesComeOutAsTheyShould) {
    const pcx_test::KeepLoops keep;
    for (const pcx_test::Loops& l : pcx_test::runnable_loops()) {
        SCOPED_TRACE(l.name);
        pcx_loops = l.loops;
        for (const Fixture& f : fixtures) {
            SCOPED_TRACE(std::string(f.name) + ": " + f.what);
            fake::reset();
            show_and_compare(data_dir + f.name);
        }
    }
}

struct BadFile {
    const char* name;
    INT result;
    // With a .ppm beside it, the picture must match it; otherwise the check below.
    void (*check)(const w16::Surface&);
};

// Colour 0 of the file's header map: what the cleared bitmap shows.
w16::Pixel colour_0() {
    return w16::make_pixel(pcx_header.colormap[0], pcx_header.colormap[1], pcx_header.colormap[2]);
}

void all_colour_0(const w16::Surface& s) {
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) ASSERT_EQ(s.get(x, y), colour_0()) << x << ", " << y;
}

const BadFile bad_files[] = {
    {"zero_width", -2, nullptr},
    {"negative_height", -2, nullptr},
    {"x_max_65535", -2, nullptr},
    {"huge_size", -3, nullptr},
    {"line_length_overflow", -2, nullptr},
    {"bytes_per_line_0", -2, nullptr},
    {"bytes_per_line_short", -2, nullptr},
    {"unsupported_layout", -2, nullptr},
    {"file_127_bytes", -2, nullptr},
    {"bytes_per_line_odd", 0, nullptr},
    {"width_1", 0, nullptr},
    {"runs_cross_lines", 0, nullptr},
    {"runs_overrun_last_line", 0, nullptr},
    {"colormap_16_equal", 0, nullptr},
    {"colormap_black", 0, nullptr},
    {"raw_encoding", 0, nullptr},
    {"version3", 0, nullptr},
    // The picture of bytes_per_line_odd, cut short: the rows completed stand, the rest
    // is index 0.
    {"marker_last_byte", 0,
     [](const w16::Surface& s) {
         pcx_test::Rgb whole;
         ASSERT_TRUE(pcx_test::read_ppm(data_dir + "bad/bytes_per_line_odd.ppm", whole));
         auto row_matches = [&](int y, auto colour_at) {
             for (int x = 0; x < s.width(); ++x)
                 if (s.get(x, y) != colour_at(x)) return false;
             return true;
         };
         int y = 0;
         while (y < s.height() && row_matches(y, [&](int x) {
                    const uint8_t* p = &whole.pixels[(size_t(y) * whole.width + x) * 3];
                    return w16::make_pixel(p[0], p[1], p[2]);
                }))
             ++y;
         EXPECT_GE(y, 3) << "rows decoded before the end";
         EXPECT_LT(y, s.height());
         for (; y < s.height(); ++y) EXPECT_TRUE(row_matches(y, [](int) { return colour_0(); })) << y;
     }},
    {"header_only", 0, all_colour_0},
    // No palette behind the data: its indices are shown as grey levels.
    {"indexed8_without_palette", 0,
     [](const w16::Surface& s) {
         EXPECT_EQ(s.get(3, 2), w16::make_pixel(77, 77, 77));
         EXPECT_EQ(s.get(9, 0), w16::make_pixel(225, 225, 225));
     }},
};

TEST_F(ShowPcx, CraftedFilesAreRefusedOrShownWithoutFault) {
    for (const BadFile& b : bad_files) {
        SCOPED_TRACE(b.name);
        fake::reset();
        const std::string base = data_dir + "bad/" + b.name;
        pcx_test::Rgb expected;
        const bool have_picture = pcx_test::read_ppm(base + ".ppm", expected);
        if (b.result == 0 && have_picture) {
            show_and_compare(base);
            continue;
        }
        EXPECT_FALSE(have_picture);
        const std::vector<uint8_t> bytes = pcx_test::read_file(base + ".pcx");
        ASSERT_FALSE(bytes.empty());
        int width = 8, height = 8;
        if (bytes.size() >= 128) {
            std::memcpy(&pcx_header, bytes.data(), 128);
            width = std::clamp(pcx_width(), 1, 64);
            height = std::clamp(pcx_height(), 1, 64);
        }
        EXPECT_EQ(show_at_size(base + ".pcx", width, height), b.result);
        if (b.result != 0) {
            EXPECT_TRUE(screen_is_background()) << "nothing is drawn";
        } else {
            ASSERT_NE(b.check, nullptr);
            b.check(fake::screen());
        }
        expect_all_released();
    }
}

}  // namespace
