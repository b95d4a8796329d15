// Menu tracking: the menu bar and the system menu, worked with the keyboard and the
// mouse in a modal loop of the window's own task. The bar is a row of places: the
// system-menu box first (for a window that has one), then the bar's items. Open popups
// are top-level windows of the system class "#32768", owned by the window and above
// every other window while they are open; closing one destroys it, and what it covered
// is repainted as any uncovered area is.
#include <memory>
#include <vector>

#include "gdi/gdi.h"
#include "user/menu.h"
#include "user/modal.h"
#include "user/modal_loop.h"
#include "user/system_menu.h"
#include "user/user_context.h"
#include "user/window_manager.h"

namespace w16 {

namespace {

constexpr char kPopupClass[] = "#32768";
constexpr int kSystemPlace = -1;      // the system menu's place in the row
constexpr int kFirstBarItem = -2;     // for run: the bar's first item
constexpr DWORD kDoubleClickMs = 500;  // as the window manager's

UserContext& session() { return *UserContext::current(); }
WindowManager& wm() { return session().wm(); }

struct OpenPopup {
    HMENU handle = 0;             // 0 for the standard system menu
    const Menu* fixed = nullptr;  // the standard system menu's items, which no handle names
    bool system = false;          // the system menu or a popup in it: WM_SYSCOMMAND
    HWND window = 0;
    PopupLayout layout;
    int highlight = -1;

    // Looked up each time: the program may change or destroy its menus meanwhile.
    const Menu* menu() const { return fixed ? fixed : session().menus().get(handle); }
};

void paint_open_popup(const OpenPopup& p, const Region& clip) {
    if (const Menu* m = p.menu())
        paint_popup(session().screen(), clip, *m, p.layout, p.highlight, true);
}

LRESULT popup_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hwnd, &ps);
        const OpenPopup* p = loop_state<OpenPopup>(wm().window(hwnd));
        if (DeviceContext* dc = session().gdi().dc(hdc); p && dc) paint_open_popup(*p, dc->clip);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;  // the picture fills the whole window
    default:
        return DefWindowProc(hwnd, msg, wp, lp);
    }
}

int first_selectable(const Menu& m) {
    for (size_t i = 0; i < m.items.size(); ++i)
        if (!m.items[i].separator()) return int(i);
    return -1;
}

// The next item from `from` in direction step (+1, -1), going round, skipping separators.
int step_item(const Menu& m, int from, int step) {
    const int n = int(m.items.size());
    if (n == 0) return -1;
    int i = from < 0 ? (step > 0 ? -1 : n) : from;
    for (int tries = 0; tries < n; ++tries) {
        i = (i + step + n) % n;
        if (!m.items[size_t(i)].separator()) return i;
    }
    return -1;
}

class MenuTracker {
public:
    explicit MenuTracker(HWND hwnd) : hwnd_(hwnd) {}
    ~MenuTracker() { close_popups_from(0); }
    MenuTracker(const MenuTracker&) = delete;
    MenuTracker& operator=(const MenuTracker&) = delete;

    // place: kSystemPlace, kFirstBarItem or a bar item; bar_only: that place selected,
    // nothing open.
    void run(int place, bool bar_only, bool by_mouse);

private:
    // Where a point lies: an item (or none) of an open popup, or a place in the row.
    struct Spot {
        int level = -1;  // index into popups_
        int item = -1;
        int place = -1;  // index into places_
    };

    Window* window() { return wm().window(hwnd_); }
    const Menu* bar() {
        Window* w = window();
        return w && w->menu && !w->is_child() ? session().menus().get(w->menu) : nullptr;
    }
    int place_index(int place) const;
    const MenuItem* bar_item(int place);

    void select_place(int index, bool drop, bool by_key);
    void open_popup(HMENU handle, const Menu* fixed, bool system, const PopupLayout& layout,
                    bool by_key);
    void open_nested(size_t level, int item, bool by_key);
    void close_popups_from(size_t level);
    void set_highlight(size_t level, int item);
    void paint_bar();

