#include "user/window_manager.h"

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <strings.h>

#include "gdi/gdi.h"
#include "kernel/fault.h"
#include "kernel/module.h"
#include "kernel/scheduler.h"
#include "user/menu.h"
#include "user/metrics.h"
#include "user/user_context.h"

namespace w16 {

namespace {

bool same_name(const std::string& a, const char* b) { return b && strcasecmp(a.c_str(), b) == 0; }

// The load address of the module copy that an instance runs, 0 for none.
uintptr_t module_base_of(UserContext& session, HINSTANCE instance) {
    auto mi = session.scheduler().module_of_instance(instance);
    if (!mi || !mi->module) return 0;
    Dl_info info{};
    if (!dladdr(&mi->module->descriptor(), &info)) return 0;
    return reinterpret_cast<uintptr_t>(info.dli_fbase);
}

// The middle button's messages, which our declarations do not have yet.
constexpr UINT kMButtonDown = 0x0207;
constexpr UINT kMButtonUp = 0x0208;

// Far beyond any 16-bit coordinate, and far enough from the int limits that offsets
// and sums of such coordinates cannot overflow.
constexpr int64_t kCoordinateLimit = 1 << 24;

int bounded(int64_t v) { return int(std::clamp(v, -kCoordinateLimit, kCoordinateLimit)); }

// r moved by origin, every coordinate bounded, and never inverted: a negative size is 0.
Rect bounded_rect(const Rect& r, Point origin) {
    Rect b{bounded(int64_t(r.left) + origin.x), bounded(int64_t(r.top) + origin.y),
           bounded(int64_t(r.right) + origin.x), bounded(int64_t(r.bottom) + origin.y)};
    b.right = std::max(b.right, b.left);
    b.bottom = std::max(b.bottom, b.top);
    return b;
}

// Desktop colour of the default scheme.
Pixel desktop_pixel() { return pixel_from_colorref(sys_color(COLOR_BACKGROUND)); }

// A bar's thumb as Window::shown_thumb keeps it.
Rect shown_thumb(const Window& w, const ScrollGeometry& g) {
    return g.thumb.empty() ? Rect{} : g.thumb.offset(-w.rect.left, -w.rect.top);
}

}  // namespace

WindowManager::WindowManager(UserContext& session) : session_(session) {
    desktop_ = std::make_unique<Window>();
    desktop_->handle = new_hwnd();
    auto cls = std::make_shared<WindowClass>();
    cls->name = "#32769";  // the desktop's class, as Windows names it
    cls->instance = session.scheduler().system_instance();
    desktop_->cls = cls;
    desktop_->instance = session.scheduler().system_instance();
    desktop_->style = WS_VISIBLE | WS_CLIPCHILDREN;
    desktop_->rect = session.screen().bounds();
    desktop_->client = desktop_->rect;
    desktop_->shown_once = true;
    session.screen().fill_rect(Region(desktop_->rect), desktop_->rect, desktop_pixel());
}

WindowManager::~WindowManager() = default;

HWND WindowManager::new_hwnd() {
    // 5,120 handles, more than limits::windows, so a free one is always found; the
    // desktop's is never given again.
    do {
        next_hwnd_ = uint16_t(next_hwnd_ + 0x0C);
        if (next_hwnd_ < 0x1000) next_hwnd_ = 0x1000;
    } while (windows_.count(next_hwnd_) || (desktop_ && desktop_->handle == next_hwnd_));
    return next_hwnd_;
}

// ---------------------------------------------------------------- classes

bool WindowManager::register_class(const WNDCLASS& wc, const std::string& module) {
    if (!wc.lpszClassName || !*wc.lpszClassName || !wc.lpfnWndProc) return false;
    for (auto& c : classes_)
        if (c->module == module && same_name(c->name, wc.lpszClassName)) return false;
    auto cls = std::make_shared<WindowClass>();
    cls->name = wc.lpszClassName;
    cls->wc = wc;
    cls->wc.lpszClassName = nullptr;
    cls->wc.lpszMenuName = nullptr;
    cls->instance = wc.hInstance;
    cls->module = module;
    cls->module_base = module_base_of(session_, wc.hInstance);
    classes_.push_back(cls);
    return true;
}

bool WindowManager::unregister_class(const char* name, HINSTANCE instance) {
    auto mi = session_.scheduler().module_of_instance(instance);
    std::string module = mi ? mi->name : "";
    for (auto it = classes_.begin(); it != classes_.end(); ++it)
        if ((*it)->module == module && same_name((*it)->name, name)) {
            for (auto& [h, w] : windows_)
                if (w->cls == *it) return false;
            classes_.erase(it);
            return true;
        }
    return false;
}

std::shared_ptr<WindowClass> WindowManager::find_class(const char* name, HINSTANCE instance) {
    auto mi = session_.scheduler().module_of_instance(instance);
    std::string module = mi ? mi->name : "";
    for (auto& c : classes_)
        if (c->module == module && same_name(c->name, name)) return c;
    for (auto& c : classes_)
        if ((c->wc.style & CS_GLOBALCLASS) && same_name(c->name, name)) return c;
    return nullptr;
}

void WindowManager::release_module_classes(const std::string& module, HTASK ending, Scheduler& scheduler) {
    // A class lasts while any instance of its module runs.
    for (auto& t : scheduler.tasks())
        if (t->handle != ending && t->state != Task::State::finished && t->module &&
            t->module->name == module)
            return;
    std::erase_if(classes_, [&](const std::shared_ptr<WindowClass>& c) { return c->module == module; });
}

// ---------------------------------------------------------------- windows

Window* WindowManager::window(HWND hwnd) {
    if (hwnd == desktop_->handle) return desktop_.get();
    auto it = windows_.find(hwnd);
    return it == windows_.end() || it->second->destroying ? nullptr : it->second.get();
}

void WindowManager::all_windows(Window& w, std::vector<Window*>& out) {
    out.push_back(&w);
    for (Window* c : w.children) all_windows(*c, out);
}

std::vector<Window*> WindowManager::top_level_windows() { return desktop_->children; }

void WindowManager::collect_descendants(Window& w, std::vector<HWND>& out) {
    for (Window* c : w.children) {
        out.push_back(c->handle);
        collect_descendants(*c, out);
    }
}

bool WindowManager::is_descendant(const Window& w, const Window& ancestor) const {
    for (const Window* p = w.parent; p; p = p->parent)
        if (p == &ancestor) return true;
    return false;
}

NcState WindowManager::nc_state(const Window& w) const {
    NcState s;
    s.window = w.rect;
    s.style = w.style;
    s.active = w.handle == active_;
    s.caption = w.text;
    s.menu = w.is_child() ? 0 : w.menu;
    s.menu_items = s.menu ? session_.menus().get(s.menu) : nullptr;
    s.hscroll = w.hscroll;
    s.vscroll = w.vscroll;
    s.pressed_part = w.tracking.pressed_part;
    s.pressed_scroll_part = w.tracking.pressed_scroll_part;
    s.menu_highlight = w.tracking.menu_highlight;
    if (w.tracking.thumb_bar == SB_HORZ) s.hscroll.pos = w.tracking.thumb_pos;
    if (w.tracking.thumb_bar == SB_VERT) s.vscroll.pos = w.tracking.thumb_pos;
    if (w.style & WS_MINIMIZE) {
        s.class_icon = w.cls->wc.hIcon;
        s.icon_image = icons_.image(s.class_icon);
    }
    return s;
}

Rect WindowManager::icon_place(const Window& w) const {
    const Point cell = icon_cell_size();
    const int sw = session_.screen().width(), sh = session_.screen().height();
    const int per_row = std::max(1, sw / cell.x);
    // Row by row upwards from the bottom left, the first cell no other icon overlaps.
    for (int slot = 0;; ++slot) {
        const int x = (slot % per_row) * cell.x, y = sh - (slot / per_row + 1) * cell.y;
        const Rect r{x, y, x + cell.x, y + cell.y};
        bool free = true;
        for (const Window* t : desktop_->children)
            if (t != &w && (t->style & WS_MINIMIZE) && t->visible() && !t->rect.intersect(r).empty())
                free = false;
        if (free || y < cell.y) return r;
    }
}

NcLayout WindowManager::layout(const Window& w) const { return nc_layout(nc_state(w)); }

int WindowManager::hit_test(const Window& w, Point p) const {
    NcState s = nc_state(w);
    return nc_hit_test(s, nc_layout(s), p);
}

void WindowManager::compute_client(Window& w) {
    if (&w == desktop_.get()) return;
    w.client = layout(w).client;
    if (w.client.right < w.client.left) w.client.right = w.client.left;
    if (w.client.bottom < w.client.top) w.client.bottom = w.client.top;
}

Rect WindowManager::default_placement(int& x, int& y, int& w, int& h, DWORD style) {
    int sw = session_.screen().width(), sh = session_.screen().height();
    int step = system_metric(SM_CYCAPTION, sw, sh) + system_metric(SM_CYFRAME, sw, sh);
    if (x == CW_USEDEFAULT) {
        int n = cascade_++ % 8;
        x = n * step;
        y = n * step;
    }
    if (w == CW_USEDEFAULT) {
        w = sw * 3 / 4;
        h = sh * 3 / 4;
    }
    (void)style;
    return {x, y, x + w, y + h};
}

HWND WindowManager::create_window(const char* class_name, const char* text, DWORD style, int x,
                                  int y, int w, int h, HWND parent_handle, HMENU menu,
                                  HINSTANCE instance, void*) {
    if (windows_.size() >= limits::windows) return 0;
    auto cls = find_class(class_name, instance);
    if (!cls) return 0;
    Window* parent = desktop_.get();
    Window* owner = nullptr;
    if (parent_handle) {
        Window* p = window(parent_handle);
        if (!p) return 0;
        if (style & WS_CHILD) parent = p;
        else owner = p;
    } else if (style & WS_CHILD) {
        return 0;
    }
    auto win = std::make_unique<Window>();
    Window& wnd = *win;
    wnd.handle = new_hwnd();
    wnd.cls = cls;
    Task* t = session_.scheduler().running_task();
    wnd.task = t ? t->handle : 0;
    wnd.instance = instance;
    wnd.parent = parent;
    wnd.owner = owner;
    wnd.style = style & ~WS_VISIBLE;
    wnd.text = text ? text : "";
    wnd.proc = cls->wc.lpfnWndProc;
    uintptr_t base = module_base_of(session_, instance);
    if (cls->module_base && base && base != cls->module_base)
        wnd.proc = reinterpret_cast<WNDPROCFN>(reinterpret_cast<uintptr_t>(wnd.proc) - cls->module_base + base);
    wnd.menu = menu;
    wnd.extra.assign(size_t(std::max<int>(0, cls->wc.cbWndExtra)), 0);
    if (parent == desktop_.get()) {
        default_placement(x, y, w, h, style);
        wnd.rect = bounded_rect({x, y, x + w, y + h}, {});
    } else {
        if (x == CW_USEDEFAULT) x = y = 0;
        if (w == CW_USEDEFAULT) w = h = 0;
        wnd.rect = bounded_rect({x, y, x + w, y + h}, {parent->client.left, parent->client.top});
    }
    wnd.restore_rect = wnd.rect;
    compute_client(wnd);
    HWND hwnd = wnd.handle;
    // New windows go on top of their siblings (below open menus); owned windows above
    // their owner.
    auto at = parent->children.begin();
    while (at != parent->children.end() && (*at)->topmost) ++at;
    parent->children.insert(at, &wnd);
    windows_[hwnd] = std::move(win);

    if (!send(hwnd, WM_NCCREATE, 0, 0) || !window(hwnd)) {
        destroy_window(hwnd);
        return 0;
    }
    if (send(hwnd, WM_CREATE, 0, 0) == -1 || !window(hwnd)) {
        destroy_window(hwnd);
        return 0;
    }
    if (style & WS_VISIBLE) show_window(hwnd, SW_SHOW);
    return hwnd;
}

void WindowManager::remove_from_parent(Window& w) {
    if (w.parent) std::erase(w.parent->children, &w);
}

void WindowManager::destroy_tree(Window& w, bool send_messages) {
    HWND hwnd = w.handle;
    w.style &= ~WS_VISIBLE;
    if (send_messages) call_proc(w, WM_DESTROY, 0, 0);
    std::vector<HWND> kids;
    for (Window* c : w.children) kids.push_back(c->handle);
    for (HWND k : kids)
        if (auto it = windows_.find(k); it != windows_.end()) destroy_tree(*it->second, send_messages);
    if (send_messages)
        if (auto it = windows_.find(hwnd); it != windows_.end()) call_proc(*it->second, WM_NCDESTROY, 0, 0);
    w.destroying = true;
    if (w.system_menu) session_.menus().destroy(w.system_menu);
    session_.gdi().release_dcs_of(hwnd);
    for (Timer& t : timers_)
        if (t.used && t.hwnd == hwnd) t = Timer{};
    if (caret_.owner == hwnd) caret_ = Caret{};
    if (focus_ == hwnd) focus_ = 0;
    if (capture_ == hwnd) capture_ = 0;
    if (active_ == hwnd) active_ = 0;
}

void WindowManager::forget_destroyed() {
    std::vector<HWND> gone;
    for (auto& [h, o] : windows_)
        if (o->destroying) gone.push_back(h);
        else if (o->owner && o->owner->destroying) o->owner = nullptr;
    for (HWND h : gone) remove_from_parent(*windows_[h]);
    for (HWND h : gone) windows_.erase(h);
}

bool WindowManager::destroy_window(HWND hwnd) {
    Window* w = window(hwnd);
    if (!w || w == desktop_.get()) return false;
    bool was_active = active_ == hwnd || (window(active_) && is_descendant(*window(active_), *w));
    HWND owner = w->owner ? w->owner->handle : 0;
    // Owned windows go with their owner.
    std::vector<HWND> owned;
    for (auto& [h, o] : windows_)
        if (o->owner == w && !o->destroying) owned.push_back(h);
    for (HWND h : owned) destroy_window(h);
    w = window(hwnd);
    if (!w) return true;
    if (w->style & WS_VISIBLE) send(hwnd, WM_SHOWWINDOW, FALSE, 0);
    w = window(hwnd);
    if (!w) return true;
    // Off the screen before it hears WM_DESTROY, as on Windows: a program that ends its
    // task from there (every console program does) leaves nothing behind.
    hide(*w);
    destroy_tree(*w, true);
    forget_destroyed();
    if (was_active) {
        // Activation passes to the owner, or to the next top-level window.
        HWND next = 0;
        if (Window* o = window(owner); o && o->visible()) next = owner;
        else next = next_to_activate(false);
        if (next) activate(next);
    }
    session_.scheduler().note_activity();
    return true;
}

void WindowManager::release_task(HTASK task) {
    // Windows of an ending task go without messages: its code must not run any more.
    std::vector<HWND> mine;
    for (Window* t : desktop_->children)
        if (t->task == task) mine.push_back(t->handle);
    bool changed = false;
    for (HWND h : mine) {
        Window* w = window(h);
        if (!w) continue;
        hide(*w);
        destroy_tree(*w, false);
        changed = true;
    }
    for (Timer& t : timers_)
        if (t.used && t.task == task) t = Timer{};
    if (!changed) return;
    forget_destroyed();
    if (!window(active_)) activate(next_to_activate(true));
}

HWND WindowManager::next_to_activate(bool minimized_too) {
    // An open menu lies above every window but is never the active one.
    for (Window* t : desktop_->children)
        if (t->visible() && !t->topmost && (minimized_too || !(t->style & WS_MINIMIZE))) return t->handle;
    return 0;
}

bool WindowManager::show_window(HWND hwnd, int cmd) {
    Window* w = window(hwnd);
    if (!w || w == desktop_.get()) return false;
    bool was_visible = w->visible();
    if (cmd == SW_HIDE) {
        if (!was_visible) return false;
        send(hwnd, WM_SHOWWINDOW, FALSE, 0);
        w = window(hwnd);
        if (!w) return true;
        hide(*w);
        if (active_ == hwnd) {
            active_ = 0;
            activate(next_to_activate(true));
        }
        return true;
    }
    int sw = session_.screen().width(), sh = session_.screen().height();
    Rect target = w->rect;
    DWORD style = w->style;
    if (cmd == SW_MINIMIZE || cmd == SW_SHOWMINIMIZED || cmd == SW_SHOWMINNOACTIVE) {
        if (!(style & (WS_MINIMIZE | WS_MAXIMIZE))) w->restore_rect = w->rect;
        if (!(style & WS_MINIMIZE)) target = icon_place(*w);
        style = (style | WS_MINIMIZE) & ~WS_MAXIMIZE;
    } else if (cmd == SW_MAXIMIZE) {
        if (!(style & (WS_MINIMIZE | WS_MAXIMIZE))) w->restore_rect = w->rect;
        style = (style | WS_MAXIMIZE) & ~WS_MINIMIZE;
        int f = (style & WS_THICKFRAME) ? system_metric(SM_CXFRAME, sw, sh) : 0;
        target = {-f, -f, sw + f, sh + f};
    } else if (cmd == SW_RESTORE || ((style & (WS_MINIMIZE | WS_MAXIMIZE)) && cmd == SW_SHOWNORMAL)) {
        if (style & (WS_MINIMIZE | WS_MAXIMIZE)) target = w->restore_rect;
        style &= ~(WS_MINIMIZE | WS_MAXIMIZE);
    }
    if (!was_visible) {
        send(hwnd, WM_SHOWWINDOW, TRUE, 0);
        w = window(hwnd);
        if (!w) return false;
    }
    bool geometry = target != w->rect || style != w->style;
    if (geometry || !was_visible) {
        Region was = footprint(*w);
        w->style = style | WS_VISIBLE;
        w->rect = target;
        compute_client(*w);
        was.add(footprint(*w));
        expose(was);
    }
    // The first showing tells the window its size before anything is painted.
    if (!w->shown_once || geometry) {
        w->shown_once = true;
        WPARAM kind = (w->style & WS_MINIMIZE) ? SIZEICONIC : (w->style & WS_MAXIMIZE) ? SIZEFULLSCREEN : SIZENORMAL;
        send(hwnd, WM_SIZE, kind, MAKELONG(w->client.width(), w->client.height()));
        if ((w = window(hwnd)) == nullptr) return was_visible;
        Point origin{w->client.left - w->parent->client.left, w->client.top - w->parent->client.top};
        send(hwnd, WM_MOVE, 0, MAKELONG(origin.x, origin.y));
        if ((w = window(hwnd)) == nullptr) return was_visible;
    }
    bool activate_it = !w->is_child() && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWNA &&
                       cmd != SW_SHOWMINNOACTIVE && cmd != SW_MINIMIZE;
    if (activate_it) activate(hwnd);
    session_.scheduler().note_activity();
    return was_visible;
}

void WindowManager::set_window_rect(Window& w, Rect r, bool repaint) {
    if (&w == desktop_.get()) return;
    HWND hwnd = w.handle;
    Point origin = w.is_child() ? Point{w.parent->client.left, w.parent->client.top} : Point{};
    r = bounded_rect(r, origin);
    if (r == w.rect) return;
    Rect old_client = w.client;
    Region was = footprint(w);
    int dx = r.left - w.rect.left, dy = r.top - w.rect.top;
    w.rect = r;
    compute_client(w);
    // Children move with their parent.
    std::vector<Window*> kids;
    all_windows(w, kids);
    for (Window* k : kids)
        if (k != &w) {
            k->rect = k->rect.offset(dx, dy);
            compute_client(*k);
        }
    Region now = footprint(w);
    if (repaint) {
        was.add(now);
        expose(was);
    } else {
        // Only what changed hands: the window keeps what it still covers, unpainted.
        Region gained = now;
        gained.subtract(was);
        was.subtract(now);
        was.add(gained);
        expose(was);
    }
    Window* again = window(hwnd);
    if (!again) return;
    bool sized = old_client.width() != w.client.width() || old_client.height() != w.client.height();
    if (sized) {
        send(hwnd, WM_SIZE, SIZENORMAL, MAKELONG(w.client.width(), w.client.height()));
        again = window(hwnd);
        if (again && (again->cls->wc.style & (CS_HREDRAW | CS_VREDRAW)))
            invalidate(*again, nullptr, true);
    }
    if ((again = window(hwnd)) != nullptr && (dx || dy)) {
        Point origin{again->client.left - again->parent->client.left,
                     again->client.top - again->parent->client.top};
        send(hwnd, WM_MOVE, 0, MAKELONG(origin.x, origin.y));
    }
    session_.scheduler().note_activity();
}

void WindowManager::set_text(Window& w, const char* text) {
    w.text = text ? text : "";
    if (w.visible()) paint_nonclient(w);
    if (w.handle == active_) session_.backend().set_title(w.text);
}

// ---------------------------------------------------------------- geometry changes

Region WindowManager::footprint(const Window& w) { return visible_region(w, false); }

void WindowManager::hide(Window& w) {
    Region was = footprint(w);
    w.style &= ~WS_VISIBLE;
    expose(was);
}

void WindowManager::expose(const Region& area) {
    Region left = area;
    left.intersect(desktop_->rect);
    if (left.empty()) return;
    expose_children(*desktop_, left);
    if (!left.empty()) repaint_desktop(left);
}

void WindowManager::expose_children(Window& parent, Region& area) {
    for (Window* c : parent.children) {
        if (area.empty()) return;
        if (!c->visible() || !area.intersects(c->rect)) continue;
        Region part = area;
        part.intersect(c->rect);
        area.subtract(c->rect);
        Region inside = part;
        inside.intersect(c->client);
        part.subtract(c->client);
        if (!part.empty()) paint_nonclient_part(*c, part);
        // Children take their share of the client area first.
        expose_children(*c, inside);
        invalidate_screen_region(*c, inside, true);
    }
}

Region WindowManager::visible_region(const Window& w, bool client_only) {
    if (&w == desktop_.get()) {
        Region r(desktop_->rect);
        for (Window* t : desktop_->children)
            if (t->visible()) r.subtract(t->rect);
        return r;
    }
    for (const Window* p = &w; p && p != desktop_.get(); p = p->parent)
        if (!p->visible()) return {};
    Region r(client_only ? w.client : w.rect);
    r.intersect(session_.screen().bounds());
    // Clipped by every ancestor's client area, and by the siblings above each of them.
    const Window* c = &w;
    for (const Window* p = w.parent; p; c = p, p = p->parent) {
        if (p != desktop_.get()) r.intersect(p->client);
        for (const Window* s : p->children) {
            if (s == c || r.empty()) break;
            if (s->visible()) r.subtract(s->rect);
        }
    }
    if (client_only)
        for (const Window* k : w.children)
            if (k->visible()) r.subtract(k->rect);
    return r;
}

void WindowManager::repaint_desktop(const Region& screen_region) {
    session_.screen().fill_rect(screen_region, desktop_->rect, desktop_pixel());
}

void WindowManager::paint_nonclient(Window& w) {
    if (&w == desktop_.get() || !w.visible()) return;
    w.scroll_stale = false;
    Region clip = visible_region(w, false);
    clip.subtract(w.client);
    if (clip.empty()) return;
    NcState s = nc_state(w);
    NcLayout layout = nc_layout(s);
    nc_paint(session_.screen(), clip, s, layout);
    for (int bar : {SB_HORZ, SB_VERT})
        w.shown_thumb[bar] = shown_thumb(w, nc_scroll_geometry(s, layout, bar == SB_VERT));
}

void WindowManager::paint_nonclient_part(Window& w, const Region& part) {
    NcState s = nc_state(w);
    NcLayout layout = nc_layout(s);
    // The rest of a bar keeps the thumb it was drawn with: one whose thumb has moved
    // since is drawn whole, so that it never shows two.
    for (int bar : {SB_HORZ, SB_VERT})
        if (shown_thumb(w, nc_scroll_geometry(s, layout, bar == SB_VERT)) != w.shown_thumb[bar]) {
            paint_nonclient(w);
            return;
        }
    nc_paint(session_.screen(), part, s, layout);
}

void WindowManager::redraw_scroll_bar(Window& w, int bar) {
    if (&w == desktop_.get() || !w.visible()) return;
    NcState s = nc_state(w);
    const ScrollGeometry g = nc_scroll_geometry(s, nc_layout(s), bar == SB_VERT);
    const int pressed = s.pressed_part == (bar == SB_VERT ? HTVSCROLL : HTHSCROLL)
                            ? s.pressed_scroll_part
                            : SCROLL_NONE;
    const Rect& shown = w.shown_thumb[bar];
    Region clip = scroll_bar_change(g, shown.empty() ? shown : shown.offset(w.rect.left, w.rect.top),
                                    pressed);
    if (clip.empty()) return;
    clip.intersect(visible_region(w, false));
    clip.subtract(w.client);
    w.shown_thumb[bar] = shown_thumb(w, g);
    if (!clip.empty()) paint_scroll_bar(session_.screen(), clip, g, pressed);
}

// ---------------------------------------------------------------- painting

void WindowManager::invalidate_screen_region(Window& w, const Region& screen_region, bool erase) {
    if (!w.visible() || &w == desktop_.get()) return;
    Region r = screen_region;
    r.intersect(w.client);
    if (r.empty()) return;
    w.update.add(r);
    list_for_paint(w);
    if (erase) w.erase = true;
    session_.scheduler().note_activity();
}

void WindowManager::invalidate(Window& w, const Rect* client_rect, bool erase) {
    if (&w == desktop_.get()) {
        repaint_desktop(visible_region(w, false));
        return;
    }
    Rect r = client_rect ? client_rect->offset(w.client.left, w.client.top) : w.client;
    invalidate_screen_region(w, Region(r), erase);
}

void WindowManager::validate(Window& w, const Rect* client_rect) {
    if (client_rect) w.update.subtract(client_rect->offset(w.client.left, w.client.top));
    else w.update.clear();
    if (w.update.empty()) w.erase = false;
}

bool WindowManager::has_paint(HTASK task) { return window_needing_paint(task, 0) != nullptr; }

void WindowManager::list_for_paint(Window& w) {
    if (w.listed_for_paint) return;
    w.listed_for_paint = true;
    listed_for_paint_.push_back(w.handle);
}

Window* WindowManager::window_needing_paint(HTASK task, HWND filter) {
    // Asked whenever a task looks for a message, so it looks first at the few windows
    // invalidated since, and walks the tree (for the order) only when one is its task's.
    bool any = false;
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
    Region update = w.update;
    update.intersect(w.client);
    Rect bounds = update.bounds();
    Region clip = visible_region(w, true);
    clip.intersect(update);
    HDC hdc = session_.gdi().create_dc(hwnd, {w.client.left, w.client.top}, clip);
    bool erase = w.erase;
    w.update.clear();
    w.erase = false;
    ps->hdc = hdc;
    ps->fErase = TRUE;
    if (erase) {
        LRESULT erased = send(hwnd, WM_ERASEBKGND, hdc, 0);
        ps->fErase = erased ? FALSE : TRUE;
    }
    if (!bounds.empty()) {
        ps->rcPaint.left = INT(bounds.left - w.client.left);
        ps->rcPaint.top = INT(bounds.top - w.client.top);
        ps->rcPaint.right = INT(bounds.right - w.client.left);
        ps->rcPaint.bottom = INT(bounds.bottom - w.client.top);
    }
    return hdc;
}

void WindowManager::end_paint(Window& w, const PAINTSTRUCT* ps) {
    if (ps) session_.gdi().release_dc(ps->hdc);
    if (caret_.owner == w.handle && caret_.hide_count > 0) --caret_.hide_count;
}

HDC WindowManager::get_dc(Window& w) {
    Region clip = (&w == desktop_.get()) ? visible_region(w, false) : visible_region(w, true);
    return session_.gdi().create_dc(w.handle, {w.client.left, w.client.top}, clip);
}

bool WindowManager::erase_background(Window& w, HDC hdc) {
    DeviceContext* dc = session_.gdi().dc(hdc);
    if (!dc) return false;
    return session_.gdi().fill_with_class_brush(dc->clip, w.client, w.cls->wc.hbrBackground);
}

void WindowManager::scroll_window(Window& w, int dx, int dy, const Rect* scroll, const Rect* clip) {
    Rect area = w.client;
    if (scroll) area = area.intersect(scroll->offset(w.client.left, w.client.top));
    if (clip) area = area.intersect(clip->offset(w.client.left, w.client.top));
    if (area.empty() || (!dx && !dy)) return;
    Region vis = visible_region(w, true);
    vis.intersect(area);
    session_.screen().scroll(vis, area, dx, dy);
    // What the move filled from pixels that were on screen is valid; the rest of the
    // visible area (the uncovered strip, and what came from covered parts) is not.
    Region valid = vis;
    valid.offset(dx, dy);
    valid.intersect(vis);
    Region invalid = vis;
    invalid.subtract(valid);
    // Pending invalid parts move with the contents.
    Region moved = w.update;
    moved.intersect(area);
    w.update.subtract(area);
    moved.offset(dx, dy);
    moved.intersect(area);
    w.update.add(moved);
    // Windows erases the uncovered area when it is painted.
    invalidate_screen_region(w, invalid, true);
    if (caret_.owner == w.handle && !scroll) {
        caret_.pos.x += dx;
        caret_.pos.y += dy;
    }
}

uint64_t WindowManager::next_caret_blink() {
    Window* w = window(caret_.owner);
    if (!w || caret_.hide_count > 0 || !w->visible()) return UINT64_MAX;
    uint64_t now = session_.scheduler().now();
    return now + 500 - (now - caret_.epoch) % 500;
}

void WindowManager::present() {
    Surface& s = session_.screen();
    // The caret is shown only while presenting: the framebuffer itself never holds it.
    Rect cr = caret_screen_rect();
    if (cr != presented_caret_) {
        s.add_damage(presented_caret_);
        s.add_damage(cr);
        presented_caret_ = cr;
    }
    if (s.damage().empty()) return;
    Region clip;
    if (!cr.empty()) {
        if (Window* w = window(caret_.owner)) clip = visible_region(*w, true);
        s.invert_rect(clip, cr);
    }
    session_.backend().present(s, s.damage());
    if (!cr.empty()) s.invert_rect(clip, cr);
    s.clear_damage();
}

bool WindowManager::with_caret(const std::function<bool()>& fn) {
    Surface& s = session_.screen();
    Rect cr = caret_screen_rect();
    Region clip;
    if (!cr.empty()) {
        if (Window* w = window(caret_.owner)) clip = visible_region(*w, true);
        s.invert_rect(clip, cr);
    }
    bool ok = fn();
    if (!cr.empty()) s.invert_rect(clip, cr);
    return ok;
}


Rect WindowManager::caret_screen_rect() {
    Window* w = window(caret_.owner);
    if (!w || caret_.hide_count > 0 || !w->visible()) return {};
    uint64_t phase = (session_.scheduler().now() - caret_.epoch) / 500;
    if (phase % 2) return {};
    Rect r{caret_.pos.x, caret_.pos.y, caret_.pos.x + std::max(1, caret_.width),
           caret_.pos.y + std::max(1, caret_.height)};
    return r.offset(w->client.left, w->client.top).intersect(w->client);
}

// ---------------------------------------------------------------- scroll bars and menus

void WindowManager::set_scroll_range(Window& w, int bar, int lo, int hi, bool redraw) {
    ScrollBarInfo& sb = bar == SB_HORZ ? w.hscroll : w.vscroll;
    int old_pos = sb.pos;
    bool changed = sb.min != lo || sb.max != hi;
    sb.min = lo;
    sb.max = hi;
    sb.pos = clamp_scroll_pos(sb, sb.pos);
    if (redraw) {
        redraw_scroll_bar(w, bar);
    } else if (changed || sb.pos != old_pos) {
        mark_scroll_stale(w);
    }
}

void WindowManager::mark_scroll_stale(Window& w) {
    if (w.scroll_stale) return;
    w.scroll_stale = true;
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
    std::erase_if(stale_scroll_bars_, [&](HWND h) {
        Window* w = window(h);
        if (!w) return true;
        if (w->task != task) return false;
        if (w->scroll_stale) {
            w->scroll_stale = false;
            redraw_scroll_bar(*w, SB_HORZ);
            redraw_scroll_bar(*w, SB_VERT);
        }
        return true;
    });
}

bool WindowManager::set_menu(Window& w, HMENU menu) {
    if (w.is_child()) return false;
    if (menu && !session_.menus().get(menu)) return false;
    w.menu = menu;
    Rect old_client = w.client;
    compute_client(w);
    expose(footprint(w));
    if (old_client != w.client && w.shown_once)
        send(w.handle, WM_SIZE, SIZENORMAL, MAKELONG(w.client.width(), w.client.height()));
    return true;
}

void WindowManager::draw_menu_bar(Window& w) { paint_nonclient(w); }

// ---------------------------------------------------------------- focus and activation

HWND WindowManager::set_focus(HWND hwnd) {
    HWND old = focus_;
    if (hwnd == old) return old;
    if (hwnd && !window(hwnd)) return 0;
    focus_ = hwnd;
    if (old && window(old)) send(old, WM_KILLFOCUS, hwnd, 0);
    if (hwnd && focus_ == hwnd && window(hwnd)) send(hwnd, WM_SETFOCUS, old, 0);
    return old;
}

void WindowManager::activate(HWND hwnd) {
    Window* w = window(hwnd);
    if (!w || w->is_child() || w == desktop_.get()) return;
    // Bring it, and the windows it owns, to the top.
    if (desktop_->children.empty() || desktop_->children.front() != w) {
        // Windows only rise here: what is to be repainted is what the risen ones gained.
        std::vector<std::pair<Window*, Region>> risen;
        risen.emplace_back(w, footprint(*w));
        for (Window* t : desktop_->children)
            if (t->owner == w) risen.emplace_back(t, footprint(*t));
        std::erase(desktop_->children, w);
        desktop_->children.insert(desktop_->children.begin(), w);
        std::vector<Window*> owned;
        for (Window* t : desktop_->children)
            if (t->owner == w) owned.push_back(t);
        for (Window* o : owned) {
            std::erase(desktop_->children, o);
            desktop_->children.insert(desktop_->children.begin(), o);
        }
        std::vector<Window*> topmost;
        for (Window* t : desktop_->children)
            if (t->topmost) topmost.push_back(t);
        for (auto it = topmost.rbegin(); it != topmost.rend(); ++it) {
            std::erase(desktop_->children, *it);
            desktop_->children.insert(desktop_->children.begin(), *it);
        }
        Region gained;
        for (auto& [t, before] : risen) {
            Region now = footprint(*t);
            now.subtract(before);
            gained.add(now);
        }
        expose(gained);
    }
    HWND old = active_;
    if (old == hwnd) return;
    active_ = hwnd;
    if (Window* o = window(old)) {
        paint_nonclient(*o);
        send(old, WM_ACTIVATE, 0, MAKELONG(hwnd, 0));
    }
    if ((w = window(hwnd)) == nullptr) return;
    paint_nonclient(*w);
    session_.backend().set_title(w->text);
    send(hwnd, WM_ACTIVATE, 1, MAKELONG(old, (w->style & WS_MINIMIZE) ? 1 : 0));
    // The focus stays with no window but the active one: an icon takes none, and keys
    // then go to the icon.
    Window* f = window(focus_);
    while (f && f->parent != desktop_.get()) f = f->parent;
    if (f && f->handle != active_) set_focus(0);
}

bool WindowManager::enable(Window& w, bool on) {
    bool was_disabled = !w.enabled;
    w.enabled = on;
    if (on) w.style &= ~WS_DISABLED;
    else w.style |= WS_DISABLED;
    if (!on && (focus_ == w.handle)) set_focus(0);
    return was_disabled;
}

// ---------------------------------------------------------------- messages

LRESULT WindowManager::call_proc(Window& w, UINT msg, WPARAM wp, LPARAM lp) {
    if (!w.proc) return DefWindowProc(w.handle, msg, wp, lp);
    return call_program([&] { return w.proc(w.handle, msg, wp, lp); });
}

LRESULT WindowManager::send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Window* w = window(hwnd);
    if (!w) return 0;
    if (w == desktop_.get()) return 0;
    Task* self = session_.scheduler().running_task();
    if (self && self->handle == w->task) return call_proc(*w, msg, wp, lp);
    HTASK target = w->task;
    return session_.scheduler().call_in_task(target, [this, hwnd, msg, wp, lp]() -> LRESULT {
        Window* again = window(hwnd);
        return again ? call_proc(*again, msg, wp, lp) : 0;
    });
}

