/*
 * Keeps menus in a map keyed by handle, and measures, hit-tests and paints bars and popups from
 * their items. The Windows calls at the end are thin wrappers that work on current_menus(). An
 * item holds its popup by handle, not by pointer, so each step down a menu tree is a new table
 * lookup, and a handle no longer in the table finds nothing. Layouts give one rectangle per item
 * in item order, separators included; hit testing and painting match rectangles to items by index,
 * so that order must be kept.
 */
#include "user/menu.h"

#include <algorithm>

#include "gdi/font.h"
#include "kernel/current.h"
#include "screen/surface.h"
#include "user/metrics.h"

namespace w16 {

// ---------------------------------------------------------------- the table

HMENU MenuTable::create(bool popup, HTASK owner) {
    // One try per handle in the range, 0x3FFF of them, so a full table ends the loop with 0
    // instead of going round for ever.
    constexpr int kCount = kLastHandle - kFirstHandle + 1;
    for (int tries = 0; tries < kCount; ++tries) {
        const HMENU h = next_;
        // Moves on even when h turns out to be taken, so each try looks at a new handle. After
        // 0x7FFF comes 0x4001 again.
        next_ = next_ == kLastHandle ? kFirstHandle : HMENU(next_ + 1);
        if (menus_.count(h)) continue;
        Menu& m = menus_[h];
        m.popup = popup;
        m.owner = owner;
        return h;
    }
    return 0;
}

// The pointer stays good while other menus come and go, since a std::map does not move its
// elements; it dies when this menu is erased.
Menu* MenuTable::get(HMENU menu) {
    auto it = menus_.find(menu);
    return it == menus_.end() ? nullptr : &it->second;
}

const Menu* MenuTable::get(HMENU menu) const {
    auto it = menus_.find(menu);
    return it == menus_.end() ? nullptr : &it->second;
}

// Walks the popups with a work list. A menu reaches itself, so make_item also refuses to put a
// menu into itself.
bool MenuTable::reaches(HMENU outer, HMENU inner) const {
    std::vector<HMENU> todo{outer};
    std::vector<HMENU> seen;
    while (!todo.empty()) {
        const HMENU h = todo.back();
        todo.pop_back();
        if (h == inner) return true;
        // A popup held by several items is walked only once.
        if (std::find(seen.begin(), seen.end(), h) != seen.end()) continue;
        seen.push_back(h);
        if (const Menu* m = get(h))
            for (const MenuItem& item : m->items)
                if (item.is_popup()) todo.push_back(item.popup);
    }
    return false;
}

// Checks the arguments and fills in item. On false the item may be half filled, so callers must
// drop it. Here `menu` is the menu that will hold the item, which the cycle check needs.
bool MenuTable::make_item(HMENU menu, UINT flags, UINT id_or_popup, const char* text,
                          MenuItem& item) const {
    if (flags & (MF_BITMAP | MF_OWNERDRAW)) return false;
    item.flags = flags & ~MF_BYPOSITION;  // how the item was found is no state of it
    if (flags & MF_SEPARATOR) {
        // A separator needs no text but keeps the id it was given; find passes over it when
        // searching by command.
        if (flags & MF_POPUP) return false;
        item.id = id_or_popup;
        return true;
    }
    if (!text) return false;
    item.text = text;
    if (!(flags & MF_POPUP)) {
        item.id = id_or_popup;
        return true;
    }
    const HMENU sub = HMENU(id_or_popup);
    // A popup that holds the menu it is put into would make the menu its own
    // descendant: destroying and drawing would never end.
    if (!get(sub) || reaches(sub, menu)) return false;
    item.popup = sub;
    return true;
}

bool MenuTable::append(HMENU menu, UINT flags, UINT id_or_popup, const char* text) {
    Menu* m = get(menu);
    MenuItem item;
    if (!m || !make_item(menu, flags, id_or_popup, text, item)) return false;
    m->items.push_back(std::move(item));
    return true;
}

// Returns an empty Place when nothing matches. A match inside a nested popup gives that popup's
// handle and list, so insert and remove change the menu that really holds the item.
MenuTable::Place MenuTable::find(HMENU menu, UINT position, UINT flags) {
    Menu* m = get(menu);
    if (!m) return {};
    if (flags & MF_BYPOSITION) {
        if (position >= m->items.size()) return {};
        return {menu, m, size_t(position)};
    }
    // By command: depth first, as the menu is shown. The table holds no cycles.
    for (size_t i = 0; i < m->items.size(); ++i) {
        // A popup item is never matched by its own id; its contents are searched instead. If item
        // 0 is a popup holding id 5 and item 1 also has id 5, the one in the popup is found.
        const MenuItem& item = m->items[i];
        if (item.is_popup()) {
            if (Place found = find(item.popup, position, flags); found.menu) return found;
        } else if (!item.separator() && item.id == position) {
            return {menu, m, i};
        }
    }
    return {};
}

// The pointer leads into the menu's item vector, so use it before anything is added to or removed
// from that menu.
MenuItem* MenuTable::locate(HMENU menu, UINT position, UINT flags) {
    const Place at = find(menu, position, flags);
    return at.menu ? &at.menu->items[at.index] : nullptr;
}

bool MenuTable::insert(HMENU menu, UINT position, UINT flags, UINT id_or_popup,
                       const char* text) {
    Menu* m = get(menu);
    if (!m) return false;
    // Appending is handled apart because find refuses an index equal to the item count: no item is
    // there. With 3 items, positions 3 and -1 both append, while 4 fails.
    const bool at_end = (flags & MF_BYPOSITION) &&
                        (position == UINT(-1) || position == m->items.size());
    const Place at = at_end ? Place{menu, m, m->items.size()} : find(menu, position, flags);
    MenuItem item;
    // at.handle, not menu: by command the place may be in a nested popup, and the cycle check must
    // start from the menu that receives the item.
    if (!at.menu || !make_item(at.handle, flags, id_or_popup, text, item)) return false;
    at.menu->items.insert(at.menu->items.begin() + std::ptrdiff_t(at.index), std::move(item));
    return true;
}

bool MenuTable::remove(HMENU menu, UINT position, UINT flags, bool destroy_popup) {
    const Place at = find(menu, position, flags);
    if (!at.menu) return false;
    // A copy, because the erase destroys the item while its popup handle is still needed to
    // destroy the popup.
    const MenuItem item = at.menu->items[at.index];
    at.menu->items.erase(at.menu->items.begin() + std::ptrdiff_t(at.index));
    if (destroy_popup && item.is_popup()) destroy(item.popup);
    return true;
}

bool MenuTable::destroy(HMENU menu) {
    if (!get(menu)) return false;
    std::vector<HMENU> todo{menu};
    while (!todo.empty()) {
        const HMENU h = todo.back();
        todo.pop_back();
        auto it = menus_.find(h);
        if (it == menus_.end()) continue;  // held twice, already gone
        // The nested popups are queued before the erase, which frees the item list being read
        // here.
        for (const MenuItem& item : it->second.items)
            if (item.is_popup()) todo.push_back(item.popup);
        menus_.erase(it);
    }
    return true;
}

// Goes by each menu's owner and not by nesting, so menus never attached to anything are freed too.
void MenuTable::free_all_of(HTASK owner) {
    for (auto it = menus_.begin(); it != menus_.end();)
        it = it->second.owner == owner ? menus_.erase(it) : std::next(it);
}

// ---------------------------------------------------------------- labels

MenuLabel parse_menu_label(std::string_view text) {
    MenuLabel label;
    // The tab is split off first, so an '&' in the accelerator is kept as it is. "Save &As\tF12"
    // gives text "Save As", mnemonic 5 and accelerator "F12".
    const size_t tab = text.find('\t');
    if (tab != std::string_view::npos) {
        label.accelerator = std::string(text.substr(tab + 1));
        text = text.substr(0, tab);
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            label.text += text[i];
            continue;
        }
        if (i + 1 == text.size()) break;  // a lone '&' at the end shows nothing
        ++i;
        // The index is taken before the character is added, so it points at that character in the
        // shown text. Only the first mark counts: "&a&b" shows "ab" with mnemonic 0. In "&&" the
        // second '&' is added as plain text.
        if (text[i] != '&' && label.mnemonic < 0) label.mnemonic = int(label.text.size());
        label.text += text[i];
    }
    return label;
}