    void on_key_down(UINT vk);
    void on_char(uint8_t ch);
    void on_mouse(UINT msg, Point p, DWORD time);
    void hover(size_t level, int item);
    void take_item(size_t level, int item, bool by_key);
    void take_bar_command(int place);
    void move_place(int step);
    Spot spot_at(Point p);
    void finish();

    HWND hwnd_;
    Menu system_;
    std::vector<int> places_;  // kSystemPlace or a bar item index, left to right
    int current_ = 0;          // index into places_
    bool dropped_ = false;     // the current place is open (its popup shown, if any)
    std::vector<std::unique_ptr<OpenPopup>> popups_;  // outermost first
    bool button_down_ = false;
    DWORD system_press_time_ = 0;  // when the system-menu box was last pressed
    bool system_pressed_ = false;
    bool done_ = false;
    enum class Choice { none, command, system } choice_ = Choice::none;
    UINT choice_id_ = 0;
};

int MenuTracker::place_index(int place) const {
    for (size_t i = 0; i < places_.size(); ++i)
        if (places_[i] == place) return int(i);
    return -1;
}

const MenuItem* MenuTracker::bar_item(int place) {
    const Menu* b = bar();
    if (!b || place < 0 || size_t(place) >= b->items.size()) return nullptr;
    return &b->items[size_t(place)];
}

void MenuTracker::paint_bar() {
    Window* w = window();
    if (!w) return;
    const int place = done_ || places_.empty() ? -2 : places_[size_t(current_)];
    w->tracking.menu_highlight = place >= 0 ? place : -1;
    w->tracking.pressed_part = place == kSystemPlace ? HTSYSMENU : 0;
    wm().paint_nonclient(*w);
}

void MenuTracker::set_highlight(size_t level, int item) {
    if (level >= popups_.size()) return;
    OpenPopup& p = *popups_[level];
    if (p.highlight == item) return;
    p.highlight = item;
    if (Window* pw = wm().window(p.window)) paint_open_popup(p, wm().visible_region(*pw, false));
}

void MenuTracker::close_popups_from(size_t level) {
    while (popups_.size() > level) {
        std::unique_ptr<OpenPopup> p = std::move(popups_.back());
        popups_.pop_back();
        if (Window* pw = wm().window(p->window)) {
            set_loop_state<OpenPopup>(*pw, nullptr);
            DestroyWindow(p->window);
        }
    }
}

void MenuTracker::open_popup(HMENU handle, const Menu* fixed, bool system,
                             const PopupLayout& layout, bool by_key) {
    auto p = std::make_unique<OpenPopup>();
    p->handle = handle;
    p->fixed = fixed;
    p->system = system;
    p->layout = layout;
    const Menu* m = p->menu();
    if (!m) return;
    if (by_key) p->highlight = first_selectable(*m);
    p->window = create_system_window(kPopupClass, popup_proc, "", WS_POPUP, layout.rect, hwnd_);
    Window* pw = wm().window(p->window);
    if (!pw) return;
    make_topmost(*pw);
    set_loop_state(*pw, p.get());
    const HWND shown = p->window;
    popups_.push_back(std::move(p));
    ShowWindow(shown, SW_SHOWNOACTIVATE);
    UpdateWindow(shown);
}

