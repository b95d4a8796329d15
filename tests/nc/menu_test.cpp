/*
 * Checks menus beneath the Windows calls: the table that hands out handles and keeps the items,
 * the parsing of labels, and the layout, hit-testing and painting of bars and popups. The table
 * tests build small trees and then look at them by handle after an append or a destroy. The label
 * and drawing tests need no table: menu_of builds a Menu from plain texts, and flags are then set
 * by hand. Popup tests compute a layout first and pass that same layout to the hit-test or the
 * painter, whose work is judged by counting pixels of one colour.
 */
#include <gtest/gtest.h>

#include <set>

#include <w16/windows.h>

#include "gdi/font.h"
#include "screen/surface.h"
#include "user/menu.h"
#include "user/metrics.h"

namespace w16 {
namespace {

TEST(MenuTable, CreateAndAppend) {
    MenuTable t;
    // The first argument separates popup from bar and the second names the owning task; both are
    // read back below.
    const HMENU bar = t.create(false, 3);
    const HMENU file = t.create(true, 3);
    ASSERT_NE(bar, 0);
    ASSERT_NE(file, 0);
    EXPECT_NE(bar, file);
    EXPECT_TRUE(t.append(file, MF_STRING, 100, "&Refresh"));
    EXPECT_TRUE(t.append(file, MF_SEPARATOR, 0, nullptr));
    // Graying alone makes an item inactive too, while the plain string item 0 stays active.
    EXPECT_TRUE(t.append(file, MF_STRING | MF_GRAYED | MF_CHECKED, 101, "&About..."));
    EXPECT_TRUE(t.append(bar, MF_POPUP, file, "&Ostrid"));

    const Menu* b = t.get(bar);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->popup);
    EXPECT_EQ(b->owner, 3);
    ASSERT_EQ(b->items.size(), 1u);
    EXPECT_TRUE(b->items[0].is_popup());
    EXPECT_EQ(b->items[0].popup, file);
    // The text is stored as given, with its '&'.
    EXPECT_EQ(b->items[0].text, "&Ostrid");

    const Menu* f = t.get(file);
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->popup);
    ASSERT_EQ(f->items.size(), 3u);
    EXPECT_EQ(f->items[0].id, 100);
    EXPECT_TRUE(f->items[1].separator());
    EXPECT_TRUE(f->items[2].grayed());
    EXPECT_TRUE(f->items[2].inactive());
    EXPECT_TRUE(f->items[2].checked());
    EXPECT_FALSE(f->items[0].inactive());
}

// The bar holds pop and pop holds inner, so the item counts must stay at 1, 1 and 0 whichever
// append is refused.
TEST(MenuTable, BadAppendsFailAndChangeNothing) {
    MenuTable t;
    const HMENU bar = t.create(false, 1);
    const HMENU pop = t.create(true, 1);
    const HMENU inner = t.create(true, 1);
    ASSERT_TRUE(t.append(pop, MF_POPUP, inner, "&Inner"));
    ASSERT_TRUE(t.append(bar, MF_POPUP, pop, "&Outer"));
    struct Case {
        const char* what;
        HMENU menu;
        UINT flags;
        UINT id;
        const char* text;
    };
    const Case cases[] = {
        {"no such menu", 0x1234, MF_STRING, 1, "x"},
        {"handle 0", 0, MF_STRING, 1, "x"},
        {"string without text", bar, MF_STRING, 1, nullptr},
        {"bitmap", bar, MF_BITMAP, 1, "x"},
        {"owner-drawn", bar, MF_OWNERDRAW, 1, "x"},
        {"popup that does not exist", bar, MF_POPUP, 0x7000, "x"},
        {"menu into itself", bar, MF_POPUP, bar, "x"},
        {"cycle through a child", inner, MF_POPUP, bar, "x"},
        {"cycle one level down", pop, MF_POPUP, bar, "x"},
        {"separator and popup", bar, MF_SEPARATOR | MF_POPUP, inner, nullptr},
    };
    for (const Case& c : cases) {
        // Hanging the bar in inner would close the ring bar, pop, inner, bar, and a walk down the
        // nested popups would have no end. The table therefore has to look through all levels, not
        // just at the menu itself.
        EXPECT_FALSE(t.append(c.menu, c.flags, c.id, c.text)) << c.what;
        EXPECT_EQ(t.get(bar)->items.size(), 1u) << c.what;
        EXPECT_EQ(t.get(pop)->items.size(), 1u) << c.what;
        EXPECT_EQ(t.get(inner)->items.size(), 0u) << c.what;
    }
    // The same popup may hang in two places; that is no cycle.
    EXPECT_TRUE(t.append(bar, MF_POPUP, inner, "&Again"));
}

