// The proportional System font end to end: ostrid's menu bar and its About box (caption,
// lines and button) in one snapshot, checked against pictures that the font generator
// drew from the font's own source (tests/data/fonts/system_labels.txt).
#include <gtest/gtest.h>

#include <w16/testapi.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "gdi/font.h"
#include "screen/png.h"
#include "user/metrics.h"
#include "user/msgbox_layout.h"
#include "user/nonclient.h"

namespace {

using w16::Pixel;
using w16::Rect;

using Picture = std::vector<std::string>;  // rows of '#' (ink) and '.' (paper)

std::map<std::string, Picture> load_pictures(const std::string& path) {
    std::map<std::string, Picture> out;
    std::ifstream in(path);
    std::string line;
    Picture* current = nullptr;
    while (std::getline(in, line)) {
        if (line.rfind("#", 0) == 0 && !current) continue;  // the header
        if (line.rfind("label ", 0) == 0) {
            current = &out[line.substr(6)];
        } else if (current) {
            current->push_back(line);
        }
    }
    return out;
}

struct Shot {
    int w = 0, h = 0;
    std::vector<Pixel> pixels;
    Pixel at(int x, int y) const { return pixels[size_t(y) * size_t(w) + size_t(x)]; }
};

// Every top-left corner inside area where the picture shows exactly: each '#' in ink,
// each '.' in some other colour.
std::vector<w16::Point> find(const Shot& shot, const Picture& p, const Rect& area, Pixel ink) {
    std::vector<w16::Point> found;
    if (p.empty()) return found;
    const int pw = int(p[0].size()), ph = int(p.size());
    for (int y = std::max(area.top, 0); y + ph <= std::min(area.bottom, shot.h); ++y)
        for (int x = std::max(area.left, 0); x + pw <= std::min(area.right, shot.w); ++x) {
            bool same = true;
            for (int r = 0; r < ph && same; ++r)
                for (int c = 0; c < pw && same; ++c) same = (p[size_t(r)][size_t(c)] == '#') == (shot.at(x + c, y + r) == ink);
            if (same) found.push_back({x, y});
        }
    return found;
}

// The window and client rectangles of a top-level window of the text capture, from its
// line "== CAPTION [CLASS] (l,t,r,b) client (l,t,r,b)".
bool captured_rects(const std::string& capture, const std::string& cls, Rect& window, Rect& client) {
    const size_t at = capture.find(" [" + cls + "] ");
    if (at == std::string::npos) return false;
    int v[8];
    const char* p = capture.c_str() + at + cls.size() + 4;
    if (std::sscanf(p, "(%d,%d,%d,%d) client (%d,%d,%d,%d)", &v[0], &v[1], &v[2], &v[3], &v[4],
                    &v[5], &v[6], &v[7]) != 8)
        return false;
    window = {v[0], v[1], v[2], v[3]};
    client = {v[4], v[5], v[6], v[7]};
    return true;
}

TEST(SystemFontEndToEnd, MenuCaptionAndMessageBoxMatchTheGeneratorsPictures) {
    const std::map<std::string, Picture> pictures =
        load_pictures(W16_TEST_DATA_DIR "/fonts/system_labels.txt");
    const std::string caption = "Enumerate Windows", longest = "Shows each window with its class, place and caption,";
    for (const char* label : {"Enumerate Windows", "&Ostrid", "Version 1.0", "OK"})
        ASSERT_TRUE(pictures.count(label)) << label;
    ASSERT_TRUE(pictures.count(longest));

    w16::test::Options o;
    o.module_dirs = {W16_MODULE_DIR};
    w16::test::TestSession s(o);
    std::string error;
    ASSERT_TRUE(s.start_module("ostrid", "", error)) << error;
    s.run_until_idle();
    s.key("alt+o");  // the Ostrid menu, then its About item
    s.run_until_idle();
    s.key("a");
    s.run_until_idle();

    const std::string capture = s.text_capture();
    Rect main_window, main_client, box, box_client;
    ASSERT_TRUE(captured_rects(capture, "vexlo_class", main_window, main_client)) << capture;
    ASSERT_TRUE(captured_rects(capture, "#32770", box, box_client)) << capture;
    // The capture reads proportional lines whole, each character in a column of its own.
    for (const std::string& line : {longest, std::string("Version 1.0"), std::string("OK")})
        EXPECT_NE(capture.find(line), std::string::npos) << line << " in\n" << capture;
    const std::string path = ::testing::TempDir() + "system_font.png";
    ASSERT_TRUE(s.snapshot(path));
    Shot shot;
    ASSERT_TRUE(w16::read_png(path, shot.w, shot.h, shot.pixels, error)) << error;

    const w16::Font& f = *w16::stock_font(SYSTEM_FONT);
    auto width_of = [&](const std::string& label) { return int(pictures.at(label)[0].size()); };

    // The menu bar: "Ostrid" with its O underlined, an average character in from the left.
    const Rect bar{main_client.left, main_window.top, main_client.right, main_client.top};
    const auto menu = find(shot, pictures.at("&Ostrid"), bar, w16::sys_pixel(COLOR_MENUTEXT));
    ASSERT_EQ(menu.size(), 1u) << "the menu label, once, in the bar above " << main_client.top;
    EXPECT_EQ(menu[0].x, main_client.left + f.width);

    // The box's caption, centred between the system-menu box and the right of the bar.
    w16::NcState st;
    st.window = box;
    st.style = w16::msgbox_layout("", "", MB_OK, shot.w, shot.h).style;
    const w16::NcLayout nc = w16::nc_layout(st);
    ASSERT_FALSE(nc.caption.empty());
    const auto title = find(shot, pictures.at(caption), nc.caption, w16::sys_pixel(COLOR_CAPTIONTEXT));
    ASSERT_EQ(title.size(), 1u) << "the caption, once, in " << nc.caption.left << "," << nc.caption.top;
    const int room_left = nc.sysmenu_box.right, room_right = nc.caption.right;
    EXPECT_LE(std::abs(2 * title[0].x + width_of(caption) - (room_left + room_right)), 1);

    // The text: the box is as wide as its longest line and two average characters each
    // side; the other lines are centred on it.
    const Pixel text = w16::sys_pixel(COLOR_WINDOWTEXT);
    const auto wide = find(shot, pictures.at(longest), box_client, text);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_EQ(wide[0].x, box_client.left + 2 * f.width);
    EXPECT_EQ(box_client.width(), width_of(longest) + 4 * f.width);
    int above = wide[0].y;
    for (const char* line : {"Version 1.0", "Enumerate Windows"}) {
        const auto at = find(shot, pictures.at(line), box_client, text);
        ASSERT_EQ(at.size(), 1u) << line;
        EXPECT_LE(std::abs(2 * at[0].x + width_of(line) - (2 * wide[0].x + width_of(longest))), 1) << line;
        EXPECT_EQ(at[0].y, above - f.height) << line << ": lines one font height apart";
        above = at[0].y;
    }

    // The lone button's label, centred in the box.
    const auto ok = find(shot, pictures.at("OK"), {box_client.left, wide[0].y + f.height, box_client.right,
                                                   box_client.bottom},
                         w16::sys_pixel(COLOR_BTNTEXT));
    ASSERT_EQ(ok.size(), 1u);
    EXPECT_LE(std::abs(2 * ok[0].x + width_of("OK") - (box_client.left + box_client.right)), 1);
}

}  // namespace