void MenuTracker::select_place(int index, bool drop, bool by_key) {
    close_popups_from(0);
    current_ = index;
    dropped_ = drop;
    paint_bar();
    if (!drop) return;
    Window* w = window();
    if (!w) return;
    const NcLayout L = wm().layout(*w);
    const int sw = session().screen().width(), sh = session().screen().height();
    const int place = places_[size_t(index)];
    if (place == kSystemPlace) {
        if (const Menu* copy = system_menu_copy(*w)) {
            const HMENU handle = w->system_menu;
            SendMessage(hwnd_, WM_INITMENUPOPUP, handle, MAKELONG(0, TRUE));
            w = window();
            copy = w ? session().menus().get(handle) : nullptr;
            if (copy)
                open_popup(handle, nullptr, true, popup_layout_under(*copy, L.sysmenu_box, sw, sh),
                           by_key);
            return;
        }
        system_ = standard_system_menu(*w);
        open_popup(0, &system_, true, popup_layout_under(system_, L.sysmenu_box, sw, sh), by_key);
        return;
    }
    const MenuItem* item = bar_item(place);
    if (!item || !item->is_popup()) return;
    const HMENU sub = item->popup;
    SendMessage(hwnd_, WM_INITMENUPOPUP, sub, MAKELONG(place, 0));
    const Menu* b = bar();
    const Menu* m = session().menus().get(sub);
    if (!window() || !b || !m || size_t(place) >= b->items.size()) return;
    const std::vector<Rect> rects = menu_bar_item_rects(*b, L.menu_bar);
    open_popup(sub, nullptr, false, popup_layout_under(*m, rects[size_t(place)], sw, sh), by_key);
}

void MenuTracker::open_nested(size_t level, int item, bool by_key) {
    close_popups_from(level + 1);
    const Menu* m = popups_[level]->menu();
    if (!m || item < 0 || size_t(item) >= m->items.size()) return;
    const HMENU sub = m->items[size_t(item)].popup;
    SendMessage(hwnd_, WM_INITMENUPOPUP, sub, MAKELONG(item, 0));
    const Menu* inner = session().menus().get(sub);
    if (!window() || !inner || level >= popups_.size()) return;
    const OpenPopup& outer = *popups_[level];
    if (size_t(item) >= outer.layout.items.size()) return;
    // Beside the item, its top border level with the item's top.
    const Point at{outer.layout.rect.right - 1, outer.layout.items[size_t(item)].top - 1};
    open_popup(sub, nullptr, outer.system,
               popup_layout(*inner, at, session().screen().width(), session().screen().height()),
               by_key);
}

void MenuTracker::take_item(size_t level, int item, bool by_key) {
    if (level >= popups_.size()) return;
    const Menu* m = popups_[level]->menu();
    if (!m || item < 0 || size_t(item) >= m->items.size()) return;
    set_highlight(level, item);
    const MenuItem& it = m->items[size_t(item)];
    if (it.separator()) return;
    if (it.inactive()) {
        if (by_key) MessageBeep(0);
        return;
    }
    if (it.is_popup()) {
        open_nested(level, item, by_key);
        return;
    }
    choice_ = popups_[level]->system ? Choice::system : Choice::command;
    choice_id_ = it.id;
    done_ = true;
}

void MenuTracker::take_bar_command(int place) {
    const MenuItem* item = bar_item(place);
    if (!item || item->is_popup()) return;
    if (item->inactive()) {
        MessageBeep(0);
        return;
    }
    choice_ = Choice::command;
    choice_id_ = item->id;
    done_ = true;
}

void MenuTracker::move_place(int step) {
    const int n = int(places_.size());
    if (n > 1) select_place((current_ + step + n) % n, dropped_, true);
}

void MenuTracker::on_key_down(UINT vk) {
    switch (vk) {
    case VK_ESCAPE:
        // One level at a time: a nested popup, the bar's popup, then the bar itself.
        if (popups_.size() > 1) {
            close_popups_from(popups_.size() - 1);
        } else if (dropped_) {
            close_popups_from(0);
            dropped_ = false;
        } else {
            done_ = true;
        }
        break;
    case VK_LEFT:
        if (popups_.size() > 1) close_popups_from(popups_.size() - 1);
        else move_place(-1);
        break;
    case VK_RIGHT: {
        if (!popups_.empty()) {
            const OpenPopup& p = *popups_.back();
            const Menu* m = p.menu();
            if (m && p.highlight >= 0 && size_t(p.highlight) < m->items.size()) {
                const MenuItem& it = m->items[size_t(p.highlight)];
                if (it.is_popup() && !it.inactive()) {
                    open_nested(popups_.size() - 1, p.highlight, true);
                    break;
                }
            }
        }
        move_place(1);
        break;
    }
    case VK_UP:
    case VK_DOWN:
        if (!popups_.empty()) {
            const size_t level = popups_.size() - 1;
            const int step = vk == VK_UP ? -1 : 1;
            if (const Menu* m = popups_[level]->menu())
                set_highlight(level, step_item(*m, popups_[level]->highlight, step));
        } else if (!dropped_) {
            select_place(current_, true, true);
        }
        break;
    case VK_RETURN:
        if (!popups_.empty()) {
            const size_t level = popups_.size() - 1;
            if (popups_[level]->highlight >= 0) take_item(level, popups_[level]->highlight, true);
        } else {
            const int place = places_[size_t(current_)];
            const MenuItem* item = bar_item(place);
            if (item && !item->is_popup()) take_bar_command(place);
            else if (!dropped_) select_place(current_, true, true);
        }
        break;
    default:
        break;
    }
}

