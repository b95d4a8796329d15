// Icons: decoding .ico images within their bounds, and minimized console programs as
// their icon in the icon row, dragged and restored, end to end.
#include <gtest/gtest.h>

#include <w16/testapi.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "screen/png.h"
#include "user/icon.h"
#include "user/metrics.h"
#include "user/nonclient.h"
#include "vexlo.h"

namespace {

using w16::Rect;

// A .ico file image of one 32 x 32 4-bit image: pixel (x, y) has colour (x + y) % 16,
// transparent where x == y.
std::vector<uint8_t> diagonal_ico() {
    std::vector<uint8_t> out;
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    const uint32_t image = 40 + 64 + 512 + 128;
    put(0, 2), put(1, 2), put(1, 2);                                  // directory
    put(32, 1), put(32, 1), put(16, 1), put(0, 1), put(1, 2), put(4, 2), put(image, 4), put(22, 4);
    put(40, 4), put(32, 4), put(64, 4), put(1, 2), put(4, 2);         // header
    for (int i = 0; i < 6; ++i) put(0, 4);
    for (int c = 0; c < 16; ++c) put(uint32_t(c * 16) | uint32_t(c) << 8 | uint32_t(255 - c) << 16, 4);
    for (int y = 31; y >= 0; --y)
        for (int x = 0; x < 32; x += 2)
            out.push_back(uint8_t(((x + y) % 16) << 4 | ((x + 1 + y) % 16)));
    for (int y = 31; y >= 0; --y) put(__builtin_bswap32(0x80000000u >> y), 4);
    return out;
}

TEST(DecodeIcon, ReadsColoursAndMaskTopRowFirst) {
    const std::vector<uint8_t> ico = diagonal_ico();
    const auto icon = w16::decode_icon(ico.data(), ico.size());
    ASSERT_TRUE(icon);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const size_t i = size_t(y * 32 + x);
            const int c = (x + y) % 16;
            ASSERT_EQ(icon->pixels[i], w16::make_pixel(255 - c, c, c * 16)) << x << "," << y;
            ASSERT_EQ(icon->transparent[i], x == y) << x << "," << y;
        }
}

// Each damage must be refused without reading past the data.
TEST(DecodeIcon, RefusesWhatIsDamagedOrOfAnotherShape) {
    struct Case {
        const char* name;
        size_t at;  // byte changed (ignored when cut)
        uint8_t value;
        size_t cut;  // bytes kept, 0 for all
    };
    const Case cases[] = {
        {"empty", 0, 0, 1},
        {"directory only", 0, 0, 6},
        {"header cut", 0, 0, 22 + 20},
        {"last mask byte missing", 0, 0, 22 + 744 - 1},
        {"not an icon (type 2)", 2, 2, 0},
        {"no images", 4, 0, 0},
        {"image offset past the end", 21, 0x10, 0},
        {"image longer than the data", 17, 0x10, 0},
        {"16 pixels wide", 22 + 4, 16, 0},
        {"8 bits a pixel", 22 + 14, 8, 0},
        {"header claims to be huge", 22 + 1, 0x10, 0},
    };
    const std::vector<uint8_t> good = diagonal_ico();
    for (const Case& c : cases) {
        std::vector<uint8_t> bad = good;
        if (c.cut) bad.resize(c.cut);
        else bad[c.at] = c.value;
        // An exact-size copy, so that the sanitizers see any read past it.
        std::vector<uint8_t> exact(bad);
        EXPECT_FALSE(w16::decode_icon(exact.data(), exact.size())) << c.name;
    }
    EXPECT_FALSE(w16::decode_icon(nullptr, 100));
}

TEST(DecodeIcon, TheConsoleIconDecodes) {
    const auto icon = w16::decode_icon(vexlo_icon_data, VEXLO_ICON_SIZE);
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->transparent[0]);                               // outside the frame
    EXPECT_FALSE(icon->transparent[2 * 32 + 1]);
    EXPECT_EQ(icon->pixels[2 * 32 + 1], w16::make_pixel(0, 0, 0));     // the frame
    EXPECT_EQ(icon->pixels[22 * 32 + 4], w16::make_pixel(0, 255, 0));  // the prompt
}

TEST(IconTable, OneHandlePerImage) {
    w16::IconTable t;
    const std::vector<uint8_t> other = diagonal_ico();
    const HICON a = t.load(vexlo_icon_data, VEXLO_ICON_SIZE);
    EXPECT_EQ(t.load(vexlo_icon_data, VEXLO_ICON_SIZE), a);
    const HICON b = t.load(other.data(), other.size());
    EXPECT_NE(a, b);
    ASSERT_TRUE(t.image(a) && t.image(b));
    EXPECT_EQ(t.image(a)->pixels[22 * 32 + 4], w16::make_pixel(0, 255, 0));
    const HICON broken = t.load(other.data(), 10);
    EXPECT_TRUE(t.known(broken));
    EXPECT_EQ(t.image(broken), nullptr);
    EXPECT_EQ(t.image(0), nullptr);
    EXPECT_FALSE(t.known(HICON(b + 5)));
    EXPECT_TRUE(t.known(w16::IconTable::kStockBase));
}

// The window rectangle of the capture's line for a caption, and whether it is iconic.
bool captured(const std::string& capture, const std::string& caption, Rect& r, bool& iconic) {
    const size_t at = capture.find("== " + caption + " [");
    if (at == std::string::npos) return false;
    const size_t open = capture.find("] (", at), end = capture.find('\n', at);
    if (open == std::string::npos || open > end) return false;
    if (std::sscanf(capture.c_str() + open + 2, "(%d,%d,%d,%d)", &r.left, &r.top, &r.right, &r.bottom) != 4)
        return false;
    iconic = capture.substr(at, end - at).find(" (iconic)") != std::string::npos;
    return true;
}