namespace {

// Windows Latin 1 lower case, for the letters that have one.
unsigned char fold(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    // 0xC0 to 0xDE are the accented capitals, 32 below their small letters (0xC4 becomes 0xE4),
    // except 0xD7, the multiplication sign, which has no case.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    return c;
}

}  // namespace

// The result indexes menu.items with separators counted, like the other item indexes here.
int find_mnemonic(const Menu& menu, char letter) {
    const unsigned char want = fold(static_cast<unsigned char>(letter));
    for (size_t i = 0; i < menu.items.size(); ++i) {
        const MenuItem& item = menu.items[i];
        if (item.separator()) continue;
        const MenuLabel label = parse_menu_label(item.text);
        if (label.mnemonic >= 0 &&
            fold(static_cast<unsigned char>(label.text[label.mnemonic])) == want)
            return int(i);
    }
    return -1;
}

std::string menu_bar_labels(const Menu& bar) {
    std::string out;
    bool first = true;
    for (const MenuItem& item : bar.items) {
        if (item.separator()) continue;
        // Depends on a label having been written, not on the item's index, so a separator at the
        // start leaves no leading spaces.
        if (!first) out += "  ";
        out += parse_menu_label(item.text).text;
        first = false;
    }
    return out;
}

// Measuring and drawing share this one font; if they differed, labels would no longer fit their
// rectangles.
const Font& menu_font() { return caption_font(); }

