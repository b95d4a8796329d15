// The window manager's windows: handles, creation and default placement, the tree of
// parents, children and owners in Z order, showing, minimizing, moving and sizing, and
// destruction. Its other concerns are in files of their own beside this one.
#include "user/window_manager.h"

#include <dlfcn.h>

#include <algorithm>

#include "gdi/gdi.h"
#include "kernel/module.h"
#include "kernel/scheduler.h"
#include "user/menu.h"
#include "user/metrics.h"
#include "user/user_context.h"
#include "user/window_manager_parts.h"

namespace w16 {

// The load address of the module copy that an instance runs, 0 for none.
uintptr_t module_base_of(UserContext& session, HINSTANCE instance) {
    auto mi = session.scheduler().module_of_instance(instance);
    if (!mi || !mi->module) return 0;
    Dl_info info{};
    if (!dladdr(&mi->module->descriptor(), &info)) return 0;
    return reinterpret_cast<uintptr_t>(info.dli_fbase);
}

// Desktop colour of the default scheme.
Pixel desktop_pixel() { return pixel_from_colorref(sys_color(COLOR_BACKGROUND)); }

namespace {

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
    // Written as the first frame is shown, and only where no window covers it by then.
    session.screen().fill_rect_later(Region(desktop_->rect), desktop_->rect, desktop_pixel());
}

WindowManager::~WindowManager() = default;

HWND WindowManager::new_hwnd() {
    // 5,120 handles, more than limits::windows, so a free one is always found; the
    // desktop's is never given again.
    do {
        next_hwnd_ = uint16_t(next_hwnd_ + WindowTable::kHandleStep);
        if (next_hwnd_ < WindowTable::kFirstHandle) next_hwnd_ = WindowTable::kFirstHandle;
    } while (windows_.contains(next_hwnd_) || (desktop_ && desktop_->handle == next_hwnd_));
    return next_hwnd_;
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
    windows_.insert(std::move(win));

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
        if (Window* kid = windows_.find(k)) destroy_tree(*kid, send_messages);
    if (send_messages)
        if (Window* again = windows_.find(hwnd)) call_proc(*again, WM_NCDESTROY, 0, 0);
    w.destroying = true;
    if (w.system_menu) session_.menus().destroy(w.system_menu);
    session_.gdi().release_dcs_of(hwnd);
    for (Timer& t : timers_)
        if (t.used && t.hwnd == hwnd) free_timer(t);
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
    for (HWND h : gone) remove_from_parent(*windows_.find(h));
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
        if (t.used && t.task == task) free_timer(t);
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
    const bool was_iconic = w->style & WS_MINIMIZE;
    bool geometry = target != w->rect || style != w->style;
    if (geometry || !was_visible) {
        Region was = footprint(*w);
        w->style = style | WS_VISIBLE;
        w->rect = target;
        compute_client(*w);
        was.add(footprint(*w));
        expose(was);
        // An icon holds no focus: keys then reach the active window as system keys.
        if (w->style & WS_MINIMIZE) {
            Window* f = window(focus_);
            if (f && (f == w || is_descendant(*f, *w))) {
                set_focus(0);
                if ((w = window(hwnd)) == nullptr) return was_visible;
            }
        }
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
    // Restored while it stayed active, it takes back the focus that an activation gives.
    if (was_iconic && active_ == hwnd && !window(focus_) && (w = window(hwnd)) && !(w->style & WS_MINIMIZE))
        set_focus(hwnd);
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

}  // namespace w16