// One destroy of the bar takes the chain of pop and inner along. The menu named other hangs
// nowhere, so it stays and is the 1 that size reports.
TEST(MenuTable, DestroyTakesNestedPopups) {
    MenuTable t;
    const HMENU bar = t.create(false, 1);
    const HMENU pop = t.create(true, 1);
    const HMENU inner = t.create(true, 1);
    const HMENU other = t.create(true, 1);
    t.append(pop, MF_POPUP, inner, "&Inner");
    t.append(bar, MF_POPUP, pop, "&File");
    EXPECT_TRUE(t.destroy(bar));
    EXPECT_EQ(t.get(bar), nullptr);
    EXPECT_EQ(t.get(pop), nullptr);
    EXPECT_EQ(t.get(inner), nullptr);
    EXPECT_NE(t.get(other), nullptr);
    EXPECT_EQ(t.size(), 1u);
    // A stale handle and handle 0 both just fail.
    EXPECT_FALSE(t.destroy(bar));
    EXPECT_FALSE(t.destroy(0));
}

// Destroying a bar takes a popup along even if another bar still lists it. Since pop is listed
// twice in the first bar, the walk meets its handle again after it is gone and must pass over it.
TEST(MenuTable, SharedPopupDestroyedOnce) {
    MenuTable t;
    const HMENU a = t.create(false, 1);
    const HMENU b = t.create(false, 1);
    const HMENU pop = t.create(true, 1);
    t.append(a, MF_POPUP, pop, "&A");
    t.append(b, MF_POPUP, pop, "&B");
    t.append(a, MF_POPUP, pop, "A &again");  // twice in one menu as well
    EXPECT_TRUE(t.destroy(a));
    EXPECT_EQ(t.get(pop), nullptr);
    // The second bar itself survives, though its item now holds a handle that finds no menu.
    ASSERT_NE(t.get(b), nullptr);
    EXPECT_TRUE(t.destroy(b));  // its popup is already gone
    EXPECT_EQ(t.size(), 0u);
}

TEST(MenuTable, HandlesAreNotReusedAtOnce) {
    MenuTable t;
    const HMENU first = t.create(false, 1);
    EXPECT_GE(first, MenuTable::kFirstHandle);
    EXPECT_LE(first, MenuTable::kLastHandle);
    t.destroy(first);
    // A fresh number keeps a stale handle from naming the new menu straight away.
    EXPECT_NE(t.create(false, 1), first);
}

TEST(MenuTable, RunsOutOfHandlesCleanly) {
    MenuTable t;
    std::set<HMENU> seen;
    // Both ends of the range are usable, hence the + 1.
    const int count = MenuTable::kLastHandle - MenuTable::kFirstHandle + 1;
    HMENU some = 0;
    for (int i = 0; i < count; ++i) {
        const HMENU h = t.create(true, 1);
        ASSERT_NE(h, 0) << i;
        seen.insert(h);
        // Remembers a handle from the middle, so that the reuse below is not at either end of the
        // range.
        if (i == 100) some = h;
    }
    EXPECT_EQ(seen.size(), size_t(count));
    // With the range used up, create returns 0 and does not hand out a live handle again.
    EXPECT_EQ(t.create(true, 1), 0);
    t.destroy(some);
    // Only the freed handle is left, so the search for a free one must come round to it.
    EXPECT_EQ(t.create(true, 1), some);
}

TEST(MenuTable, FreeAllOfATask) {
    MenuTable t;
    const HMENU a1 = t.create(false, 5), a2 = t.create(true, 5);
    const HMENU b1 = t.create(false, 6);
    t.append(a1, MF_POPUP, a2, "&X");
    // The popup hangs in a bar of the same task, so it may already be gone with its parent when
    // its own turn comes. Menus of task 6 are not touched.
    t.free_all_of(5);
    EXPECT_EQ(t.get(a1), nullptr);
    EXPECT_EQ(t.get(a2), nullptr);
    EXPECT_NE(t.get(b1), nullptr);
}