namespace {

// The width is capped at 0x7FFF before it is narrowed to int.
int text_width(const std::string& s) { return int(std::min<long>(menu_font().text_width(s), 0x7FFF)); }

// Gray wins over the highlight: a grayed item under the highlight bar keeps its gray text. An item
// that is only disabled is drawn like a normal one.
Pixel item_text_color(const MenuItem& item, bool highlighted) {
    if (item.grayed()) return sys_pixel(COLOR_GRAYTEXT);
    return sys_pixel(highlighted ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
}

// The label at (x, y), the top-left of its first cell, with its mnemonic underlined.
// Bar text is not recorded for the text capture: bars have a line of their own there.
void draw_label(Surface& s, const Region& clip, int x, int y, const MenuLabel& label,
                Pixel color, bool record_text = false) {
    const Font& f = menu_font();
    s.draw_text(clip, x, y, f, label.text.data(), int(label.text.size()), color, color, false,
                record_text);
    if (label.mnemonic >= 0 && size_t(label.mnemonic) < label.text.size()) {
        // The underline starts after the width of the text before the mnemonic and is as wide as
        // that one character.
        const int ux = x + int(f.text_width(label.text.data(), size_t(label.mnemonic)));
        // One row below the ascent, but never below the cell: with ascent 12 and height 13 it is
        // row 12, not 13.
        const int uy = y + std::min(f.ascent + 1, f.height - 1);
        const int uw = f.advance(static_cast<uint8_t>(label.text[size_t(label.mnemonic)]));
        s.fill_rect(clip, {ux, uy, ux + uw, uy + 1}, color);
    }
}

}  // namespace

// ---------------------------------------------------------------- bars

std::vector<Rect> menu_bar_item_rects(const Menu& bar, const Rect& bar_rect) {
    const int pad = menu_font().width;
    std::vector<Rect> rects;
    rects.reserve(bar.items.size());
    int x = bar_rect.left;
    for (const MenuItem& item : bar.items) {
        if (item.separator()) {
            // Holds the separator's place, so that rects[i] still belongs to bar.items[i].
            rects.push_back({});
            continue;
        }
        // One character width of padding on each side: a label 32 wide in a font of width 8 gives
        // an item 48 wide. paint_menu_bar starts the text after the same padding.
        const int w = text_width(parse_menu_label(item.text).text) + 2 * pad;
        rects.push_back({x, bar_rect.top, x + w, bar_rect.bottom});
        x += w;
    }
    return rects;
}

int menu_bar_item_at(const Menu& bar, const Rect& bar_rect, Point p) {
    // Item rectangles can run past the bar's right end, so a point outside the bar is turned away
    // before they are tried.
    if (!bar_rect.contains(p)) return -1;
    const std::vector<Rect> rects = menu_bar_item_rects(bar, bar_rect);
    for (size_t i = 0; i < rects.size(); ++i)
        if (rects[i].contains(p)) return int(i);
    return -1;
}

void paint_menu_bar(Surface& s, const Region& clip, const Menu& bar, const Rect& bar_rect,
                    int highlighted) {
    // Clipping to the bar cuts off items that run past its right end.
    Region area = clip;
    area.intersect(bar_rect);
    if (area.empty()) return;
    s.fill_rect(area, bar_rect, sys_pixel(COLOR_MENU));
    const Font& f = menu_font();
    const std::vector<Rect> rects = menu_bar_item_rects(bar, bar_rect);
    for (size_t i = 0; i < rects.size(); ++i) {
        const MenuItem& item = bar.items[i];
        if (item.separator()) continue;
        const bool lit = int(i) == highlighted;
        if (lit) s.fill_rect(area, rects[i], sys_pixel(COLOR_HIGHLIGHT));
        const int y = bar_rect.top + (bar_rect.height() - f.height) / 2;
        draw_label(s, area, rects[i].left + f.width, y, parse_menu_label(item.text),
                   item_text_color(item, lit));
    }
}

// ---------------------------------------------------------------- popups

namespace {

int popup_item_height(const MenuItem& item) {
    const int h = menu_font().height;
    // The height is made odd so that the line has as many rows above as below: with h 16 it is 9,
    // and the line falls on row 4. Other items get two spare rows above and below the text.
    return item.separator() ? (h / 2) | 1 : h + 4;
}

// The column of check marks at the left, and the margin at the right that holds the
// arrow of a nested popup.
int popup_side_margin() { return 2 * menu_font().width; }

}  // namespace

// Measures all items first, since the widest label and accelerator set the width, then places the
// popup and stacks the item rectangles inside its border.
PopupLayout popup_layout(const Menu& popup, Point at, int screen_w, int screen_h) {
    const Font& f = menu_font();
    int label_w = 0, accel_w = 0;
    int h = 2;  // the border
    for (const MenuItem& item : popup.items) {
        h += popup_item_height(item);
        if (item.separator()) continue;
        const MenuLabel label = parse_menu_label(item.text);
        label_w = std::max(label_w, text_width(label.text));
        accel_w = std::max(accel_w, text_width(label.accelerator));
    }
    // Border, both side margins and the widest label. With font width 8, label 40 and accelerator
    // 24 this is 2 + 32 + 40 = 74, and the gap of two characters plus the accelerator makes it
    // 114.
    int w = 2 + 2 * popup_side_margin() + label_w;
    if (accel_w > 0) w += 2 * f.width + accel_w;

    PopupLayout layout;
    // The limit to 0 comes last, so a popup larger than the screen keeps its top-left corner
    // visible. With w 114 on a 640 wide screen, at.x 600 becomes 526.
    int x = std::max(0, std::min(at.x, screen_w - w));
    int y = std::max(0, std::min(at.y, screen_h - h));
    layout.rect = {x, y, x + w, y + h};
    int top = y + 1;
    for (const MenuItem& item : popup.items) {
        const int ih = popup_item_height(item);
        layout.items.push_back({x + 1, top, x + w - 1, top + ih});
        top += ih;
    }
    return layout;
}

PopupLayout popup_layout_under(const Menu& popup, const Rect& bar_item, int screen_w,
                               int screen_h) {
    // The popup's top border lies on the line under the bar.
    PopupLayout layout = popup_layout(popup, {bar_item.left, bar_item.bottom}, screen_w,
                                      screen_h);
    const int h = layout.rect.height();
    // With screen_h 480, a bar item from 440 to 460 and h 100, the bottom would be 560, so the
    // popup opens at 340. If there is no room above either, the first layout stays, already pushed
    // up to fit, and may cover the bar item.
    if (bar_item.bottom + h > screen_h && bar_item.top - h >= 0)
        layout = popup_layout(popup, {bar_item.left, bar_item.top - h}, screen_w, screen_h);
    return layout;
}

int popup_item_at(const Menu& popup, const PopupLayout& layout, Point p) {
    if (!layout.rect.contains(p)) return -1;
    // The shorter of the two lists, so a layout made before the menu changed cannot index past
    // either one. paint_popup does the same.
    const size_t n = std::min(popup.items.size(), layout.items.size());
    for (size_t i = 0; i < n; ++i)
        if (layout.items[i].contains(p)) return popup.items[i].separator() ? -1 : int(i);
    return -1;
}

namespace {

void draw_check_mark(Surface& s, const Region& clip, const Rect& column, Pixel color) {
    // A tick 7 pixels wide and 2 thick: down for three columns, then up for four.
    const int x0 = column.left + (column.width() - 7) / 2;
    const int y0 = column.top + (column.height() - 7) / 2;
    for (int i = 0; i < 7; ++i) {
        // From the left, the columns start at rows 3, 4, 5, 4, 3, 2 and 1 of the 7 by 7 box.
        const int dy = i <= 2 ? 3 + i : 5 - (i - 2);
        s.fill_rect(clip, {x0 + i, y0 + dy, x0 + i + 1, y0 + dy + 2}, color);
    }
}

}  // namespace

void paint_popup(Surface& s, const Region& clip, const Menu& popup, const PopupLayout& layout,
                 int highlighted, bool record_text) {
    Region area = clip;
    area.intersect(layout.rect);
    if (area.empty()) return;
    const Font& f = menu_font();
    // Later drawing covers earlier, so the order matters: background, border, then for each item
    // its highlight before its text and marks.
    s.fill_rect(area, layout.rect, sys_pixel(COLOR_MENU));
    draw_outline(s, area, layout.rect, sys_pixel(COLOR_WINDOWFRAME));
    const int margin = popup_side_margin();
    const size_t n = std::min(popup.items.size(), layout.items.size());
    for (size_t i = 0; i < n; ++i) {
        const MenuItem& item = popup.items[i];
        const Rect& r = layout.items[i];
        if (item.separator()) {
            const int y = r.top + r.height() / 2;
            s.fill_rect(area, {r.left, y, r.right, y + 1}, sys_pixel(COLOR_WINDOWFRAME));
            continue;
        }
        const bool lit = int(i) == highlighted;
        if (lit) s.fill_rect(area, r, sys_pixel(COLOR_HIGHLIGHT));
        const Pixel color = item_text_color(item, lit);
        const MenuLabel label = parse_menu_label(item.text);
        const int y = r.top + (r.height() - f.height) / 2;
        draw_label(s, area, r.left + margin, y, label, color, record_text);
        if (!label.accelerator.empty()) {
            // Right-aligned against the right margin, which stays free for the arrow. popup_layout
            // reserved the width, so the accelerator does not run into the label.
            const int ax = r.right - margin - text_width(label.accelerator);
            s.draw_text(area, ax, y, f, label.accelerator.data(), int(label.accelerator.size()),
                        color, color, false, record_text);
        }
        if (item.checked())
            draw_check_mark(s, area, {r.left, r.top, r.left + margin, r.bottom}, color);
        if (item.is_popup())
            draw_triangle(s, area, {r.right - margin, r.top, r.right, r.bottom}, Direction::right,
                          7, color);
    }
}

}  // namespace w16

