// The mouse pointer in snapshots, end to end: a program run by the launcher, its window
// placed by the script, the pointer moved over its parts, the screen written with and
// without the pointer.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <w16/windows.h>

#include "launcher/run_launcher.h"
#include "screen/cursor_image.h"
#include "screen/png.h"
#include "user/cursor.h"

namespace {

using w16::CursorImage;
using w16::Pixel;

std::string temp_path(const std::string& name) { return ::testing::TempDir() + "cursor_snap_" + name; }

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Picture {
    int width = 0, height = 0;
    std::vector<Pixel> pixels;
    Pixel at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

Picture load(const std::string& path) {
    Picture p;
    std::string error;
    EXPECT_TRUE(w16::read_png(path, p.width, p.height, p.pixels, error)) << error;
    return p;
}

// The script puts the window at (100, 80) and makes it 400 x 180: its frame runs
// round (100, 80, 500, 260).
const char kPlace[] = "wait 300\nmove 100 80\nresize 400 180\n";

struct Spot {
    const char* name;
    int x, y;
    LPCSTR shape;
};

const Spot kSpots[] = {
    {"Caption", 300, 90, IDC_ARROW},
    {"LeftFrame", 101, 170, IDC_SIZEWE},
    {"TopFrame", 300, 81, IDC_SIZENS},
    {"BottomRightCorner", 499, 259, IDC_SIZENWSE},
    {"BottomLeftCorner", 101, 259, IDC_SIZENESW},
    {"ClientArea", 300, 200, IDC_ARROW},
    {"Desktop", 40, 400, IDC_ARROW},
    {"ScreenCorner", 634, 474, IDC_ARROW},
};

class CursorSnapshot : public ::testing::TestWithParam<Spot> {};

// The pointer's picture over the snapshot without it gives the snapshot with it, pixel
// for pixel, and nothing else differs.
TEST_P(CursorSnapshot, ThePointerIsItsShapeAppliedToTheScreen) {
    const Spot& s = GetParam();
    const std::string name = s.name, plain = temp_path(name + "_plain.png"),
                      with = temp_path(name + "_with.png"), script = temp_path(name + ".txt");
    std::ofstream(script) << kPlace << "hover " << s.x << " " << s.y << "\nsnap " << plain
                          << "\nsnap --cursor " << with << "\n";
    LauncherResult r = run_w16("--backend headless --script " + script + " " MODALPROG_MODULE);
    ASSERT_EQ(r.status, 0) << r.out;

    const Picture a = load(plain), b = load(with);
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    const CursorImage* c = w16::system_cursor(HCURSOR(reinterpret_cast<uintptr_t>(s.shape)));
    ASSERT_NE(c, nullptr);
    const int left = s.x - c->hot.x, top = s.y - c->hot.y;
    int wrong = 0, changed = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const int cx = x - left, cy = y - top;
            const bool under = cx >= 0 && cy >= 0 && cx < w16::kCursorSize && cy < w16::kCursorSize;
            const Pixel want = under ? w16::cursor_pixel(a.at(x, y), c->and_bit(cx, cy), c->xor_bit(cx, cy))
                                     : a.at(x, y);
            wrong += b.at(x, y) != want;
            changed += b.at(x, y) != a.at(x, y);
        }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(changed, 10) << "the pointer shows";
    // Each of these shapes is black at its hot spot.
    EXPECT_EQ(b.at(s.x, s.y), Pixel(0));
}

INSTANTIATE_TEST_SUITE_P(Table, CursorSnapshot, ::testing::ValuesIn(kSpots),
                         [](const auto& info) { return std::string(info.param.name); });

// Without --cursor the snapshot is what it always was, however the mouse moved; with
// it, every snapshot shows the pointer once the mouse has moved, and only the PNGs
// change: the text capture is the same.
TEST(CursorSnapshotOption, LeavesTheScreenAndTheTextCaptureAlone) {
    const std::string first = temp_path("first.png"), after = temp_path("after.png"),
                      end_plain = temp_path("end_plain.png"), end_with = temp_path("end_with.png"),
                      script = temp_path("option.txt");
    std::ofstream(script) << kPlace << "snap " << first << "\nhover 101 170\nsnap " << after
                          << "\nhover 300 90\n";
    LauncherResult plain = run_w16("--backend headless --text --snapshot " + end_plain + " --script " +
                                   script + " " MODALPROG_MODULE);
    ASSERT_EQ(plain.status, 0) << plain.out;
    EXPECT_TRUE(slurp(first) == slurp(after)) << "the pointer is never on the screen itself";
    EXPECT_TRUE(slurp(first) == slurp(end_plain));

    LauncherResult with = run_w16("--backend headless --text --cursor --snapshot " + end_with +
                                  " --script " + script + " " MODALPROG_MODULE);
    ASSERT_EQ(with.status, 0) << with.out;
    EXPECT_EQ(with.out, plain.out) << "the text capture";
    EXPECT_TRUE(slurp(first) == slurp(end_plain)) << "before the mouse moved: no pointer";
    EXPECT_FALSE(slurp(first) == slurp(after)) << "--cursor draws it into the script's snap too";
    const Picture a = load(end_plain), b = load(end_with);
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    EXPECT_NE(a.pixels, b.pixels) << "--cursor draws the pointer into the final snapshot";
    EXPECT_EQ(b.at(300, 90), Pixel(0)) << "the arrow's tip";
    EXPECT_EQ(b.at(301, 92), Pixel(0xFFFFFF)) << "its white fill";
}

TEST(CursorSnapshotOption, NoPointerBeforeTheMouseHasMoved) {
    const std::string plain = temp_path("still_plain.png"), with = temp_path("still_with.png"),
                      script = temp_path("still.txt");
    std::ofstream(script) << "wait 300\nsnap " << plain << "\nsnap --cursor " << with << "\n";
    LauncherResult r = run_w16("--backend headless --script " + script + " " MODALPROG_MODULE);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(slurp(plain) == slurp(with));
}

}  // namespace