TEST(MenuLabels, Parse) {
    struct Case {
        const char* text;
        const char* shown;
        // An index into the shown text, not the raw one, or -1 for none.
        int mnemonic;
        const char* accelerator;
    };
    // In "Save &As...\tCtrl+S" the '&' is dropped, which leaves A at index 5, and the tab splits
    // off the accelerator. In "&&&Go" the first two make one visible '&' and the third marks G,
    // now at index 1. A lone '&' at the end is dropped and marks nothing.
    const Case cases[] = {
        {"&File", "File", 0, ""},
        {"E&xit", "Exit", 1, ""},
        {"Save &As...\tCtrl+S", "Save As...", 5, "Ctrl+S"},
        {"Fish && Chips", "Fish & Chips", -1, ""},
        {"&&&Go", "&Go", 1, ""},
        {"End&", "End", -1, ""},
        {"&A&B", "AB", 0, ""},  // the first one counts
        {"", "", -1, ""},
        {"\tF1", "", -1, "F1"},
    };
    for (const Case& c : cases) {
        const MenuLabel l = parse_menu_label(c.text);
        EXPECT_EQ(l.text, c.shown) << c.text;
        EXPECT_EQ(l.mnemonic, c.mnemonic) << c.text;
        EXPECT_EQ(l.accelerator, c.accelerator) << c.text;
    }
}

// Builds a Menu directly, without handles or the checks of append; a null text makes a separator.
Menu menu_of(std::initializer_list<const char*> texts) {
    Menu m;
    for (const char* t : texts) {
        MenuItem item;
        if (t) {
            item.text = t;
        } else {
            item.flags = MF_SEPARATOR;
        }
        m.items.push_back(item);
    }
    return m;
}

TEST(MenuLabels, FindMnemonic) {
    Menu m = menu_of({"&File", "&Edit", nullptr, "&Help", "Fish && Chips", "e&Xtra",
                      "\xC4&\xC4rger"});
    // The separator counts as index 2, which makes Help item 3.
    m.items[3].flags |= MF_GRAYED;
    struct Case {
        char letter;
        int index;
    };
    // The two Latin 1 codes C4 and E4 are the upper and lower case of one letter, so E4 finds item
    // 6. A zero letter must not match items that have no mnemonic.
    const Case cases[] = {
        {'f', 0}, {'F', 0}, {'e', 1}, {'h', 3},  // grayed items are found
        {'x', 5}, {'X', 5}, {'c', -1},           // "&&" marks nothing
        {'z', -1}, {'\xE4', 6}, {'\0', -1},      // Latin 1 case folding
    };
    for (const Case& c : cases) EXPECT_EQ(find_mnemonic(m, c.letter), c.index) << c.letter;
}

TEST(MenuLabels, BarLabelsForTheTextCapture) {
    EXPECT_EQ(menu_bar_labels(menu_of({"&Ostrid"})), "Ostrid");
    // The separator adds no gap of its own, and the accelerator is left out.
    EXPECT_EQ(menu_bar_labels(menu_of({"&File", "&Edit", nullptr, "&Help\tF1"})),
              "File  Edit  Help");
    EXPECT_EQ(menu_bar_labels(Menu{}), "");
}

// Both menus mix plain items with a separator, so the tests can tell an item's index from its
// place among the visible labels. The font is the one menus are drawn in, and expected sizes are
// derived from its metrics.
class MenuDrawing : public ::testing::Test {
protected:
    const Font& f = menu_font();
    const Rect bar_rect{10, 20, 400, 37};
    Menu bar = menu_of({"&File", nullptr, "&Options", "E&xit"});
    Menu popup = menu_of({"&Open\tCtrl+O", nullptr, "E&xit", "&Print"});
    Surface screen{640, 480};
    const Region all{Rect{0, 0, 640, 480}};

    void SetUp() override {
        popup.items[3].flags |= MF_GRAYED | MF_CHECKED;
        // A marker colour: a pixel outside the menu that still has it shows that painting did not
        // spill over.
        screen.fill_rect(all, screen.bounds(), make_pixel(1, 2, 3));
    }
    // Right and bottom edges are left out, as in the layouts' rectangles.
    int count(const Rect& r, Pixel p) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) n += screen.get(x, y) == p;
        return n;
    }
    int item_height() const { return f.height + 4; }
    // Forced to be odd so that the line has one middle row: a font height of 16 would give 8 | 1 =
    // 9, with four rows on either side.
    int separator_height() const { return (f.height / 2) | 1; }
};