// ---------------------------------------------------------------- Windows calls

HMENU CreateMenu(void) { return w16::current_menus().create(false, w16::current_task()); }

// The current task becomes the owner, by which free_all_of later finds the menu.
HMENU CreatePopupMenu(void) { return w16::current_menus().create(true, w16::current_task()); }

BOOL AppendMenu(HMENU menu, UINT flags, UINT id_or_popup, LPCSTR text) {
    return w16::current_menus().append(menu, flags, id_or_popup, text);
}

BOOL DestroyMenu(HMENU menu) { return w16::current_menus().destroy(menu); }

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT id_or_popup, LPCSTR text) {
    return w16::current_menus().insert(menu, position, flags, id_or_popup, text);
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    return w16::current_menus().remove(menu, position, flags, true);
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    return w16::current_menus().remove(menu, position, flags, false);
}

namespace {

// EnableMenuItem and CheckMenuItem: the item's old bits of `mask`, -1 for no item.
INT set_item_bits(HMENU menu, UINT position, UINT flags, UINT mask) {
    // flags serves twice: its MF_BYPOSITION bit steers the lookup, and its bits within mask become
    // the new state.
    w16::MenuItem* item = w16::current_menus().locate(menu, position, flags);
    if (!item) return -1;
    const INT old = INT(item->flags & mask);
    // Bits of mask missing from flags are cleared, so MF_ENABLED, which is 0, removes both
    // MF_GRAYED and MF_DISABLED. Bits outside mask, such as MF_POPUP, stay as they were.
    item->flags = (item->flags & ~mask) | (flags & mask);
    return old;
}

}  // namespace