bool WindowManager::post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    Task* t = nullptr;
    if (hwnd) {
        Window* w = window(hwnd);
        if (!w || w == desktop_.get()) return false;
        t = session_.scheduler().task(w->task);
    } else {
        t = session_.scheduler().running_task();
    }
    if (!t) return false;
    QueuedMessage q;
    q.msg.hwnd = hwnd;
    q.msg.message = msg;
    q.msg.wParam = wp;
    q.msg.lParam = lp;
    q.msg.time = DWORD(session_.scheduler().now());
    q.msg.pt = {INT(cursor_pos_.x), INT(cursor_pos_.y)};
    t->posted.push_back(q);
    session_.scheduler().note_activity();
    return true;
}

// ---------------------------------------------------------------- timers

UINT WindowManager::set_timer(HWND hwnd, UINT id, UINT period, FARPROC proc) {
    if (hwnd && !window(hwnd)) return 0;
    Task* t = session_.scheduler().running_task();
    uint64_t due = session_.scheduler().now() + std::max<UINT>(period, 1);
    if (hwnd)
        for (Timer& tm : timers_)
            if (tm.used && tm.hwnd == hwnd && tm.id == id) {
                tm.period = period;
                tm.due = due;
                tm.proc = proc;
                return id;
            }
    for (size_t i = 0; i < timers_.size(); ++i) {
        Timer& tm = timers_[i];
        if (tm.used) continue;
        tm.used = true;
        tm.hwnd = hwnd;
        tm.id = hwnd ? id : UINT(i + 1);
        tm.period = period;
        tm.due = due;
        tm.proc = proc;
        tm.task = t ? t->handle : 0;
        return hwnd ? (id ? id : UINT(1)) : tm.id;
    }
    return 0;
}

