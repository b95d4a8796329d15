// VORMIC end to end: run by the launcher with input scripts, checked in the PNG of the
// screen, the text capture and the exit status.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "launcher/run_launcher.h"
#include "pcx_files.h"
#include "screen/png.h"

namespace {

const std::string picture = W16_TEST_DATA_DIR "/pcx/picture_160x120.pcx";
const char* const caption = "PCX - DIB Example - Resize the Window!";

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// The client rectangle of the viewer's window in a text capture; false without one.
bool client_rect(const std::string& capture, Rect& r) {
    std::istringstream in(capture);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(std::string("== ") + caption + " [VORMIC]", 0) != 0) continue;
        const size_t at = line.find(" client (");
        if (at == std::string::npos) return false;
        return std::sscanf(line.c_str() + at, " client (%d,%d,%d,%d)", &r.left, &r.top, &r.right, &r.bottom) == 4;
    }
    return false;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Screen {
    int width = 0, height = 0;
    std::vector<w16::Pixel> pixels;
    w16::Pixel at(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

Screen load_png(const std::string& path) {
    Screen s;
    std::string error;
    EXPECT_TRUE(w16::read_png(path, s.width, s.height, s.pixels, error)) << error;
    return s;
}

// The client area must show the picture as StretchDIBits draws it onto a destination
// one pixel wider and taller than the client area: nearest neighbour on pixel centres.
void expect_stretched(const Screen& screen, const Rect& client, const pcx_test::Rgb& image) {
    const int dest_width = client.right - client.left + 1;
    const int dest_height = client.bottom - client.top + 1;
    ASSERT_GT(dest_width, 1);
    ASSERT_LE(client.right, screen.width);
    ASSERT_LE(client.bottom, screen.height);
    for (int y = client.top; y < client.bottom; ++y) {
        const int sy = int((2LL * (y - client.top) + 1) * image.height / (2LL * dest_height));
        for (int x = client.left; x < client.right; ++x) {
            const int sx = int((2LL * (x - client.left) + 1) * image.width / (2LL * dest_width));
            const uint8_t* p = &image.pixels[(size_t(sy) * image.width + sx) * 3];
            const w16::Pixel want = w16::make_pixel(p[0], p[1], p[2]);
            if (screen.at(x, y) != want) {
                ADD_FAILURE() << "screen (" << x << ", " << y << ") is " << std::hex << screen.at(x, y)
                              << ", the picture's (" << std::dec << sx << ", " << sy << ") " << std::hex << want;
                return;
            }
        }
    }
}

void expect_uniform(const Screen& screen, const Rect& client) {
    const w16::Pixel first = screen.at(client.left, client.top);
    for (int y = client.top; y < client.bottom; ++y)
        for (int x = client.left; x < client.right; ++x)
            ASSERT_EQ(screen.at(x, y), first) << x << ", " << y;
}

pcx_test::Rgb expected_picture() {
    pcx_test::Rgb image;
    EXPECT_TRUE(pcx_test::read_ppm(W16_TEST_DATA_DIR "/pcx/picture_160x120.ppm", image));
    return image;
}

TEST(VormicEndToEnd, ShowsThePictureStretchedOverTheClientArea) {
    const std::string shot = ::testing::TempDir() + "vormic_shot.png";
    const LauncherResult r = run_w16("--snapshot " + shot + " --text VORMIC " + picture);
    ASSERT_EQ(r.status, 0) << r.out;
    Rect client;
    ASSERT_TRUE(client_rect(r.out, client)) << r.out;
    expect_stretched(load_png(shot), client, expected_picture());
}

TEST(VormicEndToEnd, AResizeStretchesItAgain) {
    const std::string shot = ::testing::TempDir() + "vormic_resized.png";
    const std::string text = ::testing::TempDir() + "vormic_resized.txt";
    const std::string script = write_temp("vormic_resize.txt", "wait 100\nresize 333 217\nwait 100\nsnap " +
                                                                   shot + "\nsnaptext " + text + "\n");
    const LauncherResult r = run_w16("--script " + script + " VORMIC " + picture);
    ASSERT_EQ(r.status, 0) << r.out;
    Rect client;
    ASSERT_TRUE(client_rect(slurp(text), client)) << slurp(text);
    EXPECT_LT(client.right - client.left, 333);
    EXPECT_LT(client.bottom - client.top, 217);
    expect_stretched(load_png(shot), client, expected_picture());
}

TEST(VormicEndToEnd, AMissingFileLeavesTheBackground) {
    const std::string shot = ::testing::TempDir() + "vormic_missing.png";
    const std::string script = write_temp("vormic_missing.txt", "wait 100\nresize 300 200\nwait 100\n");
    const LauncherResult r = run_w16("--script " + script + " --snapshot " + shot + " --text VORMIC " +
                                     ::testing::TempDir() + "no_such_picture.pcx");
    ASSERT_EQ(r.status, 0) << r.out;
    Rect client;
    ASSERT_TRUE(client_rect(r.out, client)) << r.out;
    expect_uniform(load_png(shot), client);
}

TEST(VormicEndToEnd, ClosingTheWindowEndsWithZero) {
    const std::string script = write_temp("vormic_close.txt", "wait 100\nclose\nwait 100\n");
    const LauncherResult r = run_w16("--script " + script + " --text VORMIC " + picture);
    EXPECT_EQ(r.status, 0) << r.out;
    Rect client;
    EXPECT_FALSE(client_rect(r.out, client)) << "the window is gone\n" << r.out;
}

TEST(VormicEndToEnd, WithoutACommandLineThereIsNoWindow) {
    const LauncherResult r = run_w16("--text VORMIC");
    EXPECT_EQ(r.status, 0) << r.out;
    Rect client;
    EXPECT_FALSE(client_rect(r.out, client)) << r.out;
}

TEST(VormicEndToEnd, ACommandLineTooLongForFileNameIsRefused) {
    const LauncherResult r = run_w16("--text VORMIC " + std::string(300, 'x') + ".pcx");
    EXPECT_EQ(r.status, 0) << r.out;
    Rect client;
    EXPECT_FALSE(client_rect(r.out, client)) << r.out;
}

// Every crafted file, shown by the real platform: the session ends normally; what the
// viewer refuses leaves the background. (Under the sanitizer build this is also a run
// of the platform's StretchDIBits over whatever the viewer made of them.)
TEST(VormicEndToEnd, CraftedFilesEndCleanly) {
    const char* const refused[] = {"zero_width", "negative_height", "x_max_65535", "huge_size",
                                   "line_length_overflow", "bytes_per_line_0", "bytes_per_line_short",
                                   "unsupported_layout", "file_127_bytes"};
    const char* const shown[] = {"bytes_per_line_odd", "width_1", "runs_cross_lines", "runs_overrun_last_line",
                                 "marker_last_byte", "header_only", "indexed8_without_palette",
                                 "colormap_16_equal", "colormap_black", "raw_encoding", "version3"};
    const std::string shot = ::testing::TempDir() + "vormic_crafted.png";
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        const LauncherResult r = run_w16("--snapshot " + shot + " --text VORMIC " W16_TEST_DATA_DIR "/pcx/bad/" +
                                         std::string(name) + ".pcx");
        ASSERT_EQ(r.status, 0) << r.out;
        Rect client;
        ASSERT_TRUE(client_rect(r.out, client)) << r.out;
        expect_uniform(load_png(shot), client);
    }
    for (const char* name : shown) {
        SCOPED_TRACE(name);
        const LauncherResult r = run_w16("--text VORMIC " W16_TEST_DATA_DIR "/pcx/bad/" + std::string(name) + ".pcx");
        EXPECT_EQ(r.status, 0) << r.out;
    }
}

// A thousand paints of a 640 x 480 file: were a paint to keep its file, a memory block
// or its bitmap (150 KB each), the session's files, local heap or global memory would
// run out long before the end, and the last paint would show the background.
TEST(VormicEndToEnd, AThousandPaintsLeakNothing) {
    PcxHeader header = pcx_test::make_header(1, 4, 640, 480);
    for (int i = 0; i < 48; ++i) header.colormap[i] = uint8_t(i * 5);
    std::vector<uint8_t> planes;
    for (int y = 0; y < 480; ++y)
        for (int k = 0; k < 4; ++k)
            for (int i = 0; i < 80; ++i) planes.push_back(uint8_t((y / 30 + i / 10) & (1 << k) ? 0xFF : 0));
    const std::string file = ::testing::TempDir() + "vormic_640x480.pcx";
    const std::vector<uint8_t> bytes = pcx_test::file_bytes(header, pcx_test::encode_runs(planes));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));

    std::string steps = "wait 100\n";
    for (int i = 0; i < 500; ++i) steps += "resize 400 300\nwait 10\nresize 401 301\nwait 10\n";
    const std::string shot = ::testing::TempDir() + "vormic_leak.png";
    const std::string script = write_temp("vormic_leak.txt", steps);
    const LauncherResult r = run_w16("--script " + script + " --snapshot " + shot + " --text VORMIC " + file);
    ASSERT_EQ(r.status, 0) << r.out;
    Rect client;
    ASSERT_TRUE(client_rect(r.out, client)) << r.out;
    const Screen screen = load_png(shot);
    // The picture, not the background: colour 0 at the top left, colour 1 in the band
    // that starts 80 pixels (of 640) to the right.
    EXPECT_EQ(screen.at(client.left + 1, client.top + 1), w16::make_pixel(0, 5, 10));
    const int band_x = client.left + (client.right - client.left) * 100 / 640;
    EXPECT_EQ(screen.at(band_x, client.top + 1), w16::make_pixel(15, 20, 25));
}

}  // namespace
