/*
 * Checks the window parts outside the client area: where nc_layout puts them, what nc_hit_test
 * reports for a point, and what nc_paint draws. An NcState describes the window, nc_layout turns
 * it into screen rectangles, and hit testing and painting both take the state and that layout
 * together, so the layout must be computed again whenever the state changes. Most tests begin with
 * the window from main_window() or a plain 200 by 150 one, whose coordinates the expected numbers
 * assume. The NcPaint fixture adds a real menu and a surface to read pixels from.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include <w16/windows.h>

#include "screen/surface.h"
#include "user/menu.h"
#include "user/metrics.h"
#include "user/nonclient.h"

namespace w16 {
namespace {

// Formats a rectangle as (left,top,right,bottom) for the failure messages.
std::string str(const Rect& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
           std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
}

constexpr uint32_t kMainStyle = WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL;

// A window of 400 by 300 at (100, 50) with each part present. The menu handle only has to be
// nonzero for the layout to reserve a bar; NcPaint replaces it with a real menu before painting.
NcState main_window() {
    NcState st;
    st.window = {100, 50, 500, 350};
    st.style = kMainStyle;
    st.active = true;
    st.caption = "Test";
    st.menu = 1;
    st.vscroll = {0, 100, 0};
    st.hscroll = {0, 10, 5};
    return st;
}

TEST(NcLayout, OverlappedWindowWithMenuAndScrollBars) {
    const NcLayout L = nc_layout(main_window());
    const int frame = metric(SM_CXFRAME), box = metric(SM_CXSIZE);
    const int cap = metric(SM_CYCAPTION), menu = metric(SM_CYMENU);
    const int vs = metric(SM_CXVSCROLL), hs = metric(SM_CYHSCROLL);
    // The client area from the metrics: the bars lie on the frame's inner line.
    const Rect client{100 + frame, 50 + frame + cap + menu, 500 - frame - (vs - 1),
                      350 - frame - (hs - 1)};
    // The client is checked twice, from the metrics and as plain numbers, so that a changed metric
    // and a changed formula can be told apart. The top is 50 + 4 + 20 + 18 = 92 and the right edge
    // 500 - 4 - 16 = 480.
    EXPECT_EQ(L.client, client) << str(L.client);
    EXPECT_EQ(L.client, (Rect{104, 92, 480, 330}));
    EXPECT_EQ(L.window, (Rect{100, 50, 500, 350}));
    // The caption rectangle leaves out the line under it: rows 54 to 72 are the bar and row 73 is
    // the line. The menu bar does the same with row 91.
    EXPECT_EQ(L.caption, (Rect{104, 54, 496, 54 + cap - 1}));
    EXPECT_EQ(L.sysmenu_box, (Rect{104, 54, 104 + box, 73}));
    // Boxes are placed from the right end inwards, each 19 wide: maximize from 477 to 496,
    // minimize from 458 to 477.
    EXPECT_EQ(L.max_box, (Rect{496 - box, 54, 496, 73}));
    EXPECT_EQ(L.min_box, (Rect{496 - 2 * box, 54, 496 - box, 73}));
    EXPECT_EQ(L.menu_bar, (Rect{104, 74, 496, 74 + menu - 1}));
    // The bars overlap the lines around them by one pixel. This one covers column 496, the frame's
    // inner line, and row 91, the line under the menu, and it shares row 330 with the horizontal
    // bar. That is why a bar 17 wide takes only 16 from the client.
    EXPECT_EQ(L.vscroll, (Rect{480, 91, 497, 331}));
    EXPECT_EQ(L.hscroll, (Rect{103, 330, 481, 347}));
    // The size box is the square where the two bars would cross.
    EXPECT_EQ(L.size_box, (Rect{480, 330, 497, 347}));
    EXPECT_EQ(L.vscroll.width(), vs);
    EXPECT_EQ(L.hscroll.height(), hs);
}

TEST(NcLayout, ClientAreaByStyle) {
    struct Case {
        const char* what;
        uint32_t style;
        HMENU menu;
        Rect client;
    };
    // The window is 200 by 150. Frames take 4 or 1 pixels a side, a caption 20 and a menu 18: the
    // overlapped window with a menu starts its client at 1 + 20 + 18 = 39. A bordered child with a
    // bar ends at 200 - 1 - 16 = 183, the same column as a frameless one at 200 - 17, because only
    // the border gives the bar a pixel to overlap.
    const Case cases[] = {
        {"captioned popup: dialog frame", WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, {4, 24, 196, 146}},
        {"captioned overlapped: thin border", WS_OVERLAPPED | WS_CAPTION, 0, {1, 21, 199, 149}},
        {"with a menu", WS_OVERLAPPED | WS_CAPTION, 7, {1, 39, 199, 149}},
        {"dialog frame alone", WS_POPUP | WS_DLGFRAME, 0, {4, 4, 196, 146}},
        {"border alone", WS_POPUP | WS_BORDER, 0, {1, 1, 199, 149}},
        {"no frame", WS_POPUP, 0, {0, 0, 200, 150}},
        {"sizing frame alone", WS_POPUP | WS_THICKFRAME, 0, {4, 4, 196, 146}},
        {"bordered child", WS_CHILD | WS_BORDER, 0, {1, 1, 199, 149}},
        {"child: no menu bar", WS_CHILD, 7, {0, 0, 200, 150}},
        {"frameless bar takes its whole width", WS_CHILD | WS_VSCROLL, 0, {0, 0, 183, 150}},
        {"bordered child with bars", WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL, 0,
         {1, 1, 183, 133}},
    };
    for (const Case& c : cases) {
        // A fresh state for each row keeps one row's style or menu from reaching the next.
        NcState st;
        st.window = {0, 0, 200, 150};
        st.style = c.style;
        st.menu = c.menu;
        EXPECT_EQ(nc_layout(st).client, c.client) << c.what << ": " << str(nc_layout(st).client);
    }
}

TEST(NcLayout, ScrollBarsOfAFramelessAndABorderedChild) {
    NcState st;
    st.window = {0, 0, 200, 150};
    st.style = WS_CHILD | WS_VSCROLL;
    // There is no frame to overlap, so the bar keeps within the window and runs its full height.
    EXPECT_EQ(nc_layout(st).vscroll, (Rect{183, 0, 200, 150}));
    st.style = WS_CHILD | WS_BORDER | WS_VSCROLL | WS_HSCROLL;
    const NcLayout L = nc_layout(st);
    // With both bars the shared line belongs to each: this one ends at 134 while the horizontal
    // bar starts at 133, and that bar ends at 184 while this one starts at 183.
    EXPECT_EQ(L.vscroll, (Rect{183, 0, 200, 134}));
    EXPECT_EQ(L.hscroll, (Rect{0, 133, 184, 150}));
    EXPECT_EQ(L.size_box, (Rect{183, 133, 200, 150}));
}

TEST(NcLayout, CaptionBoxes) {
    NcState st;
    st.window = {0, 0, 200, 150};
    st.style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    NcLayout L = nc_layout(st);
    // The right end is 200 less the border of 1, and the box is 19 wide: 199 - 19 = 180.
    EXPECT_EQ(L.min_box, (Rect{180, 1, 199, 20}));  // alone, it takes the right end
    EXPECT_TRUE(L.max_box.empty());
    EXPECT_EQ(L.sysmenu_box, (Rect{1, 1, 20, 20}));

    // For a child the box bits are WS_GROUP and WS_TABSTOP.
    st.style = WS_CHILD | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    L = nc_layout(st);
    // A child with a caption that merely asks for a tab stop or starts a group must not grow these
    // boxes; its system-menu box does not depend on those bits.
    EXPECT_TRUE(L.min_box.empty());
    EXPECT_TRUE(L.max_box.empty());
    EXPECT_FALSE(L.sysmenu_box.empty());

    st.style = WS_OVERLAPPED | WS_BORDER;  // no caption, no boxes
    L = nc_layout(st);
    EXPECT_TRUE(L.caption.empty());
    EXPECT_TRUE(L.sysmenu_box.empty());
}

TEST(NcLayout, MinimizedWindowIsAnIconWithItsLabelBelow) {
    const Point cell = icon_cell_size();
    NcState st;
    st.window = {72, 400, 72 + cell.x, 400 + cell.y};
    st.style = WS_OVERLAPPEDWINDOW | WS_MINIMIZE;
    st.caption = "Ostrid";
    // A class icon changes who paints the square, not where the parts lie, so both cases share the
    // checks below.
    for (HICON class_icon : {HICON(0), HICON(0x7000)}) {
        SCOPED_TRACE(class_icon);
        st.class_icon = class_icon;
        const NcLayout L = nc_layout(st);
        // The icon is 32 wide and centred in the cell; vertically it starts at the cell's top.
        const int x = 72 + (cell.x - 32) / 2;
        EXPECT_EQ(L.icon, (Rect{x, 400, x + 32, 432}));
        // The label lies below the icon, centred under it, inside the cell.
        EXPECT_GT(L.caption.top, L.icon.bottom);
        EXPECT_LE(L.caption.bottom, st.window.bottom);
        // Comparing sums of edges compares doubled centres, so the tolerance of 1 is half a pixel.
        EXPECT_LE(std::abs(L.caption.left + L.caption.right - (L.icon.left + L.icon.right)), 1);
        EXPECT_GT(L.caption.width(), 0);
        EXPECT_LE(L.caption.width(), cell.x);
        // Without a class icon the program paints the icon's square.
        if (class_icon) EXPECT_TRUE(L.client.empty());
        else EXPECT_EQ(L.client, L.icon);
        EXPECT_EQ(L.sysmenu_box, L.icon) << "the system menu opens from the icon";
        EXPECT_TRUE(L.min_box.empty());
        // The whole cell acts as a caption, its empty corners and the label included, although the
        // layout sets the system-menu box to the icon.
        for (Point p : {Point{x + 5, 410}, Point{72, 400}, Point{L.caption.left + 1, L.caption.top + 1},
                        Point{72 + cell.x - 1, 400 + cell.y - 1}})
            EXPECT_EQ(nc_hit_test(st, L, p), HTCAPTION) << p.x << "," << p.y;
        // The right edge is exclusive, so this is the first column outside.
        EXPECT_EQ(nc_hit_test(st, L, {72 + cell.x, 410}), HTNOWHERE);
    }
    // A caption wider than the cell is cut to it.
    st.caption = std::string(200, 'W');
    EXPECT_EQ(nc_layout(st).caption.width(), cell.x);
}

TEST(NcLayout, TooSmallWindowKeepsEveryPartInside) {
    // Even 45 is too small: frame, caption and menu need 8 + 20 + 18 = 46 rows before any client
    // or scroll bar. The smaller sizes run out of room earlier, down to an empty window.
    for (int size : {0, 1, 5, 12, 30, 45}) {
        NcState st = main_window();
        st.window = {50, 50, 50 + size, 50 + size};
        const NcLayout L = nc_layout(st);
        EXPECT_GE(L.client.width(), 0) << size;
        EXPECT_GE(L.client.height(), 0) << size;
        for (const Rect& r : {L.caption, L.sysmenu_box, L.min_box, L.max_box, L.menu_bar,
                              L.vscroll, L.hscroll, L.size_box}) {
            // A part that found no room is empty, and its position then carries no meaning, so
            // only parts with an area are checked.
            if (!r.empty()) {
                EXPECT_EQ(r.intersect(st.window), r) << size << " " << str(r);
            }
        }
        if (!L.client.empty()) {
            EXPECT_EQ(L.client.intersect(st.window), L.client) << size;
        }
    }
}

TEST(NcLayout, WindowRectForClientInvertsTheLayout) {
    // For the main style with a menu the window becomes (36, -12, 360, 250): 4 more on the left,
    // 42 on top, and 20 at the right and bottom for frame and bar. A negative edge is a valid
    // result.
    const Rect client{40, 30, 340, 230};
    for (uint32_t style : {uint32_t(kMainStyle), uint32_t(WS_POPUP | WS_CAPTION | WS_SYSMENU),
                           uint32_t(WS_CHILD | WS_BORDER | WS_VSCROLL), uint32_t(WS_POPUP)}) {
        // The child style also runs with a menu, which both functions must ignore alike or the
        // round trip fails.
        for (bool menu : {false, true}) {
            NcState st;
            st.style = style;
            st.menu = menu ? 3 : 0;
            st.window = window_rect_for_client(client, style, menu);
            EXPECT_EQ(nc_layout(st).client, client) << std::hex << style << " menu " << menu;
        }
    }
}

TEST(NcHitTest, EveryPartOfTheMainWindow) {
    const NcState st = main_window();
    // Points are in screen coordinates, like the layout. Most rows come in pairs on both sides of
    // a boundary: 123 is the last column of the top-left corner zone and 124 the first of the
    // plain top edge.
    const NcLayout L = nc_layout(st);
    struct Case {
        Point p;
        int ht;
    };
    // The corner zones reach SM_CYCAPTION + SM_CYFRAME = 24 pixels along each edge.
    const Case cases[] = {
        {{99, 50}, HTNOWHERE},     {{500, 350}, HTNOWHERE},   {{300, 49}, HTNOWHERE},
        {{100, 50}, HTTOPLEFT},    {{123, 50}, HTTOPLEFT},    {{124, 50}, HTTOP},
        {{300, 53}, HTTOP},        {{475, 50}, HTTOP},        {{476, 50}, HTTOPRIGHT},
        {{499, 50}, HTTOPRIGHT},   {{100, 73}, HTTOPLEFT},    {{100, 74}, HTLEFT},
        {{103, 200}, HTLEFT},      {{496, 200}, HTRIGHT},     {{499, 73}, HTTOPRIGHT},
        {{499, 200}, HTRIGHT},     {{100, 325}, HTLEFT},      {{100, 326}, HTBOTTOMLEFT},
        {{100, 349}, HTBOTTOMLEFT}, {{300, 349}, HTBOTTOM},   {{300, 346}, HTBOTTOM},
        {{499, 349}, HTBOTTOMRIGHT}, {{496, 346}, HTBOTTOMRIGHT}, {{499, 326}, HTBOTTOMRIGHT},
        {{110, 60}, HTSYSMENU},    {{460, 60}, HTMINBUTTON},  {{490, 60}, HTMAXBUTTON},
        {{476, 60}, HTMINBUTTON},  {{477, 60}, HTMAXBUTTON},  {{300, 60}, HTCAPTION},
        {{300, 73}, HTCAPTION},    {{123, 60}, HTCAPTION},    {{300, 80}, HTMENU},
        {{300, 91}, HTMENU},       {{300, 200}, HTCLIENT},    {{104, 92}, HTCLIENT},
        {{479, 329}, HTCLIENT},    {{480, 200}, HTVSCROLL},   {{490, 200}, HTVSCROLL},
        {{300, 330}, HTHSCROLL},   {{300, 340}, HTHSCROLL},   {{485, 335}, HTGROWBOX},
        {{495, 345}, HTGROWBOX},
    };
    // Where parts overlap, the frame wins over a scroll bar: (496, 200) lies in the vertical bar's
    // last column and yet gives HTRIGHT, and (300, 346) gives HTBOTTOM. The lines under the
    // caption and the menu, rows 73 and 91, count with the bar above them.
    for (const Case& c : cases)
        EXPECT_EQ(nc_hit_test(st, L, c.p), c.ht) << c.p.x << "," << c.p.y;
}

TEST(NcHitTest, FramesThatDoNotSize) {
    NcState st;
    st.window = {0, 0, 200, 150};
    st.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VSCROLL | WS_HSCROLL;
    const NcLayout L = nc_layout(st);
    // A dialog frame has no sizing zones, so its corners and edges all give HTBORDER.
    EXPECT_EQ(nc_hit_test(st, L, {0, 0}), HTBORDER);
    EXPECT_EQ(nc_hit_test(st, L, {2, 100}), HTBORDER);
    EXPECT_EQ(nc_hit_test(st, L, {199, 149}), HTBORDER);
    // The bars meet in a square from (180, 130) to (197, 147), which holds this point; without
    // WS_THICKFRAME it does not report HTGROWBOX.
    EXPECT_EQ(nc_hit_test(st, L, {190, 140}), HTNOWHERE);  // a size box that cannot size
    EXPECT_EQ(nc_hit_test(st, L, {10, 10}), HTSYSMENU);
}

// Paints the main window with a two-item menu bar onto a surface with known colours. Tests change
// st first and then call paint(), which works out the layout from the state at that moment.
class NcPaint : public ::testing::Test {
protected:
    // Two marker colours outside the scheme, one for the screen around the window and one for its
    // client area, show where nc_paint has drawn.
    static constexpr Pixel kScreen = make_pixel(1, 2, 3);
    static constexpr Pixel kClient = make_pixel(4, 5, 6);
    Surface screen{640, 480};
    const Region all{Rect{0, 0, 640, 480}};
    MenuTable menus;
    NcState st = main_window();

    void SetUp() override {
        const HMENU bar = menus.create(false, 0);
        const HMENU file = menus.create(true, 0);
        menus.append(file, MF_STRING, 10, "&Open");
        menus.append(bar, MF_POPUP, file, "&File");
        menus.append(bar, MF_STRING, 20, "&Help");
        st.menu = bar;
        // The items are fetched after the last append, so they describe the complete bar.
        st.menu_items = menus.get(bar);
        screen.fill_rect(all, screen.bounds(), kScreen);
    }

    // Fills the client area through the full region, not through clip, so that only the non-client
    // painting is clipped. The fill comes first, so anything nc_paint draws into the client shows
    // up as a changed pixel.
    NcLayout paint(const Region& clip) {
        const NcLayout L = nc_layout(st);
        screen.fill_rect(all, L.client, kClient);
        nc_paint(screen, clip, st, L);
        return L;
    }

    // The caption bar between the boxes.
    static Rect text_area(const NcLayout& L) {
        // Needs a window with a system-menu and a minimize box, as these give the two side edges;
        // for the main window the area runs from column 123 to 458.
        return {L.sysmenu_box.right, L.caption.top, L.min_box.left, L.caption.bottom};
    }

    int count(const Rect& r, Pixel p) const {
        int n = 0;
        // Right and bottom are exclusive, as in the layout, and an empty rectangle counts 0.
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += screen.get(x, y) == p;
        return n;
    }
};

TEST_F(NcPaint, ActiveWindowPixels) {
    // Across the left frame, column 100 is the outline, 101 and 102 the band and 103 the inner
    // line. The corner notch at column 124 sits where the hit test changes from HTTOPLEFT to
    // HTTOP.
    const NcLayout L = paint(all);
    const Pixel black = sys_pixel(COLOR_WINDOWFRAME), face = sys_pixel(COLOR_BTNFACE);
    EXPECT_EQ(screen.get(100, 50), black);                              // frame outline
    EXPECT_EQ(screen.get(101, 200), sys_pixel(COLOR_ACTIVEBORDER));     // sizing band
    EXPECT_EQ(screen.get(103, 200), black);                             // inner line
    EXPECT_EQ(screen.get(124, 51), black);                              // corner notch
    EXPECT_EQ(screen.get(130, 60), sys_pixel(COLOR_ACTIVECAPTION));     // caption bar
    EXPECT_EQ(screen.get(300, 73), black);                              // line under it
    EXPECT_EQ(screen.get(106, 56), face);                               // system-menu box
    EXPECT_EQ(screen.get(122, 60), black);                              // ... its edge
    EXPECT_EQ(screen.get(462, 70), face);                               // minimize box
    EXPECT_EQ(screen.get(480, 70), face);                               // maximize box
    EXPECT_EQ(screen.get(490, 80), sys_pixel(COLOR_MENU));              // menu bar
    EXPECT_EQ(screen.get(300, 91), black);                              // line under it
    EXPECT_EQ(screen.get(485, 104), face);                              // up arrow
    EXPECT_EQ(screen.get(488, 338), face);                              // size box
    EXPECT_GT(count(text_area(L), sys_pixel(COLOR_CAPTIONTEXT)), 10);   // the caption text
    // The labels of the bar are drawn in the menu text colour.
    const std::vector<Rect> items = menu_bar_item_rects(*st.menu_items, L.menu_bar);
    // Text is checked by a lower bound on coloured pixels, which does not tie the test to the
    // exact glyph shapes.
    EXPECT_GT(count(items[0], sys_pixel(COLOR_MENUTEXT)), 10);
    EXPECT_GT(count(items[1], sys_pixel(COLOR_MENUTEXT)), 10);
    // The client area and the rest of the screen are left alone.
    EXPECT_EQ(count(L.client, kClient), L.client.width() * L.client.height());
    EXPECT_EQ(screen.get(99, 50), kScreen);
    EXPECT_EQ(screen.get(500, 349), kScreen);
    // Nothing of the non-client area goes into the text capture.
    EXPECT_TRUE(screen.text_cells(L.window).empty());
}

TEST_F(NcPaint, InactiveCaption) {
    st.active = false;
    const NcLayout L = paint(all);
    EXPECT_EQ(screen.get(130, 60), sys_pixel(COLOR_INACTIVECAPTION));
    EXPECT_EQ(screen.get(101, 200), sys_pixel(COLOR_INACTIVEBORDER));
    // The inactive bar is white and so is COLOR_CAPTIONTEXT, so the caption has to switch to the
    // window text colour to stay visible.
    EXPECT_GT(count(text_area(L), sys_pixel(COLOR_WINDOWTEXT)), 10);
}

TEST_F(NcPaint, LongCaptionIsCutBeforeTheBoxes) {
    st.caption = std::string(200, 'W');
    const NcLayout L = paint(all);
    const Pixel text = sys_pixel(COLOR_CAPTIONTEXT);
    // Caption text colour is white, which the raised boxes also use on their top-left
    // edge: look inside the faces, away from the edges.
    for (const Rect& box : {L.sysmenu_box, L.min_box, L.max_box})
        EXPECT_EQ(count({box.left + 3, box.top + 2, box.right - 3, box.top + 5}, text), 0)
            << str(box);
    // The cut must still leave most of the bar in use, not drop the text altogether.
    EXPECT_GT(count(text_area(L), text), 100);
}

TEST_F(NcPaint, PressedBoxAndHighlightedMenuItem) {
    // The pressed part is named by its hit-test code, the highlighted menu item by its zero-based
    // position, so 1 is "Help".
    st.pressed_part = HTMINBUTTON;
    st.menu_highlight = 1;
    const NcLayout L = paint(all);
    // A pressed box has the shadow colour on its top edge, a raised one white; the maximize box
    // shows that only the named box sinks.
    EXPECT_EQ(screen.get(L.min_box.left + 1, L.min_box.top), sys_pixel(COLOR_BTNSHADOW));
    EXPECT_EQ(screen.get(L.max_box.left + 1, L.max_box.top), make_pixel(255, 255, 255));
    const std::vector<Rect> items = menu_bar_item_rects(*st.menu_items, L.menu_bar);
    EXPECT_EQ(screen.get(items[1].left + 1, items[1].top + 1), sys_pixel(COLOR_HIGHLIGHT));
    EXPECT_EQ(screen.get(items[0].left + 1, items[0].top + 1), sys_pixel(COLOR_MENU));
}

TEST_F(NcPaint, PressedScrollArrow) {
    st.pressed_part = HTVSCROLL;
    // The hit-test code selects the bar and this code the part in it, so the other arrow of the
    // same bar stays raised.
    st.pressed_scroll_part = SB_LINEDOWN;
    const NcLayout L = paint(all);
    // The last argument asks for the vertical bar.
    const ScrollGeometry g = nc_scroll_geometry(st, L, true);
    EXPECT_EQ(screen.get(g.arrow_last.left + 1, g.arrow_last.top + 1), sys_pixel(COLOR_BTNSHADOW));
    EXPECT_EQ(screen.get(g.arrow_first.left + 1, g.arrow_first.top + 1), make_pixel(255, 255, 255));
}

TEST_F(NcPaint, DialogFrameTakesTheCaptionColour) {
    st.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    st.menu = 0;
    paint(all);
    // A sizing frame has COLOR_ACTIVEBORDER at this same pixel; a dialog frame blends with the
    // caption but keeps the dark inner line.
    EXPECT_EQ(screen.get(101, 200), sys_pixel(COLOR_ACTIVECAPTION));
    EXPECT_EQ(screen.get(103, 200), sys_pixel(COLOR_WINDOWFRAME));
}

TEST_F(NcPaint, ClipIsHonoured) {
    paint(Region(Rect{0, 0, 300, 480}));
    EXPECT_EQ(screen.get(100, 50), sys_pixel(COLOR_WINDOWFRAME));
    // Both points lie right of the clip's edge at 300 and outside the client, which paint() fills
    // regardless of the clip, so they keep the screen marker.
    EXPECT_EQ(screen.get(499, 50), kScreen);
    EXPECT_EQ(screen.get(485, 104), kScreen);
}

}  // namespace
}  // namespace w16