bool WindowManager::kill_timer(HWND hwnd, UINT id) {
    for (Timer& tm : timers_)
        if (tm.used && tm.hwnd == hwnd && tm.id == id) {
            tm = Timer{};
            return true;
        }
    return false;
}

bool WindowManager::has_due_timer(HTASK task, uint64_t now) {
    for (const Timer& tm : timers_)
        if (tm.used && tm.task == task && tm.due <= now) return true;
    return false;
}

bool WindowManager::take_due_timer(HTASK task, HWND filter, MSG& msg, bool remove) {
    uint64_t now = session_.scheduler().now();
    Timer* best = nullptr;
    for (Timer& tm : timers_)
        if (tm.used && tm.task == task && tm.due <= now && (!filter || tm.hwnd == filter))
            if (!best || tm.due < best->due) best = &tm;
    if (!best) return false;
    // Timer messages do not pile up: one is made when the timer is due, then it
    // starts its period again.
    if (remove) best->due = now + std::max<UINT>(best->period, 1);
    msg = MSG{};
    msg.hwnd = best->hwnd;
    msg.message = WM_TIMER;
    msg.wParam = best->id;
    msg.lParam = best->proc ? LPARAM(best - timers_.data() + 1) : 0;
    msg.time = DWORD(now);
    msg.pt = {INT(cursor_pos_.x), INT(cursor_pos_.y)};
    return true;
}

