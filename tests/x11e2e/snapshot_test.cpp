// The PNG that --snapshot writes and what the X server shows in the window are the
// same pixels, each screen pixel as a scale x scale block, for programs at rest.
#include "x11e2e/x11_session.h"

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <thread>

namespace w16::x11e2e {
namespace {

struct Png {
    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;
    std::string error;
};

Png read_png(const std::string& path) {
    Png out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        out.error = image.message;
        return out;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
        out.error = image.message;
        return out;
    }
    out.width = int(image.width);
    out.height = int(image.height);
    out.pixels.reserve(size_t(out.width) * out.height);
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) out.pixels.push_back(make_pixel(rgb[i], rgb[i + 1], rgb[i + 2]));
    return out;
}

struct SnapshotCase {
    const char* name;
    const char* program;
    const char* title;  // the X window's title once it shows
    int scale;
    bool first_report_on_a_tick = false;  // tamble3 reports at its first timer tick
};

void PrintTo(const SnapshotCase& c, std::ostream* out) { *out << c.name; }

const SnapshotCase kCases[] = {
    {"Tamble2", "tamble2", "Introduction to VEXLO", 1},
    {"Tamble2Scaled", "tamble2", "Introduction to VEXLO", 2},
    {"Tamble3", "tamble3", "Introduction to VEXLO, with Timer", 1, true},
    {"Tamble3Scaled", "tamble3", "Introduction to VEXLO, with Timer", 2, true},
    {"Ostrid", "ostrid", "Enumerate Windows", 1},
    {"OstridScaled", "ostrid", "Enumerate Windows", 2},
};

class X11SnapshotTest : public X11Session, public ::testing::WithParamInterface<SnapshotCase> {};

TEST_P(X11SnapshotTest, PngAndXWindowShowTheSamePixels) {
    const SnapshotCase& c = GetParam();
    std::string png_path = ::testing::TempDir() + "x11e2e_" + c.name + "_" + std::to_string(getpid()) + ".png";
    unlink(png_path.c_str());
    ASSERT_NO_FATAL_FAILURE(start({c.program}, c.title, c.scale, {"--snapshot", png_path}));
    // The caret blinks: gather what the window shows over more than one blink, and the
    // snapshot must be one of those pictures.
    std::vector<Image> shown{settled()};
    ASSERT_FALSE(shown[0].empty());
    if (c.first_report_on_a_tick) {
        shown[0] = changed_from(shown[0]);
        ASSERT_FALSE(shown[0].empty()) << "no report came";
    }
    for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
         std::chrono::steady_clock::now() < until && shown.size() < 4;) {
        Image now = image();
        if (!now.empty() && std::find(shown.begin(), shown.end(), now) == shown.end()) shown.push_back(now);
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    close_x_window();
    ASSERT_EQ(finish(), 0) << output();

    Png png = read_png(png_path);
    unlink(png_path.c_str());
    ASSERT_TRUE(png.error.empty()) << png.error;
    ASSERT_EQ(png.width, screen_width());
    ASSERT_EQ(png.height, screen_height());
    ASSERT_EQ(shown[0].width, png.width * c.scale);
    ASSERT_EQ(shown[0].height, png.height * c.scale);

    // Something is on the screen: not one colour all over.
    bool varied = false;
    for (Pixel p : png.pixels) varied = varied || p != png.pixels[0];
    EXPECT_TRUE(varied) << "the snapshot is blank";

    int fewest = -1;
    std::string report;
    for (const Image& x : shown) {
        int differing = 0;
        std::ostringstream first;
        for (int y = 0; y < x.height; ++y)
            for (int col = 0; col < x.width; ++col) {
                Pixel want = png.pixels[size_t(y / c.scale) * size_t(png.width) + size_t(col / c.scale)];
                Pixel got = x.at(col, y);
                // The fixture's server is 24 bits deep: every colour arrives as it is.
                if (got != want && ++differing <= 5)
                    first << "  X (" << col << "," << y << ") " << std::hex << got << " PNG " << want << std::dec << "\n";
            }
        if (fewest < 0 || differing < fewest) {
            fewest = differing;
            report = first.str();
        }
    }
    EXPECT_EQ(fewest, 0) << "X pixels unlike the PNG's in the closest of " << shown.size()
                         << " pictures, the first ones:\n" << report;
}

INSTANTIATE_TEST_SUITE_P(Programs, X11SnapshotTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SnapshotCase>& info) { return info.param.name; });

}  // namespace
}  // namespace w16::x11e2e
