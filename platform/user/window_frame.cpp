// The non-client area as the window manager keeps it: its state, layout and hit testing,
// drawing it (whole or only what changed), and the scroll bars and menu bar it shows.
#include "user/window_manager.h"

#include <algorithm>

#include "user/menu.h"
#include "user/user_context.h"

namespace w16 {

namespace {

// A bar's thumb as Window::shown_thumb keeps it.
Rect shown_thumb(const Window& w, const ScrollGeometry& g) {
    // The thumb is kept relative to the window's corner, so it stays right when the window moves:
    // drawn at 110 in a window at 100 it is kept as 10, and with the window at 200 it is looked
    // for at 210. Full paints and bar redraws both record it, and later redraws compare against it
    // to draw only what changed.
    return g.thumb.empty() ? Rect{} : g.thumb.offset(-w.rect.left, -w.rect.top);
}

// A bar's range and position as drawn: a dragged thumb shows where it is dragged.
ScrollBarInfo shown_info(const Window& w, int bar) {
    ScrollBarInfo info = bar == SB_HORZ ? w.hscroll : w.vscroll;
    // The stored position stays as it is during a drag; only the copy used for drawing follows the
    // thumb.
    if (w.tracking.thumb_bar == bar) info.pos = w.tracking.thumb_pos;
    return info;
}

}  // namespace

NcState WindowManager::nc_state(const Window& w) const {
    NcState s;
    s.window = w.rect;
    s.style = w.style;
    s.active = w.handle == active_;
    s.caption = w.text;
    // A child's menu field is its id, so it is not looked up as a menu.
    s.menu = w.is_child() ? 0 : w.menu;
    s.menu_items = s.menu ? session_.menus().get(s.menu) : nullptr;
    s.hscroll = shown_info(w, SB_HORZ);
    s.vscroll = shown_info(w, SB_VERT);
    s.pressed_part = w.tracking.pressed_part;
    s.pressed_scroll_part = w.tracking.pressed_scroll_part;
    s.menu_highlight = w.tracking.menu_highlight;
    if (w.style & WS_MINIMIZE) {
        s.class_icon = w.cls->wc.hIcon;
        s.icon_image = icons_.image(s.class_icon);
    }
    return s;
}

NcLayout WindowManager::layout(const Window& w) const { return nc_layout(nc_state(w)); }

int WindowManager::hit_test(const Window& w, Point p) const {
    // One state serves both the layout and the test, so the two agree and it is built only once.
    NcState s = nc_state(w);
    return nc_hit_test(s, nc_layout(s), p);
}

void WindowManager::paint_nonclient(Window& w) {
    if (&w == desktop_.get() || !w.visible()) return;
    // The window may still be listed in stale_scroll_bars_; redraw_stale_scroll_bars then finds no
    // bits set and just drops the entry.
    w.scroll_stale = 0;
    Region clip = visible_region(w, false);
    // The frame must not paint over the client area, so that is cut out of the clip.
    clip.subtract(w.client);
    if (clip.empty()) return;
    NcState s = nc_state(w);
    NcLayout layout = nc_layout(s);
    nc_paint(session_.screen(), clip, s, layout);
    // Recorded only once the frame is painted; a window with nothing visible of its frame returns
    // above and keeps the old record.
    for (int bar : {SB_HORZ, SB_VERT})
        w.shown_thumb[bar] = shown_thumb(w, nc_scroll_geometry(s, layout, bar == SB_VERT));
}

void WindowManager::paint_nonclient_part(Window& w, const Region& part) {
    NcState s = nc_state(w);
    NcLayout layout = nc_layout(s);
    // The rest of a bar keeps the thumb it was drawn with: one whose thumb has moved
    // since is brought up to date first, so that it never shows two.
    bool moved[2] = {};
    for (int bar : {SB_HORZ, SB_VERT})
        moved[bar] = shown_thumb(w, nc_scroll_geometry(s, layout, bar == SB_VERT)) != w.shown_thumb[bar];
    if (moved[SB_HORZ] || moved[SB_VERT]) redraw_scroll_bars(w, moved[SB_HORZ], moved[SB_VERT]);
    nc_paint(session_.screen(), part, s, layout);
}

void WindowManager::redraw_scroll_bar(Window& w, int bar) {
    redraw_scroll_bars(w, bar == SB_HORZ, bar == SB_VERT);
}

void WindowManager::redraw_scroll_bars(Window& w, bool horizontal, bool vertical) {
    if (&w == desktop_.get() || !w.visible()) return;
    std::optional<Region> visible;  // found once, for the first bar that moved
    for (int bar : {SB_HORZ, SB_VERT}) {
        if (!(bar == SB_VERT ? vertical : horizontal)) continue;
        ScrollGeometry g = w.scroll_shapes.get(w.rect, w.style, !w.is_child() && w.menu, bar);
        place_thumb(g, shown_info(w, bar));
        const Rect& last = w.shown_thumb[bar];
        // Back to screen coordinates for comparing with the new thumb. An empty rectangle means no
        // thumb was drawn and must stay empty, so it is not moved.
        const Rect shown = last.empty() ? last : last.offset(w.rect.left, w.rect.top);
        // The thumb is where it was last drawn, so the visible region need not be worked out.
        if (g.thumb == shown) continue;
        const int pressed = w.tracking.pressed_part == (bar == SB_VERT ? HTVSCROLL : HTHSCROLL)
                                ? w.tracking.pressed_scroll_part
                                : SCROLL_NONE;
        // Recorded before clipping, so the new place is kept even when no part of the bar can be
        // seen.
        w.shown_thumb[bar] = shown_thumb(w, g);
        if (!visible) visible = visible_region(w, false);
        Region clip = *visible;
        clip.intersect(g.bar);
        clip.subtract(w.client);
        if (clip.empty()) continue;
        // Moving the thumb's picture is tried first, except while a page area is held down. If
        // that is ruled out or fails, the changed part of the bar is painted below.
        if (pressed != SB_PAGEUP && pressed != SB_PAGEDOWN &&
            paint_thumb_move(session_.screen(), clip, g, shown, scroll_pictures_))
            continue;
        clip.intersect(scroll_bar_change(g, shown, pressed));
        if (!clip.empty()) paint_scroll_bar(session_.screen(), clip, g, pressed);
    }
}

void WindowManager::set_scroll_range(Window& w, int bar, int lo, int hi, bool redraw) {
    ScrollBarInfo& sb = bar == SB_HORZ ? w.hscroll : w.vscroll;
    int old_pos = sb.pos;
    bool changed = sb.min != lo || sb.max != hi;
    sb.min = lo;
    sb.max = hi;
    // The position must lie within the new range: at 80 in 0 to 100, a new range of 0 to 50 brings
    // it to 50.
    sb.pos = clamp_scroll_pos(sb, sb.pos);
    // Without a redraw the bar on the screen is out of date, so it is marked for
    // redraw_stale_scroll_bars to bring up to date later.
    if (redraw) {
        redraw_scroll_bar(w, bar);
    } else if (changed || sb.pos != old_pos) {
        mark_scroll_stale(w, bar);
    }
}

void WindowManager::mark_scroll_stale(Window& w, int bar) {
    // Bits already set mean the window is in the list, so a second bar adds its bit but no second
    // entry. The bits are 1 for SB_HORZ and 2 for SB_VERT.
    const bool listed = w.scroll_stale != 0;
    w.scroll_stale |= uint8_t(1 << bar);
    if (listed) return;
    stale_scroll_bars_.push_back(w.handle);
}

int WindowManager::set_scroll_pos(Window& w, int bar, int pos, bool redraw) {
    ScrollBarInfo& sb = bar == SB_HORZ ? w.hscroll : w.vscroll;
    int old = sb.pos;
    sb.pos = clamp_scroll_pos(sb, pos);
    // Also when only the range moved the thumb since the bar was last drawn.
    if (redraw) redraw_scroll_bar(w, bar);
    return old;
}

void WindowManager::redraw_stale_scroll_bars(HTASK task) {
    // Returning true drops the entry: windows that are gone and those of this task leave the list,
    // while other tasks' windows wait for their own turn.
    std::erase_if(stale_scroll_bars_, [&](HWND h) {
        Window* w = window(h);
        if (!w) return true;
        if (w->task != task) return false;
        if (const uint8_t stale = w->scroll_stale) {
            w->scroll_stale = 0;
            redraw_scroll_bars(*w, stale & (1 << SB_HORZ), stale & (1 << SB_VERT));
        }
        return true;
    });
}

bool WindowManager::set_menu(Window& w, HMENU menu) {
    if (w.is_child()) return false;
    // A menu of 0 is allowed and takes the menu bar away; another value must name an existing
    // menu.
    if (menu && !session_.menus().get(menu)) return false;
    w.menu = menu;
    // Kept because a menu bar that comes or goes changes the client area. WM_SIZE is sent only if
    // it did change and the window has been shown before.
    Rect old_client = w.client;
    compute_client(w);
    expose(footprint(w));
    if (old_client != w.client && w.shown_once)
        send(w.handle, WM_SIZE, SIZENORMAL, MAKELONG(w.client.width(), w.client.height()));
    return true;
}

// The menu bar is not drawn alone: the whole visible frame is painted.
void WindowManager::draw_menu_bar(Window& w) { paint_nonclient(w); }

}  // namespace w16