size_t WindowManager::timer_count() const {
    size_t n = 0;
    for (const Timer& tm : timers_)
        if (tm.used) ++n;
    return n;
}

FARPROC WindowManager::timer_proc(LPARAM slot) const {
    if (slot < 1 || slot > LPARAM(timers_.size())) return nullptr;
    const Timer& tm = timers_[size_t(slot - 1)];
    return tm.used ? tm.proc : nullptr;
}

uint64_t WindowManager::next_timer_due_after(uint64_t now) {
    uint64_t next = UINT64_MAX;
    for (const Timer& tm : timers_)
        if (tm.used && tm.due > now) next = std::min(next, tm.due);
    return next;
}

// ---------------------------------------------------------------- input

uint16_t WindowManager::key_state(int vk) const {
    if (vk < 0 || vk > 255) return 0;
    return keys_down_[size_t(vk)] ? 0x8000 : 0;
}

HCURSOR WindowManager::set_cursor(HCURSOR c) {
    HCURSOR old = cursor_;
    cursor_ = c;
    return old;
}

void WindowManager::enqueue_input(Window& w, UINT msg, WPARAM wp, LPARAM lp, uint8_t ch) {
    Task* t = session_.scheduler().task(w.task);
    if (!t) return;
    QueuedMessage q;
    q.msg.hwnd = w.handle;
    q.msg.message = msg;
    q.msg.wParam = wp;
    q.msg.lParam = lp;
    q.msg.time = DWORD(session_.scheduler().now());
    q.msg.pt = {INT(cursor_pos_.x), INT(cursor_pos_.y)};
    q.ch = ch;
    t->input.push_back(q);
    session_.scheduler().note_activity();
}