void MenuTracker::on_char(uint8_t ch) {
    if (ch < 0x20) return;  // Enter, Esc, Tab and the like come as keys
    if (!popups_.empty()) {
        const size_t level = popups_.size() - 1;
        const Menu* m = popups_[level]->menu();
        const int item = m ? find_mnemonic(*m, char(ch)) : -1;
        if (item < 0) MessageBeep(0);
        else take_item(level, item, true);
        return;
    }
    const Menu* b = bar();
    const int item = b ? find_mnemonic(*b, char(ch)) : -1;
    const int index = place_index(item);
    if (item < 0 || index < 0) {
        MessageBeep(0);
        return;
    }
    select_place(index, true, true);
    const MenuItem* it = bar_item(item);
    if (it && !it->is_popup()) take_bar_command(item);
}

MenuTracker::Spot MenuTracker::spot_at(Point p) {
    Spot spot;
    for (size_t level = popups_.size(); level-- > 0;) {
        const OpenPopup& o = *popups_[level];
        if (!o.layout.rect.contains(p)) continue;
        spot.level = int(level);
        if (const Menu* m = o.menu()) spot.item = popup_item_at(*m, o.layout, p);
        return spot;
    }
    Window* w = window();
    if (!w) return spot;
    const NcLayout L = wm().layout(*w);
    if (L.sysmenu_box.contains(p)) {
        spot.place = place_index(kSystemPlace);
    } else if (const Menu* b = bar()) {
        const int item = menu_bar_item_at(*b, L.menu_bar, p);
        if (item >= 0) spot.place = place_index(item);
    }
    return spot;
}

void MenuTracker::hover(size_t level, int item) {
    if (level >= popups_.size() || popups_[level]->highlight == item) return;
    close_popups_from(level + 1);
    set_highlight(level, item);
    const Menu* m = popups_[level]->menu();
    if (m && item >= 0 && size_t(item) < m->items.size() && m->items[size_t(item)].is_popup() &&
        !m->items[size_t(item)].inactive())
        open_nested(level, item, false);
}

void MenuTracker::on_mouse(UINT msg, Point p, DWORD time) {
    const Spot at = spot_at(p);
    if (is_button_down(msg)) {
        button_down_ = true;
        if (at.level >= 0) {
            hover(size_t(at.level), at.item);
        } else if (at.place >= 0) {
            const bool system = places_[size_t(at.place)] == kSystemPlace;
            if (system && system_pressed_ && time - system_press_time_ < kDoubleClickMs) {
                // A double click on the system-menu box closes the window.
                choice_ = Choice::system;
                choice_id_ = SC_CLOSE;
                done_ = true;
            } else if (at.place == current_ && dropped_) {
                done_ = true;  // a second click on the open item closes the menu
            } else {
                select_place(at.place, true, false);
            }
            system_pressed_ = system;
            system_press_time_ = time;
        } else {
            done_ = true;  // the click is the menu's: it closes it and goes no further
        }
        return;
    }
    if (is_button_up(msg)) {
        if (!button_down_) return;
        button_down_ = false;
        if (at.level >= 0) {
            if (at.item >= 0) take_item(size_t(at.level), at.item, false);
        } else if (at.place >= 0) {
            take_bar_command(places_[size_t(at.place)]);
        } else {
            done_ = true;  // dragged out of the menu and let go
        }
        return;
    }
    if (msg != WM_MOUSEMOVE && msg != WM_NCMOUSEMOVE) return;
    if (at.level >= 0) {
        if (at.item >= 0 || button_down_) hover(size_t(at.level), at.item);
    } else if (at.place >= 0) {
        if ((dropped_ || button_down_) && at.place != current_) select_place(at.place, true, false);
    } else if (button_down_ && !popups_.empty()) {
        set_highlight(popups_.size() - 1, -1);
    }
}