TEST_F(MenuDrawing, BarItemRectangles) {
    const std::vector<Rect> r = menu_bar_item_rects(bar, bar_rect);
    ASSERT_EQ(r.size(), 4u);
    // Each label's own width and an average character each side. The System font's
    // advances: i and l 5, r 6, x 8, the other letters here 7.
    const int pad = 2 * f.width;
    const int file = 7 + 5 + 5 + 7 + pad, options = 7 + 7 + 7 + 5 + 7 + 7 + 7 + pad,
              exit = 7 + 8 + 5 + 7 + pad;
    EXPECT_EQ(r[0], (Rect{10, 20, 10 + file, 37}));
    // The separator keeps an empty rectangle so that rectangle and item indices agree. It takes no
    // width, so Options starts where File ends.
    EXPECT_TRUE(r[1].empty());
    EXPECT_EQ(r[2], (Rect{10 + file, 20, 10 + file + options, 37}));
    const int end = 10 + file + options + exit;
    EXPECT_EQ(r[3], (Rect{10 + file + options, 20, end, 37}));
    struct Case {
        Point p;
        int index;
    };
    // Edges on the right and bottom are exclusive: x = end and y = 37 miss, while end - 1 and 36
    // hit. The first column past File already belongs to item 2, since the separator has no area.
    const Case cases[] = {
        {{10, 20}, 0}, {{10 + file - 1, 36}, 0}, {{10 + file, 25}, 2}, {{end - 1, 25}, 3},
        {{end, 25}, -1}, {{9, 25}, -1}, {{20, 37}, -1}, {{20, 19}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(menu_bar_item_at(bar, bar_rect, c.p), c.index) << c.p.x << "," << c.p.y;
}

TEST_F(MenuDrawing, BarPaintHighlightsOneItem) {
    paint_menu_bar(screen, all, bar, bar_rect, 2);
    const std::vector<Rect> r = menu_bar_item_rects(bar, bar_rect);
    // One pixel in from the corner lies in the padding before the label, so it shows the
    // background and not a letter.
    EXPECT_EQ(screen.get(r[0].left + 1, r[0].top + 1), sys_pixel(COLOR_MENU));
    EXPECT_EQ(screen.get(r[2].left + 1, r[2].top + 1), sys_pixel(COLOR_HIGHLIGHT));
    // A loose bound: it proves that text was drawn in this colour without fixing the shapes of the
    // letters.
    EXPECT_GT(count(r[2], sys_pixel(COLOR_HIGHLIGHTTEXT)), 10);
    EXPECT_GT(count(r[0], sys_pixel(COLOR_MENUTEXT)), 10);
    // The mnemonic's underline: a full cell-wide run under the first letter of "File".
    const int ux = r[0].left + f.width;
    // The label is centred in the bar's height, and the underline's row is counted from the font's
    // ascent, so it follows a change of font.
    const int uy = bar_rect.top + (bar_rect.height() - f.height) / 2 + f.ascent + 1;
    EXPECT_EQ(count({ux, uy, ux + f.width, uy + 1}, sys_pixel(COLOR_MENUTEXT)), f.width);
    EXPECT_EQ(screen.get(bar_rect.right, 25), make_pixel(1, 2, 3));
    // Labels are drawn as pixels only and leave no text cells behind.
    EXPECT_TRUE(screen.text_cells(bar_rect).empty());
}

TEST_F(MenuDrawing, PopupLayoutUnderABarItem) {
    const Rect item{10, 20, 58, 37};
    const PopupLayout L = popup_layout_under(popup, item, 640, 480);
    // Check column and margin (two average characters each), the widest label ("Print",
    // 32 pixels), a gap of two average characters, the accelerator ("Ctrl+O", 39).
    const int width = 2 + 2 * (2 * f.width) + 32 + 2 * f.width + 39;
    const int height = 2 + 3 * item_height() + separator_height();
    EXPECT_EQ(L.rect, (Rect{10, 37, 10 + width, 37 + height}));
    ASSERT_EQ(L.items.size(), 4u);
    // Rows must follow each other without a gap, from just inside the top border to just inside
    // the bottom one, or some points would hit no item.
    int top = L.rect.top + 1;
    for (size_t i = 0; i < L.items.size(); ++i) {
        EXPECT_EQ(L.items[i].top, top) << i;
        EXPECT_EQ(L.items[i].left, L.rect.left + 1);
        EXPECT_EQ(L.items[i].right, L.rect.right - 1);
        top = L.items[i].bottom;
    }
    EXPECT_EQ(L.items[1].height(), separator_height());
    EXPECT_EQ(top, L.rect.bottom - 1);
}

TEST_F(MenuDrawing, PopupStaysOnScreen) {
    // Starting at x = 600 it would run off the screen, so it is shifted left until it ends at 640.
    const PopupLayout right = popup_layout_under(popup, {600, 20, 640, 37}, 640, 480);
    EXPECT_EQ(right.rect.right, 640);
    // There is no room between 477 and 480, so its bottom goes to the item's top at 460 and the
    // item stays uncovered.
    const PopupLayout low = popup_layout_under(popup, {10, 460, 58, 477}, 640, 480);
    EXPECT_EQ(low.rect.bottom, 460);  // opens above the item
    // Negative positions are brought back to 0; the first item then starts at 1, below the border.
    const PopupLayout corner = popup_layout(popup, {-30, -30}, 640, 480);
    EXPECT_EQ(corner.rect.left, 0);
    EXPECT_EQ(corner.rect.top, 0);
    EXPECT_EQ(corner.items[0].top, 1);
}

TEST_F(MenuDrawing, PopupItemAt) {
    const PopupLayout L = popup_layout(popup, {100, 100}, 640, 480);
    auto centre = [](const Rect& r) {
        return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    EXPECT_EQ(popup_item_at(popup, L, centre(L.items[0])), 0);
    EXPECT_EQ(popup_item_at(popup, L, centre(L.items[1])), -1);  // separator
    EXPECT_EQ(popup_item_at(popup, L, centre(L.items[3])), 3);    // grayed, still there
    EXPECT_EQ(popup_item_at(popup, L, {L.rect.left, L.rect.top}), -1);  // border
    // The right edge is exclusive, so this point is already outside.
    EXPECT_EQ(popup_item_at(popup, L, {L.rect.right, L.rect.top + 5}), -1);
}

TEST_F(MenuDrawing, PopupPaint) {
    const PopupLayout L = popup_layout(popup, {100, 100}, 640, 480);
    // The last argument is the index of the highlighted item.
    paint_popup(screen, all, popup, L, 0);
    const Pixel black = sys_pixel(COLOR_WINDOWFRAME);
    EXPECT_EQ(screen.get(L.rect.left, L.rect.top), black);
    EXPECT_EQ(screen.get(L.rect.right - 1, L.rect.bottom - 1), black);
    EXPECT_EQ(screen.get(L.items[0].left, L.items[0].top), sys_pixel(COLOR_HIGHLIGHT));
    EXPECT_GT(count(L.items[0], sys_pixel(COLOR_HIGHLIGHTTEXT)), 20);  // label and accelerator
    const Rect& sep = L.items[1];
    // The height is odd, so integer division gives the exact middle row; the line must fill it
    // from side to side.
    const int mid = sep.top + sep.height() / 2;
    EXPECT_EQ(count({sep.left, mid, sep.right, mid + 1}, black), sep.width());
    EXPECT_GT(count(L.items[2], sys_pixel(COLOR_MENUTEXT)), 10);
    // None at all: label, accelerator and check mark of a grayed item must each use the gray
    // colour.
    EXPECT_EQ(count(L.items[3], sys_pixel(COLOR_MENUTEXT)), 0);  // grayed
    EXPECT_GT(count(L.items[3], sys_pixel(COLOR_GRAYTEXT)), 10);
    // The check mark sits in the column left of the label.
    const Rect check{L.items[3].left, L.items[3].top, L.items[3].left + 2 * f.width,
                     L.items[3].bottom};
    EXPECT_GT(count(check, sys_pixel(COLOR_GRAYTEXT)), 7);
    // The same column of an unchecked item has to be free of text colour, which shows that the
    // pixels above come from the mark.
    EXPECT_EQ(count(Rect{L.items[2].left, L.items[2].top, L.items[2].left + 2 * f.width,
                         L.items[2].bottom},
                    sys_pixel(COLOR_MENUTEXT)),
              0);
    EXPECT_EQ(screen.get(L.rect.right, L.rect.top), make_pixel(1, 2, 3));
    EXPECT_TRUE(screen.text_cells(L.rect).empty());
}

TEST_F(MenuDrawing, NestedPopupItemShowsAnArrow) {
    Menu m = menu_of({"&More"});
    // The flag alone has to bring the arrow; no popup handle is assigned here.
    m.items[0].flags = MF_POPUP;
    const PopupLayout L = popup_layout(m, {0, 0}, 640, 480);
    // With -1 nothing is highlighted, so the arrow is drawn in the normal text colour counted
    // below.
    paint_popup(screen, all, m, L, -1);
    // The last two average characters of the row, to the right of the label.
    const Rect arrow{L.items[0].right - 2 * f.width, L.items[0].top, L.items[0].right,
                     L.items[0].bottom};
    EXPECT_GE(count(arrow, sys_pixel(COLOR_MENUTEXT)), 16);  // a triangle of 1+3+5+7
}

}  // namespace
}  // namespace w16