void WindowManager::inject(const InputEvent& ev) {
    if (ev.kind == InputEvent::Kind::key) route_key(ev);
    else if (ev.kind == InputEvent::Kind::mouse_move || ev.kind == InputEvent::Kind::mouse_button)
        route_mouse(ev);
    else if (ev.kind == InputEvent::Kind::wheel) route_wheel(ev);
}

void WindowManager::route_key(const InputEvent& ev) {
    uint16_t vk = ev.vk;
    bool was_down = vk < 256 && keys_down_[vk];
    if (vk < 256) keys_down_[vk] = ev.down ? 1 : 0;
    if (ev.down) {
        if (vk == VK_MENU) alt_alone_ = !was_down || alt_alone_;
        else alt_alone_ = false;
    }
    bool alt = ev.alt || (vk < 256 && keys_down_[VK_MENU]);
    bool ctrl = ev.ctrl || keys_down_[VK_CONTROL];
    Window* target = window(focus_);
    if (!target) target = window(active_);
    if (!target) return;
    bool sys = (alt && !ctrl) || vk == VK_F10 || vk == VK_MENU;
    UINT msg = ev.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM lp = 1;
    if (alt) lp |= LPARAM(1) << 29;
    if (!ev.down || was_down) lp |= LPARAM(1) << 30;
    if (!ev.down) lp |= LPARAM(uint32_t(1) << 31);
    // Bit 28 (reserved in Windows) marks the release of an Alt pressed on its own.
    if (!ev.down && vk == VK_MENU && alt_alone_) {
        lp |= LPARAM(1) << 28;
        alt_alone_ = false;
    }
    enqueue_input(*target, msg, vk, lp, ev.down ? ev.ch : 0);
}

