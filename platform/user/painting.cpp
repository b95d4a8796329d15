// Painting and regions: what of each window shows, what a change uncovers, update regions
// and their invalidation, the paint order, BeginPaint and EndPaint, and ScrollWindow.
#include "user/window_manager.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "gdi/gdi.h"
#include "kernel/scheduler.h"
#include "user/user_context.h"
#include "user/window_manager_parts.h"

namespace w16 {

namespace {

// Calls f(window) for each window that may hide part of w: the visible siblings above
// it and above each of its ancestors, and with client_only its visible children; stops
// when f returns false.
template <class F>
void for_each_above(const Window& w, bool client_only, F f) {
    // c climbs from w towards the root with p as its parent, so each turn covers the siblings at
    // one level of the tree.
    const Window* c = &w;
    for (const Window* p = w.parent; p; c = p, p = p->parent)
        for (const Window* s : p->children) {
            // Children are kept front to back: those before c lie above it, those after it cannot
            // hide it.
            if (s == c) break;
            if (s->visible() && !f(*s)) return;
        }
    // Children lie inside the client area, so they hide parts of it but do not reduce what the
    // window as a whole occupies.
    if (client_only)
        for (const Window* k : w.children)
            if (k->visible() && !f(*k)) return;
}

}  // namespace

// Counts the frame and leaves the children in, since the area they cover belongs to this window on
// the screen.
Region WindowManager::footprint(const Window& w) { return visible_region(w, false); }

// The footprint has to be taken before WS_VISIBLE goes, because a window that is not visible has
// an empty one. With the bit cleared, expose() passes over the window and reaches what lies behind
// it.
void WindowManager::hide(Window& w) {
    Region was = footprint(w);
    w.style &= ~WS_VISIBLE;
    expose(was);
}

// Hands the area to the windows from front to back; expose_children() removes from `left` what
// they cover, and the desktop colour fills the remainder.
void WindowManager::expose(const Region& area) {
    Region left = area;
    left.intersect(desktop_->rect);
    if (left.empty()) return;
    expose_children(*desktop_, left);
    if (!left.empty()) repaint_desktop(left);
}

// Each visible child takes its rectangle out of `area`, so windows further back get only what
// those in front leave. If the area spans x 0 to 100 and the front child covers 0 to 60, the next
// child sees 60 to 100. The caller gets back the part no child covered.
void WindowManager::expose_children(Window& parent, Region& area) {
    for (Window* c : parent.children) {
        if (area.empty()) return;
        if (!c->visible() || !area.intersects(c->rect)) continue;
        Region part = area;
        part.intersect(c->rect);
        area.subtract(c->rect);
        // The child's share is split: the frame part is painted at once, while the client part is
        // only invalidated and waits for the program's WM_PAINT.
        Region inside = part;
        inside.intersect(c->client);
        part.subtract(c->client);
        if (!part.empty()) paint_nonclient_part(*c, part);
        // Children take their share of the client area first.
        expose_children(*c, inside);
        // By now the recursion has cut the grandchildren out of `inside`, so the parent is asked
        // to paint only the client area that shows between them.
        invalidate_screen_region(*c, inside, true);
    }
}

// Starts from the box the window could show at most and subtracts whatever lies above it. For the
// desktop, client_only makes no difference: the result is its rectangle less the visible top-level
// windows.
Region WindowManager::visible_region(const Window& w, bool client_only) {
    const bool desktop = &w == desktop_.get();
    Region r(desktop ? desktop_->rect : visible_box(w, client_only));  // one return: no copy
    if (desktop) {
        for (Window* t : desktop_->children)
            if (t->visible()) r.subtract(t->rect);
    } else if (!r.empty()) {
        // Returning false once nothing is left ends the walk early.
        for_each_above(w, client_only, [&](const Window& s) {
            r.subtract(s.rect);
            return !r.empty();
        });
    }
    return r;
}

// The bound before covering windows are considered: the window's rectangle cut to the screen and
// to the client area of each ancestor below the desktop. One hidden ancestor makes it empty.
Rect WindowManager::visible_box(const Window& w, bool client_only) const {
    if (!w.visible()) return {};
    Rect r = (client_only ? w.client : w.rect).intersect(session_.screen().bounds());
    for (const Window* p = w.parent; p && p != desktop_.get(); p = p->parent) {
        if (!p->visible()) return {};
        r = r.intersect(p->client);
    }
    return r;
}

// A quick answer for a window that nothing overlaps. No value means that the caller must build the
// full region with visible_region(); an empty rectangle is a real answer, meaning that nothing
// shows.
std::optional<Rect> WindowManager::visible_rect(const Window& w, bool client_only) const {
    if (&w == desktop_.get()) return std::nullopt;
    Rect box = visible_box(w, client_only);
    bool cut = false;
    if (!box.empty())
        for_each_above(w, client_only, [&](const Window& s) {
            // One overlap settles it, so the walk stops there, even if the remainder would still
            // be a rectangle.
            cut = !box.intersect(s.rect).empty();
            return !cut;
        });
    if (cut) return std::nullopt;
    return box;
}

void WindowManager::repaint_desktop(const Region& screen_region) {
    session_.screen().fill_rect(screen_region, desktop_->rect, desktop_pixel());
}

void WindowManager::invalidate_screen_region(Window& w, const Region& screen_region, bool erase) {
    for (const Rect& r : screen_region.rects()) invalidate_screen_rect(w, r, erase);
}

// The update region is held in screen coordinates, and what is added here is cut to the client
// area first. Hidden windows and the desktop collect none.
void WindowManager::invalidate_screen_rect(Window& w, const Rect& screen_rect, bool erase) {
    if (!w.visible() || &w == desktop_.get()) return;
    Rect r = screen_rect.intersect(w.client);
    if (r.empty()) return;
    w.update.add(r);
    list_for_paint(w);
    // The flag is only ever raised here: a later call without erase must not cancel an erase still
    // pending for another part.
    if (erase) w.erase = true;
    session_.scheduler().note_activity();
}

// client_rect is relative to the client area, and null means all of it. With the client area at
// (100, 50), a rectangle from (10, 10) to (20, 20) becomes (110, 60) to (120, 70). The desktop is
// repainted at once instead.
void WindowManager::invalidate(Window& w, const Rect* client_rect, bool erase) {
    if (&w == desktop_.get()) {
        repaint_desktop(visible_region(w, false));
        return;
    }
    Rect r = client_rect ? client_rect->offset(w.client.left, w.client.top) : w.client;
    invalidate_screen_rect(w, r, erase);
}

// A pending erase lasts as long as any part is still invalid. The window may stay listed for
// painting; window_needing_paint() drops it at its next look.
void WindowManager::validate(Window& w, const Rect* client_rect) {
    if (client_rect) w.update.subtract(client_rect->offset(w.client.left, w.client.top));
    else w.update.clear();
    if (w.update.empty()) w.erase = false;
}

bool WindowManager::has_paint(HTASK task) { return window_needing_paint(task, 0) != nullptr; }

// The flag keeps a window from being listed twice. Handles are stored rather than pointers, so an
// entry whose window is gone is found out by lookup.
void WindowManager::list_for_paint(Window& w) {
    if (w.listed_for_paint) return;
    w.listed_for_paint = true;
    listed_for_paint_.push_back(w.handle);
}

Window* WindowManager::window_needing_paint(HTASK task, HWND filter) {
    // Asked whenever a task looks for a message, so it looks first at the few windows
    // invalidated since, and walks the tree (for the order) only when one is its task's.
    bool any = false;
    // This pass also tidies the list. Clearing the flag of a dropped window is what lets its next
    // invalidation list it again.
    std::erase_if(listed_for_paint_, [&](HWND h) {
        Window* w = window(h);
        if (w && !w->update.empty()) {
            any = any || w->task == task;
            return false;
        }
        if (w) w->listed_for_paint = false;
        return true;
    });
    if (!any) return nullptr;
    Window* within = filter ? window(filter) : desktop_.get();
    if (!within) return nullptr;
    return first_needing_paint(*within, task);
}

// A window comes before its children, and front siblings before those behind. The whole subtree is
// searched even where the parent belongs to another task.
Window* WindowManager::first_needing_paint(Window& w, HTASK task) {
    if (&w != desktop_.get() && w.task == task && !w.update.empty() && w.visible()) return &w;
    for (Window* c : w.children)
        if (Window* found = first_needing_paint(*c, task)) return found;
    return nullptr;
}

HDC WindowManager::begin_paint(Window& w, PAINTSTRUCT* ps) {
    std::memset(ps, 0, sizeof(*ps));
    HWND hwnd = w.handle;
    if (caret_.owner == hwnd) ++caret_.hide_count;
    Rect bounds;
    // The bounds and the clip both come from the update region, so they must be worked out before
    // it is cleared below.
    for (const Rect& r : w.update.rects()) bounds = bounds.unite(r.intersect(w.client));
    HDC hdc = session_.gdi().create_dc(hwnd, {w.client.left, w.client.top});
    if (DeviceContext* dc = session_.gdi().dc(hdc)) paint_clip(w, dc->clip);
    // The flag is saved and the pending state cleared before WM_ERASEBKGND is sent, so anything
    // the program invalidates while handling it stays pending for another WM_PAINT.
    bool erase = w.erase;
    w.update.clear();
    w.erase = false;
    ps->hdc = hdc;
    ps->fErase = TRUE;
    if (erase) {
        LRESULT erased = send(hwnd, WM_ERASEBKGND, hdc, 0);
        ps->fErase = erased ? FALSE : TRUE;
    }
    // rcPaint is relative to the client area: with client.left 100 and bounds.left 130, left is
    // 30. With nothing to paint it keeps the zeros set above.
    if (!bounds.empty()) {
        ps->rcPaint.left = INT(bounds.left - w.client.left);
        ps->rcPaint.top = INT(bounds.top - w.client.top);
        ps->rcPaint.right = INT(bounds.right - w.client.left);
        ps->rcPaint.bottom = INT(bounds.bottom - w.client.top);
    }
    return hdc;
}

// Limits drawing to the part that is both invalid and showing. The uncovered case needs one
// rectangle intersection instead of building the visible region.
void WindowManager::paint_clip(const Window& w, Region& clip) {
    std::optional<Rect> shown = visible_rect(w, true);
    if (!shown) {
        clip = visible_region(w, true);
        clip.intersect(w.update);
        return;
    }
    clip = w.update;
    clip.intersect(*shown);
}

// Undoes the caret hiding of begin_paint(); the test keeps the count from going below zero. The
// update region is left alone, so parts invalidated during painting remain.
void WindowManager::end_paint(Window& w, const PAINTSTRUCT* ps) {
    if (ps) session_.gdi().release_dc(ps->hdc);
    if (caret_.owner == w.handle && caret_.hide_count > 0) --caret_.hide_count;
}

// Unlike begin_paint(), this clips to all that shows, not just the invalid part, and leaves the
// update region pending.
HDC WindowManager::get_dc(Window& w) {
    Region clip = (&w == desktop_.get()) ? visible_region(w, false) : visible_region(w, true);
    return session_.gdi().create_dc(w.handle, {w.client.left, w.client.top}, clip);
}

bool WindowManager::erase_background(Window& w, HDC hdc) {
    DeviceContext* dc = session_.gdi().dc(hdc);
    if (!dc) return false;
    return session_.gdi().erase_with_class_brush(dc->clip, w.client, w.cls->wc.hbrBackground);
}

void WindowManager::scroll_window(Window& w, int dx, int dy, const Rect* scroll, const Rect* clip) {
    Rect area = w.client;
    // Both rectangles are relative to the client area, and each can only narrow the area that
    // moves.
    if (scroll) area = area.intersect(scroll->offset(w.client.left, w.client.top));
    if (clip) area = area.intersect(clip->offset(w.client.left, w.client.top));
    if (area.empty() || (!dx && !dy)) return;
    // Where nothing covers the window, what shows of the area is one rectangle.
    std::optional<Rect> shown = visible_rect(w, true);
    if (shown) *shown = shown->intersect(area);
    Region vis = shown ? Region(*shown) : visible_region(w, true);
    if (!shown) vis.intersect(area);
    session_.screen().scroll(vis, area, dx, dy);
    // What the move filled from pixels that were on screen is valid; the rest of the
    // visible area (the uncovered strip, and what came from covered parts) is not.
    Region invalid = vis;
    if (shown) {
        // Example: with 100 visible rows and dy = -10, the shifted rectangle covers -10 to 90, its
        // overlap 0 to 90 is valid, and rows 90 to 100 are left invalid.
        invalid.subtract(shown->offset(dx, dy).intersect(*shown));
    } else {
        Region valid = vis;
        valid.offset(dx, dy);
        valid.intersect(vis);
        invalid.subtract(valid);
    }
    // Pending invalid parts move with the contents.
    if (w.update.intersects(area)) {
        // The part inside the area is copied before it is subtracted, then shifted and cut to the
        // area again, so what scrolls out is forgotten and invalid parts outside the area stay
        // put.
        Region moved = w.update;
        moved.intersect(area);
        w.update.subtract(area);
        moved.offset(dx, dy);
        moved.intersect(area);
        w.update.add(moved);
    }
    // Windows erases the uncovered area when it is painted.
    invalidate_screen_region(w, invalid, true);
    // The caret follows only when no scroll rectangle was given.
    if (caret_.owner == w.handle && !scroll) {
        caret_.pos.x += dx;
        caret_.pos.y += dy;
    }
}

}  // namespace w16
