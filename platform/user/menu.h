// Menus: the table of menu handles with their items, and the layout and drawing of menu
// bars and popups. The modal tracking loop lives with the window manager; what it needs
// from here is where each item is, which item a point or a mnemonic picks, and the
// pictures of a bar and of a popup with one item highlighted.
//
// Popups are drawn straight into the screen surface. Nothing is saved from under them:
// when a popup closes, the caller invalidates its rectangle, so that the windows below
// repaint their pixels and their text cells alike (saved pixels could not bring the
// text capture back).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <w16/windows.h>

#include "screen/geometry.h"
#include "screen/region.h"

namespace w16 {

class Surface;
struct Font;

struct MenuItem {
    UINT flags = 0;  // MF_ bits as appended
    UINT id = 0;     // command id; 0 for a popup item
    HMENU popup = 0;
    std::string text;

    bool separator() const { return flags & MF_SEPARATOR; }
    bool is_popup() const { return flags & MF_POPUP; }
    bool grayed() const { return flags & MF_GRAYED; }
    // Grayed or disabled: choosing it does nothing.
    bool inactive() const { return flags & (MF_GRAYED | MF_DISABLED); }
    bool checked() const { return flags & MF_CHECKED; }
};

struct Menu {
    bool popup = false;  // made by CreatePopupMenu
    HTASK owner = 0;
    std::vector<MenuItem> items;
};

class MenuTable {
public:
    // Handles are taken from kFirstHandle..kLastHandle, going round, so that a handle
    // just destroyed is not at once handed out again. 0 when all are in use.
    static constexpr HMENU kFirstHandle = 0x4001;
    static constexpr HMENU kLastHandle = 0x7FFF;

    HMENU create(bool popup, HTASK owner);
    // AppendMenu: MF_STRING (text needed), MF_SEPARATOR, or MF_POPUP with id_or_popup a
    // menu that does not already hold `menu` (no cycles). Bitmap and owner-drawn items
    // are refused.
    bool append(HMENU menu, UINT flags, UINT id_or_popup, const char* text);
    // InsertMenu: the same items, put before `position` (MF_BYPOSITION: an index, one past
    // the end or -1 appending; MF_BYCOMMAND: the item with that id, in nested popups too).
    bool insert(HMENU menu, UINT position, UINT flags, UINT id_or_popup, const char* text);
    // DeleteMenu (destroy_popup) and RemoveMenu (the popup is kept for the caller).
    bool remove(HMENU menu, UINT position, UINT flags, bool destroy_popup);
    // The item that `position` names under flags' MF_BYPOSITION or MF_BYCOMMAND; nullptr
    // for none.
    MenuItem* locate(HMENU menu, UINT position, UINT flags);
    Menu* get(HMENU menu);
    const Menu* get(HMENU menu) const;
    // Destroys the menu and every popup it holds, however deep.
    bool destroy(HMENU menu);
    // What a task leaves behind when it ends.
    void free_all_of(HTASK owner);
    size_t size() const { return menus_.size(); }

private:
    // Whether inner is outer or is reached from outer through popup items.
    bool reaches(HMENU outer, HMENU inner) const;
    // The item as append takes it, or nothing when the arguments are refused.
    bool make_item(HMENU menu, UINT flags, UINT id_or_popup, const char* text, MenuItem& item) const;
    // Where `position` lies: the menu holding it and the index there.
    struct Place {
        HMENU handle = 0;
        Menu* menu = nullptr;
        size_t index = 0;
    };
    Place find(HMENU menu, UINT position, UINT flags);

    std::map<HMENU, Menu> menus_;
    HMENU next_ = kFirstHandle;
};

// The running session's menus, which the menu calls work on.
MenuTable& current_menus();

// An item's text as shown: '&' marks the next character as the mnemonic (underlined,
// the '&' itself not shown) and "&&" shows one '&'; a tab separates the label from an
// accelerator text shown at the right of a popup.
struct MenuLabel {
    std::string text;
    int mnemonic = -1;  // index into text, -1 for none
    std::string accelerator;
};
MenuLabel parse_menu_label(std::string_view text);

// The index of the first item whose mnemonic is letter (case-insensitive), -1 for none.
// Grayed items are found too; the caller decides what choosing them means.
int find_mnemonic(const Menu& menu, char letter);

// The bar's labels without '&', joined by two spaces: what the text capture shows.
std::string menu_bar_labels(const Menu& bar);

// The font of menu bars and popups.
const Font& menu_font();

// ---------------------------------------------------------------- bars
// The item rectangles of a bar drawn in bar_rect (one row; items past its right end
// are cut off). Separators get an empty rectangle.
std::vector<Rect> menu_bar_item_rects(const Menu& bar, const Rect& bar_rect);
// The item under p, -1 for none.
int menu_bar_item_at(const Menu& bar, const Rect& bar_rect, Point p);
// Draws the bar with item `highlighted` inverted (-1 for none).
void paint_menu_bar(Surface& s, const Region& clip, const Menu& bar, const Rect& bar_rect,
                    int highlighted);

// ---------------------------------------------------------------- popups
struct PopupLayout {
    Rect rect;               // screen coordinates, border included
    std::vector<Rect> items;  // one per item, separators included
};
// The popup with its top-left corner at `at`, moved as little as needed to lie on a
// screen_w x screen_h screen.
PopupLayout popup_layout(const Menu& popup, Point at, int screen_w, int screen_h);
// The popup that drops down from a bar item; when there is no room below, it opens
// above the item.
PopupLayout popup_layout_under(const Menu& popup, const Rect& bar_item, int screen_w,
                               int screen_h);
// The item under p, -1 for none or a separator.
int popup_item_at(const Menu& popup, const PopupLayout& layout, Point p);
// With record_text, the labels go into the text capture (a popup shown as a window).
void paint_popup(Surface& s, const Region& clip, const Menu& popup, const PopupLayout& layout,
                 int highlighted, bool record_text = false);

}  // namespace w16