Window* WindowManager::window_at(Point p) {
    Window* hit = nullptr;
    for (Window* t : desktop_->children)
        if (t->visible() && t->rect.contains(p)) {
            hit = t;
            break;
        }
    while (hit) {
        Window* deeper = nullptr;
        for (Window* c : hit->children)
            if (c->visible() && c->rect.contains(p)) {
                deeper = c;
                break;
            }
        if (!deeper) break;
        hit = deeper;
    }
    return hit;
}

bool WindowManager::double_click(const Window& w, bool non_client) {
    // A second press soon after the first, in the same place of the same window: a
    // press on another window (say, one uncovered by a drag) is a click of its own.
    uint64_t now = session_.scheduler().now();
    bool dbl = last_click_window_ && now - last_click_time_ < 500 && last_click_window_ == w.handle &&
               last_click_non_client_ == non_client && std::abs(last_click_pos_.x - cursor_pos_.x) < 4 &&
               std::abs(last_click_pos_.y - cursor_pos_.y) < 4;
    last_click_time_ = now;
    last_click_pos_ = cursor_pos_;
    // After a double click the next press starts afresh.
    last_click_window_ = dbl ? 0 : w.handle;
    last_click_non_client_ = non_client;
    return dbl;
}

void WindowManager::route_mouse(const InputEvent& ev) {
    cursor_pos_ = {ev.x, ev.y};
    // A release away from the press (a drag) starts no double click.
    if (ev.kind == InputEvent::Kind::mouse_button && !ev.down &&
        (std::abs(last_click_pos_.x - ev.x) >= 4 || std::abs(last_click_pos_.y - ev.y) >= 4))
        last_click_window_ = 0;
    Window* w = capture_ ? window(capture_) : window_at(cursor_pos_);
    if (!w) {
        // Over the desktop, whose cursor is the arrow.
        if (!capture_) SetCursor(LoadCursor(0, IDC_ARROW));
        return;
    }
    int ht = HTCLIENT;
    if (!capture_) {
        // The window says what part of it is under the mouse, and sets the cursor shape.
        HWND hwnd = w->handle;
        UINT mouse_msg = WM_MOUSEMOVE;
        if (ev.kind == InputEvent::Kind::mouse_button)
            mouse_msg = ev.button == 1   ? (ev.down ? WM_LBUTTONDOWN : WM_LBUTTONUP)
                        : ev.button == 2 ? (ev.down ? WM_RBUTTONDOWN : WM_RBUTTONUP)
                                         : (ev.down ? kMButtonDown : kMButtonUp);
        ht = w->enabled ? int16_t(LOWORD(send(hwnd, WM_NCHITTEST, 0, MAKELONG(ev.x, ev.y))))
                        : HTERROR;
        if (!window(hwnd)) return;
        send(hwnd, WM_SETCURSOR, hwnd, MAKELONG(ht, mouse_msg));
        if ((w = window(hwnd)) == nullptr) return;
    }
    if (ev.kind == InputEvent::Kind::mouse_button && ev.down && ev.button == 1) {
        Window* top = w;
        while (top->parent && top->parent != desktop_.get()) top = top->parent;
        if (top->enabled && top->handle != active_) activate(top->handle);
        if (!window(w->handle)) return;
    }
    if (!w->enabled && !capture_) {
        if (ev.kind == InputEvent::Kind::mouse_button && ev.down) MessageBeep(0);
        return;
    }
    Point client{ev.x - w->client.left, ev.y - w->client.top};
    WPARAM keys = (ev.shift ? MK_SHIFT : 0) | (ev.ctrl ? MK_CONTROL : 0);
    if (ev.kind == InputEvent::Kind::mouse_button) {
        int bit = ev.button == 1 ? MK_LBUTTON : ev.button == 2 ? MK_RBUTTON : MK_MBUTTON;
        if (ev.down) mouse_buttons_ |= bit;
        else mouse_buttons_ &= ~bit;
    }
    keys |= WPARAM(mouse_buttons_);
    if (ht == HTCLIENT) {
        UINT msg = WM_MOUSEMOVE;
        if (ev.kind == InputEvent::Kind::mouse_button) {
            bool dbl = false;
            if (ev.down && ev.button == 1) dbl = double_click(*w, false) && (w->cls->wc.style & CS_DBLCLKS);
            if (ev.button == 1) msg = ev.down ? (dbl ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : WM_LBUTTONUP;
            else if (ev.button == 2) msg = ev.down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
            else return;
        }
        enqueue_input(*w, msg, keys, MAKELONG(client.x, client.y), 0);
    } else {
        UINT msg = WM_NCMOUSEMOVE;
        if (ev.kind == InputEvent::Kind::mouse_button) {
            if (ev.button != 1) return;
            bool dbl = ev.down && double_click(*w, true);
            msg = ev.down ? (dbl ? WM_NCLBUTTONDBLCLK : WM_NCLBUTTONDOWN) : WM_NCLBUTTONUP;
        }
        enqueue_input(*w, msg, WPARAM(ht), MAKELONG(ev.x, ev.y), 0);
    }
}

}  // namespace w16