class Icons : public ::testing::Test {
protected:
    Icons() : s(options()) {}
    static w16::test::Options options() {
        w16::test::Options o;
        o.module_dirs = {W16_MODULE_DIR};
        return o;
    }
    void start(const char* module) {
        std::string error;
        ASSERT_TRUE(s.start_module(module, "", error)) << error;
        s.run_until_idle();
    }
    // The active window's place, and whether it is iconic.
    Rect place(const std::string& caption, bool& iconic) {
        Rect r;
        EXPECT_TRUE(captured(s.text_capture(), caption, r, iconic)) << s.text_capture();
        return r;
    }
    void settle() {
        s.advance(600);  // past the double-click time
        s.run_until_idle();
    }
    w16::test::TestSession s;
};

TEST_F(Icons, MinimizedProgramsAreTheirIconInARowDraggedAndRestored) {
    start("tamble2");
    start("ostrid");
    bool iconic = true;
    const std::string ostrid = "Enumerate Windows";
    const Rect ostrid_was = place(ostrid, iconic);
    ASSERT_FALSE(iconic);
    const std::string capture = s.text_capture();
    const std::string tamble2 = capture.substr(capture.rfind("== ") + 3,
                                               capture.find(" [", capture.rfind("== ")) - capture.rfind("== ") - 3);
    ASSERT_NE(tamble2, ostrid);

    const w16::Point cell = w16::icon_cell_size();
    const int sh = 480;
    s.key("alt+space");
    s.key("n");
    settle();
    Rect icon = place(ostrid, iconic);
    EXPECT_TRUE(iconic);
    EXPECT_EQ(icon, (Rect{0, sh - cell.y, cell.x, sh})) << "the first place of the row";

    // Every pixel of the icon's square is the console icon's, the desktop where it is clear.
    const auto image = w16::decode_icon(vexlo_icon_data, VEXLO_ICON_SIZE);
    ASSERT_TRUE(image);
    const int ix = (cell.x - 32) / 2, iy = icon.top;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            const size_t i = size_t(y * 32 + x);
            const uint32_t want = image->transparent[i] ? w16::sys_pixel(COLOR_BACKGROUND) : image->pixels[i];
            ASSERT_EQ(s.pixel(ix + x, iy + y), want) << x << "," << y;
        }
    // The label, below the icon, has text in it.
    int ink = 0;
    for (int y = iy + 32; y < icon.bottom; ++y)
        for (int x = 0; x < cell.x; ++x)
            ink += s.pixel(x, y) == w16::sys_pixel(COLOR_WINDOWTEXT) ||
                   s.pixel(x, y) == w16::sys_pixel(COLOR_CAPTIONTEXT);
    EXPECT_GT(ink, 20);

    // The second goes beside the first.
    const Rect t = place(tamble2, iconic);
    s.click((t.left + t.right) / 2, t.top + 8);  // its caption
    settle();
    s.key("alt+space");
    s.key("n");
    settle();
    EXPECT_EQ(place(tamble2, iconic), (Rect{cell.x, sh - cell.y, 2 * cell.x, sh}));
    EXPECT_TRUE(iconic);

    // Dragged, the icon follows the mouse and stays an icon.
    s.drag(ix + 16, iy + 16, ix + 216, iy - 184);
    settle();
    icon = place(ostrid, iconic);
    EXPECT_TRUE(iconic);
    EXPECT_EQ(icon, (Rect{200, sh - cell.y - 200, cell.x + 200, sh - 200}));
    EXPECT_EQ(s.pixel(ix + 200 + 1, iy - 200 + 2), 0u) << "the icon's frame, moved";
    EXPECT_TRUE(s.repaint_differences().empty());

    // A double click restores it where it was.
    s.click(icon.left + 36, icon.top + 16);
    s.click(icon.left + 36, icon.top + 16);
    settle();
    EXPECT_EQ(place(ostrid, iconic), ostrid_was);
    EXPECT_FALSE(iconic);

    // Restore, from the system menu of the active icon.
    s.click(cell.x + 36, sh - cell.y + 16);
    settle();
    s.key("alt+space");
    s.key("r");
    settle();
    EXPECT_FALSE(place(tamble2, iconic).empty());
    EXPECT_FALSE(iconic) << s.text_capture();
    EXPECT_TRUE(s.repaint_differences().empty());
}

// An active icon holds no focus: keys reach it as system keys, so a program reading
// characters gets none; Enter restores it, with the focus.
TEST_F(Icons, KeysToAnActiveIconAreSystemKeysAndEnterRestoresIt) {
    start("vecho");
    s.key("alt+space");
    s.key("n");
    settle();
    bool iconic = false;
    place("vecho", iconic);
    ASSERT_TRUE(iconic);
    ASSERT_EQ(s.active_window(), s.top_level_windows().at(0));
    EXPECT_EQ(s.focus_window(), 0);
    s.type("lost");
    s.key("enter");
    settle();
    place("vecho", iconic);
    EXPECT_FALSE(iconic);
    EXPECT_EQ(s.focus_window(), s.active_window());
    s.type("kept\n");
    s.run_until_idle();
    const std::string capture = s.text_capture();
    EXPECT_NE(capture.find("> kept"), std::string::npos) << capture;
    EXPECT_EQ(capture.find("lost"), std::string::npos) << capture;
}

}  // namespace