void MenuTracker::run(int place, bool bar_only, bool by_mouse) {
    Window* w = window();
    if (!w) return;
    SendMessage(hwnd_, WM_INITMENU, w->is_child() ? 0 : w->menu, 0);
    if ((w = window()) == nullptr) return;
    if (w->style & WS_SYSMENU) places_.push_back(kSystemPlace);
    if (const Menu* b = bar())
        for (size_t i = 0; i < b->items.size(); ++i)
            if (!b->items[i].separator()) places_.push_back(int(i));
    // Alt alone selects the first item of the bar, not the system-menu box.
    int index = place_index(place);
    if (index < 0 && place == kFirstBarItem)
        for (size_t i = 0; i < places_.size() && index < 0; ++i)
            if (places_[i] != kSystemPlace) index = int(i);
    if (index < 0) index = places_.empty() ? -1 : 0;
    if (index < 0) return;

    SetCapture(hwnd_);
    SetCursor(LoadCursor(0, IDC_ARROW));
    button_down_ = by_mouse;
    if (by_mouse && places_[size_t(index)] == kSystemPlace) {
        system_pressed_ = true;
        system_press_time_ = GetMessageTime();
    }
    select_place(index, !bar_only, !by_mouse);
    // Alt and the letter of a command on the bar itself choose it at once.
    if (!bar_only && !by_mouse) take_bar_command(places_[size_t(index)]);
    MSG msg;
    while (!done_) {
        if (!window() || wm().capture() != hwnd_) break;
        if (!next_message(msg)) break;
        switch (msg.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            // Keys that end the menu make no character: it would reach the program.
            on_key_down(UINT(msg.wParam));
            if (!done_) TranslateMessage(&msg);
            break;
        case WM_CHAR:
        case WM_SYSCHAR:
            on_char(uint8_t(msg.wParam));
            break;
        case WM_SYSKEYUP:
            // Alt pressed and released on its own, or F10, leaves the menu: on the
            // release, as they select the bar on it.
            if ((msg.wParam == VK_MENU && (msg.lParam & (LPARAM(1) << 28))) ||
                msg.wParam == VK_F10)
                done_ = true;
            break;
        default:
            if (is_key_message(msg.message)) break;
            if (is_mouse_message(msg.message)) on_mouse(msg.message, message_point(msg), msg.time);
            else DispatchMessage(&msg);
            break;
        }
    }
    finish();
}

void MenuTracker::finish() {
    done_ = true;
    close_popups_from(0);
    paint_bar();
    if (wm().capture() == hwnd_) ReleaseCapture();
    if (!window()) return;
    // After the menu has gone, so that the command runs with the screen as it will stay.
    if (choice_ == Choice::command) PostMessage(hwnd_, WM_COMMAND, choice_id_, 0);
    else if (choice_ == Choice::system) SendMessage(hwnd_, WM_SYSCOMMAND, choice_id_, 0);
}

}  // namespace

void track_menu_bar(HWND hwnd, int open, bool by_mouse) {
    MenuTracker tracker(hwnd);
    if (open < 0) tracker.run(kFirstBarItem, true, by_mouse);
    else tracker.run(open, false, by_mouse);
}

void track_system_menu(HWND hwnd, bool by_mouse) {
    Window* w = wm().window(hwnd);
    if (!w || !(w->style & WS_SYSMENU)) return;
    MenuTracker(hwnd).run(kSystemPlace, false, by_mouse);
}

}  // namespace w16