INT EnableMenuItem(HMENU menu, UINT position, UINT flags) {
    return set_item_bits(menu, position, flags, MF_GRAYED | MF_DISABLED);
}

INT CheckMenuItem(HMENU menu, UINT position, UINT flags) {
    return set_item_bits(menu, position, flags, MF_CHECKED);
}

INT GetMenuItemCount(HMENU menu) {
    const w16::Menu* m = w16::current_menus().get(menu);
    return m ? INT(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, INT position) {
    const w16::Menu* m = w16::current_menus().get(menu);
    // The sign is tested before the cast to size_t, which would turn a negative position into a
    // huge one.
    if (!m || position < 0 || size_t(position) >= m->items.size()) return UINT(-1);
    const w16::MenuItem& item = m->items[size_t(position)];
    return item.is_popup() ? UINT(-1) : item.id;
}

UINT GetMenuState(HMENU menu, UINT position, UINT flags) {
    w16::MenuTable& menus = w16::current_menus();
    const w16::MenuItem* item = menus.locate(menu, position, flags);
    if (!item) return UINT(-1);
    // Only these bits are reported. For a popup with 3 items 0x300 is added below; the count stops
    // at 255 so that it stays within its byte.
    const UINT state = item->flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR |
                                      MF_POPUP | MF_MENUBREAK | MF_MENUBARBREAK);
    // A popup's item count is in the high byte.
    if (const w16::Menu* sub = item->is_popup() ? menus.get(item->popup) : nullptr)
        return state | UINT(std::min<size_t>(sub->items.size(), 0xFF) << 8);
    return state;
}
