// ostrid in an X window, worked with the X pointer: its menu, the About box and that
// box's button. At scale 1 and 2, so that pointer positions go through the scaling.
#include "x11e2e/x11_session.h"

namespace w16::x11e2e {
namespace {

constexpr int kMenuHeight = 18;      // SM_CYMENU, the line under the bar included
constexpr int kFrameAndHalfCaption = 4 + 10;  // SM_CYFRAME and half of SM_CYCAPTION
const char kCaption[] = "Enumerate Windows";

// The menu bar's "Ostrid", the first label: a little right of the bar's left end.
int menu_x(const CapturedWindow& w) { return w.client.left + 20; }
int menu_y(const CapturedWindow& w) { return w.client.top - kMenuHeight / 2; }
int caption_y(const CapturedWindow& w) { return w.window.top + kFrameAndHalfCaption; }

// The middle of item `index` of a popup whose capture lists its items one a row.
int item_y(const CapturedWindow& popup, int index) {
    int n = int(popup.rows.size());
    return popup.client.top + (2 * index + 1) * popup.client.height() / (2 * n);
}

// The bounding box, in session pixels, of what shows this colour inside the area.
Box color_bounds(const Image& image, int scale, const Box& area, Pixel color) {
    Box found{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (image.at(x * scale, y * scale) == color) {
                found.left = std::min(found.left, x);
                found.top = std::min(found.top, y);
                found.right = std::max(found.right, x + 1);
                found.bottom = std::max(found.bottom, y + 1);
            }
    return found;
}

std::string click_line(int x, int y) {
    return "click " + std::to_string(x) + " " + std::to_string(y) + "\nwait 100\n";
}

class X11OstridTest : public X11Session, public ::testing::WithParamInterface<int> {
protected:
    // Where ostrid's popup and About box will be, from the same steps run headless.
    void learn_geometry() {
        std::string raw;
        std::vector<CapturedWindow> at_rest = headless({"ostrid"}, "wait 300\n", GetParam(), &raw);
        const CapturedWindow* w = find_captured(at_rest, kCaption, "vexlo_class");
        ASSERT_NE(w, nullptr) << raw;
        main_ = *w;
        std::string open_menu = "wait 300\n" + click_line(menu_x(main_), menu_y(main_));
        std::vector<CapturedWindow> menu = headless({"ostrid"}, open_menu, GetParam(), &raw);
        const CapturedWindow* popup = find_captured(menu, "", "#32768");
        ASSERT_NE(popup, nullptr) << "no popup from a click on the menu bar\n" << raw;
        ASSERT_EQ(popup->rows.size(), 2u) << describe(popup);
        EXPECT_NE(popup->rows[0].find("Refresh"), std::string::npos) << describe(popup);
        EXPECT_NE(popup->rows[1].find("About..."), std::string::npos) << describe(popup);
        popup_ = *popup;
        std::vector<CapturedWindow> about =
            headless({"ostrid"}, open_menu + click_line(menu_x(main_), item_y(popup_, 1)), GetParam(), &raw);
        const CapturedWindow* box = find_captured(about, kCaption, "#32770");
        ASSERT_NE(box, nullptr) << "no About box\n" << raw;
        box_ = *box;
    }

    void open_menu() {
        Image before = image();
        ASSERT_NO_FATAL_FAILURE(click(menu_x(main_), menu_y(main_)));
        ASSERT_FALSE(changed_from(before).empty()) << "the menu did not open";
    }

    void choose(int item) {
        Image before = image();
        ASSERT_NO_FATAL_FAILURE(click(menu_x(main_), item_y(popup_, item)));
        ASSERT_FALSE(changed_from(before).empty()) << "choosing item " << item << " changed nothing";
    }

    CapturedWindow main_, popup_, box_;
};

TEST_P(X11OstridTest, RefreshByMouseListsEachWindowOnce) {
    ASSERT_NO_FATAL_FAILURE(learn_geometry());
    // tamble2 starts after ostrid's first listing, on top of it, at the same place: only
    // a refresh lists it. Its caption is dragged down to uncover ostrid's menu.
    ASSERT_NO_FATAL_FAILURE(start({"ostrid", "+", "tamble2"}, "Introduction to VEXLO", GetParam()));
    const int dy = 200;
    Image before = image();
    ASSERT_NO_FATAL_FAILURE(drag(main_.window.center_x(), caption_y(main_), main_.window.center_x(),
                                 caption_y(main_) + dy));
    ASSERT_FALSE(changed_from(before).empty()) << "dragging tamble2's caption changed nothing";
    // Away from where the drag began: two presses there would make a double click.
    ASSERT_NO_FATAL_FAILURE(click(main_.window.left + 60, caption_y(main_)));
    EXPECT_TRUE(wait_title(kCaption)) << "a click on ostrid's caption activates it; title '" << title() << "'";
    settled();
    ASSERT_NO_FATAL_FAILURE(open_menu());
    ASSERT_NO_FATAL_FAILURE(choose(0));
    close_x_window();
    EXPECT_EQ(finish(), 0) << output();

    std::vector<CapturedWindow> windows = capture();
    const CapturedWindow* tamble2 = find_captured(windows, "Introduction to VEXLO");
    ASSERT_NE(tamble2, nullptr) << output();
    Box moved = main_.window;
    moved.top += dy;
    moved.bottom += dy;
    EXPECT_EQ(tamble2->window, moved) << "tamble2 was dragged by its caption";
    const CapturedWindow* w = find_captured(windows, kCaption, "vexlo_class");
    ASSERT_NE(w, nullptr) << output();
    ASSERT_GE(w->rows.size(), 4u) << describe(w);
    EXPECT_EQ(w->rows[0], "Ostrid") << "the menu bar";
    EXPECT_EQ(find_captured(windows, "", "#32768"), nullptr) << "the popup closed\n" << output();
    // The captions as far as the narrower window of the smaller screen shows them.
    EXPECT_EQ(count_rows(*w, "<Introduct"), 1) << "listed once, after the refresh\n" << describe(w);
    EXPECT_EQ(count_rows(*w, "<Enumerate"), 1) << describe(w);
    EXPECT_EQ(count_rows(*w, "[#32769]"), 1) << "the desktop once\n" << describe(w);
}

TEST_P(X11OstridTest, AboutBoxShowsFromTheMenu) {
    ASSERT_NO_FATAL_FAILURE(learn_geometry());
    ASSERT_NO_FATAL_FAILURE(start({"ostrid"}, kCaption, GetParam()));
    ASSERT_NO_FATAL_FAILURE(open_menu());
    ASSERT_NO_FATAL_FAILURE(choose(1));
    // The session ends with the box open.
    close_x_window();
    EXPECT_EQ(finish(), 0) << output();
    std::vector<CapturedWindow> windows = capture();
    ASSERT_GE(windows.size(), 2u) << output();
    const CapturedWindow& box = windows[0];
    EXPECT_EQ(box.class_name, "#32770") << "the box on top\n" << output();
    EXPECT_EQ(box.caption, kCaption);
    EXPECT_EQ(box.window, box_.window) << "where the box shows headless";
    EXPECT_EQ(count_rows(box, "Enumerate Windows"), 1) << describe(&box);
    EXPECT_EQ(count_rows(box, "Version 1.0"), 1) << describe(&box);
    EXPECT_EQ(count_rows(box, "OK"), 1) << describe(&box);
    EXPECT_NE(find_captured(windows, kCaption, "vexlo_class"), nullptr) << output();
}

TEST_P(X11OstridTest, AboutBoxOkButtonByMouseClosesIt) {
    ASSERT_NO_FATAL_FAILURE(learn_geometry());
    ASSERT_NO_FATAL_FAILURE(start({"ostrid"}, kCaption, GetParam()));
    ASSERT_NO_FATAL_FAILURE(open_menu());
    ASSERT_NO_FATAL_FAILURE(choose(1));
    // The one button, found by its face (COLOR_BTNFACE of the default colours) in the
    // box's client area.
    Image with_box = settled();
    ASSERT_FALSE(with_box.empty());
    Box button = color_bounds(with_box, scale(), box_.client, make_pixel(192, 192, 192));
    ASSERT_GT(button.width(), 20) << "no button face in the box " << box_.client << ": " << button;
    ASSERT_GT(button.height(), 10) << button;
    EXPECT_NEAR(button.center_x(), box_.client.center_x(), 2) << "a lone button is centred";

    // A press elsewhere in the box first: the button acts only on a click of its own.
    ASSERT_NO_FATAL_FAILURE(click(box_.client.center_x(), box_.client.top + 4));
    ASSERT_FALSE(settled().empty());
    ASSERT_NO_FATAL_FAILURE(click(button.center_x(), button.center_y()));
    ASSERT_FALSE(changed_from(with_box).empty()) << "clicking OK changed nothing";
    // The owner takes the mouse again: its menu opens and Esc closes it.
    ASSERT_NO_FATAL_FAILURE(open_menu());
    ASSERT_NO_FATAL_FAILURE(key({"Escape"}));
    ASSERT_FALSE(settled().empty());
    close_x_window();
    EXPECT_EQ(finish(), 0) << output();

    std::vector<CapturedWindow> windows = capture();
    EXPECT_EQ(find_captured(windows, kCaption, "#32770"), nullptr) << "the box closed\n" << output();
    EXPECT_EQ(find_captured(windows, "", "#32768"), nullptr) << "the menu closed\n" << output();
    ASSERT_NE(find_captured(windows, kCaption, "vexlo_class"), nullptr) << output();
    EXPECT_EQ(output().find("Version 1.0"), std::string::npos) << output();
}

INSTANTIATE_TEST_SUITE_P(Scale, X11OstridTest, ::testing::Values(1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "x" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace w16::x11e2e
