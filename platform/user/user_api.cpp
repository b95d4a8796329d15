// The USER calls: classes, windows, painting, scroll bars, the caret, timers, focus,
// cursors and icons, enumeration and small helpers. Each tolerates invalid handles and
// fails as Windows fails (0, FALSE, NULL).
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include <w16/windows.h>

#include "gdi/gdi.h"
#include "kernel/fault.h"
#include "kernel/module.h"
#include "kernel/proc_instances.h"
#include "kernel/scheduler.h"
#include "user/cursor.h"
#include "user/cursor_table.h"
#include "user/user_context.h"
#include "user/window_manager.h"

using namespace w16;

namespace {

// Most calls below turn a handle into a Window through win(), answer a fixed failure value when
// that gives null, and otherwise pass the work to the window manager, GDI or the cursor table of
// the running session. session() dereferences UserContext::current(), which is null with no
// session, so a session must be running; of the calls that use it, MessageBeep alone tests for
// that. Procedures handed in by the program go through procs().resolve() and run inside
// call_program().
UserContext& session() { return *UserContext::current(); }
WindowManager& wm() { return session().wm(); }
Window* win(HWND h) { return wm().window(h); }

// Copies at most max - 1 characters, ends them with a zero and returns the count without it.
// "Notepad" with max 5 gives "Note" and 4; max 1 writes only the zero and returns 0. A null buffer
// or a max of 0 or less writes nothing.
INT copy_text(const std::string& s, LPSTR out, INT max) {
    if (!out || max <= 0) return 0;
    size_t n = std::min(s.size(), size_t(max - 1));
    std::memcpy(out, s.data(), n);
    out[n] = 0;
    return INT(n);
}

// The instance's module comes first, then the running task's, then an empty name. A class
// registered with an instance that belongs to no module is thus filed under the module of the task
// that registers it.
std::string module_of_calling_task(HINSTANCE instance) {
    auto mi = session().scheduler().module_of_instance(instance);
    if (mi) return mi->name;
    Task* t = session().scheduler().running_task();
    return t && t->module ? t->module->name : "";
}

}  // namespace

extern "C" {

// ---------------------------------------------------------------- classes and windows

BOOL RegisterClass(const WNDCLASS* wc) {
    if (!wc) return FALSE;
    return wm().register_class(*wc, module_of_calling_task(wc->hInstance)) ? TRUE : FALSE;
}

BOOL UnregisterClass(LPCSTR name, HINSTANCE instance) { return wm().unregister_class(name, instance); }

HWND CreateWindow(LPCSTR class_name, LPCSTR window_name, DWORD style, INT x, INT y, INT width,
                  INT height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    if (!class_name) return 0;
    return wm().create_window(class_name, window_name, style, x, y, width, height, parent, menu,
                              instance, param);
}

BOOL ShowWindow(HWND hwnd, INT cmd) { return wm().show_window(hwnd, cmd) ? TRUE : FALSE; }

void UpdateWindow(HWND hwnd) {
    Window* w = win(hwnd);
    // WM_PAINT is sent from here rather than left for the task to find when it next asks for
    // messages. Only the window's own WS_VISIBLE is tested, not that of its parents as in
    // IsWindowVisible.
    if (!w || w->update.empty() || !w->visible()) return;
    wm().send(hwnd, WM_PAINT, 0, 0);
}

BOOL DestroyWindow(HWND hwnd) { return wm().destroy_window(hwnd) ? TRUE : FALSE; }
BOOL IsWindow(HWND hwnd) { return win(hwnd) ? TRUE : FALSE; }

BOOL IsWindowVisible(HWND hwnd) {
    Window* w = win(hwnd);
    if (!w) return FALSE;
    // One hidden ancestor hides everything in it, so the walk goes up through each parent.
    // Top-level windows have the desktop as parent, so its WS_VISIBLE counts too.
    for (Window* p = w; p; p = p->parent)
        if (!p->visible()) return FALSE;
    return TRUE;
}

BOOL IsWindowEnabled(HWND hwnd) {
    // The window's own flag alone decides; a disabled parent does not show here.
    Window* w = win(hwnd);
    return w && w->enabled;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    Window* w = win(hwnd);
    return w ? wm().enable(*w, enable != 0) : FALSE;
}

BOOL IsIconic(HWND hwnd) {
    Window* w = win(hwnd);
    return w && (w->style & WS_MINIMIZE);
}

BOOL IsZoomed(HWND hwnd) {
    Window* w = win(hwnd);
    return w && (w->style & WS_MAXIMIZE);
}

void SetWindowText(HWND hwnd, LPCSTR text) {
    if (Window* w = win(hwnd)) wm().set_text(*w, text);
}

INT GetWindowText(HWND hwnd, LPSTR text, INT max) {
    Window* w = win(hwnd);
    if (!w) {
        // An invalid handle leaves an empty string, so the caller does not read what the buffer
        // held before.
        if (text && max > 0) text[0] = 0;
        return 0;
    }
    return copy_text(w->text, text, max);
}

INT GetWindowTextLength(HWND hwnd) {
    Window* w = win(hwnd);
    // The count leaves out the ending zero, so the buffer for GetWindowText needs one byte more.
    return w ? INT(w->text.size()) : 0;
}

INT GetClassName(HWND hwnd, LPSTR name, INT max) {
    Window* w = win(hwnd);
    if (!w) {
        if (name && max > 0) name[0] = 0;
        return 0;
    }
    return copy_text(w->cls->name, name, max);
}

void GetWindowRect(HWND hwnd, RECT* r) {
    Window* w = win(hwnd);
    if (!r) return;
    if (!w) {
        *r = RECT{};
        return;
    }
    *r = {INT(w->rect.left), INT(w->rect.top), INT(w->rect.right), INT(w->rect.bottom)};
}

void GetClientRect(HWND hwnd, RECT* r) {
    Window* w = win(hwnd);
    if (!r) return;
    if (!w) {
        *r = RECT{};
        return;
    }
    *r = {0, 0, INT(w->client.width()), INT(w->client.height())};
}

void MoveWindow(HWND hwnd, INT x, INT y, INT width, INT height, BOOL repaint) {
    // The call takes a size and the window manager takes edges: x 10 with width 100 becomes left
    // 10, right 110.
    if (Window* w = win(hwnd)) wm().set_window_rect(*w, {x, y, x + width, y + height}, repaint != 0);
}

WORD GetWindowWord(HWND hwnd, INT index) {
    Window* w = win(hwnd);
    if (!w) return 0;
    switch (index) {
    case GWW_HINSTANCE:
        return w->instance;
    case GWW_HWNDPARENT:
        // A top-level window's parent field points to the desktop, so only a child reports its
        // parent; the others report their owner.
        if (w->is_child()) return w->parent ? w->parent->handle : 0;
        return w->owner ? w->owner->handle : 0;
    case GWW_ID:
        // The menu field holds the id in a child and the menu bar in other windows, so it may be
        // read as an id for a child only.
        return w->is_child() ? w->menu : 0;
    default:
        // Both bytes must lie within the extra bytes: with 4 of them, index 2 is the last that
        // works. The low byte comes first, so 0x34, 0x12 reads as 0x1234. Negative indexes not
        // named above give 0.
        if (index >= 0 && size_t(index) + 2 <= w->extra.size())
            return WORD(w->extra[size_t(index)] | (w->extra[size_t(index) + 1] << 8));
        return 0;
    }
}

LONG GetWindowLong(HWND hwnd, INT index) {
    Window* w = win(hwnd);
    if (!w) return 0;
    if (index == GWL_STYLE) return LONG(w->style);
    if (index >= 0 && size_t(index) + 4 <= w->extra.size()) {
        uint32_t v = 0;
        // The offset need not be a multiple of four, so the bytes are copied out instead of being
        // read through a uint32_t pointer.
        std::memcpy(&v, &w->extra[size_t(index)], 4);
        return LONG(v);
    }
    return 0;
}

HWND GetDesktopWindow(void) { return wm().desktop()->handle; }

HWND GetParent(HWND hwnd) {
    Window* w = win(hwnd);
    if (!w) return 0;
    if (w->is_child()) return w->parent->handle;
    // Without an owner the answer is 0, not the desktop that the parent field points to.
    return w->owner ? w->owner->handle : 0;
}

HWND GetActiveWindow(void) { return wm().active(); }

HWND SetActiveWindow(HWND hwnd) {
    // Read before activate(), which may change it; the caller gets the window that was active
    // until now.
    HWND old = wm().active();
    wm().activate(hwnd);
    return old;
}

void ClientToScreen(HWND hwnd, POINT* p) {
    Window* w = win(hwnd);
    if (!w || !p) return;
    // The client rectangle is kept in screen coordinates, so its corner is the whole offset: with
    // the client area at (100, 80), the point (5, 5) becomes (105, 85). ScreenToClient subtracts
    // the same corner.
    p->x = INT(p->x + w->client.left);
    p->y = INT(p->y + w->client.top);
}

void ScreenToClient(HWND hwnd, POINT* p) {
    Window* w = win(hwnd);
    if (!w || !p) return;
    p->x = INT(p->x - w->client.left);
    p->y = INT(p->y - w->client.top);
}

LRESULT CallWindowProc(FARPROC proc, HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    // The value the program holds is turned into a callable procedure first; one that does not
    // resolve ends the call with 0.
    FARPROC real = session().procs().resolve(proc);
    if (!real) return 0;
    return call_program([&] { return reinterpret_cast<WNDPROCFN>(real)(hwnd, msg, wp, lp); });
}

// ---------------------------------------------------------------- painting

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
    Window* w = win(hwnd);
    if (!w || !ps) return 0;
    return wm().begin_paint(*w, ps);
}

void EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
    if (Window* w = win(hwnd)) wm().end_paint(*w, ps);
}

HDC GetDC(HWND hwnd) {
    // A null handle means the desktop, while a non-null handle that names no window gets no DC.
    Window* w = hwnd ? win(hwnd) : wm().desktop();
    return w ? wm().get_dc(*w) : 0;
}

// The DC handle is enough to find what to release, so the window is not looked at.
INT ReleaseDC(HWND, HDC hdc) { return session().gdi().release_dc(hdc) ? 1 : 0; }

void InvalidateRect(HWND hwnd, const RECT* r, BOOL erase) {
    if (!hwnd) {
        // A null window invalidates the whole of each window collected under the desktop, and the
        // rectangle is ignored. The handles are gathered first and looked up again one by one, so
        // one that no longer names a window is passed over.
        std::vector<HWND> all;
        wm().collect_descendants(*wm().desktop(), all);
        for (HWND h : all)
            if (Window* w = win(h)) wm().invalidate(*w, nullptr, erase != 0);
        return;
    }
    Window* w = win(hwnd);
    if (!w) return;
    if (r) {
        Rect rr{r->left, r->top, r->right, r->bottom};
        wm().invalidate(*w, &rr, erase != 0);
    } else {
        wm().invalidate(*w, nullptr, erase != 0);
    }
}

void ValidateRect(HWND hwnd, const RECT* r) {
    Window* w = win(hwnd);
    if (!w) return;
    if (r) {
        Rect rr{r->left, r->top, r->right, r->bottom};
        wm().validate(*w, &rr);
    } else {
        wm().validate(*w, nullptr);
    }
}

BOOL GetUpdateRect(HWND hwnd, RECT* r, BOOL erase) {
    Window* w = win(hwnd);
    if (!w) return FALSE;
    // This works on a copy, so asking for the rectangle leaves the window's update region as it
    // was.
    Region u = w->update;
    u.intersect(w->client);
    Rect b = u.bounds();
    if (r) {
        // The region is in screen coordinates and the caller gets client ones: bounds starting at
        // 110 in a client area starting at 100 give 10. With nothing to update the rectangle is
        // zeroed and the call returns FALSE.
        if (b.empty()) *r = RECT{};
        else *r = {INT(b.left - w->client.left), INT(b.top - w->client.top),
                   INT(b.right - w->client.left), INT(b.bottom - w->client.top)};
    }
    if (b.empty()) return FALSE;
    if (erase && w->erase) {
        // The DC for erasing reaches only what is both visible and waiting for update, with its
        // origin at the client area's corner.
        Region clip = wm().visible_region(*w, true);
        clip.intersect(u);
        HDC hdc = session().gdi().create_dc(hwnd, {w->client.left, w->client.top}, clip);
        // Cleared before the message goes out, so a window procedure that calls GetUpdateRect
        // again while erasing does not start a second erase.
        w->erase = false;
        wm().send(hwnd, WM_ERASEBKGND, hdc, 0);
        // After the send only the DC handle is used and not w, since the window procedure may have
        // destroyed the window.
        session().gdi().release_dc(hdc);
    }
    return TRUE;
}

void ScrollWindow(HWND hwnd, INT dx, INT dy, const RECT* scroll, const RECT* clip) {
    Window* w = win(hwnd);
    if (!w) return;
    Rect s, c;
    if (scroll) s = {scroll->left, scroll->top, scroll->right, scroll->bottom};
    if (clip) c = {clip->left, clip->top, clip->right, clip->bottom};
    // A missing rectangle is passed on as null, which keeps it distinct from an empty one.
    wm().scroll_window(*w, dx, dy, scroll ? &s : nullptr, clip ? &c : nullptr);
}

// ---------------------------------------------------------------- scroll bars

void SetScrollRange(HWND hwnd, INT bar, INT lo, INT hi, BOOL redraw) {
    Window* w = win(hwnd);
    // Only the two bars in a window's own frame are handled here; another bar value, such as
    // SB_CTL, changes nothing.
    if (!w || (bar != SB_HORZ && bar != SB_VERT)) return;
    wm().set_scroll_range(*w, bar, lo, hi, redraw != 0);
}

INT SetScrollPos(HWND hwnd, INT bar, INT pos, BOOL redraw) {
    Window* w = win(hwnd);
    if (!w || (bar != SB_HORZ && bar != SB_VERT)) return 0;
    return INT(wm().set_scroll_pos(*w, bar, pos, redraw != 0));
}

INT GetScrollPos(HWND hwnd, INT bar) {
    Window* w = win(hwnd);
    if (!w || (bar != SB_HORZ && bar != SB_VERT)) return 0;
    return INT((bar == SB_HORZ ? w->hscroll : w->vscroll).pos);
}

void GetScrollRange(HWND hwnd, INT bar, INT* lo, INT* hi) {
    Window* w = win(hwnd);
    const ScrollBarInfo* sb = nullptr;
    if (w && (bar == SB_HORZ || bar == SB_VERT)) sb = bar == SB_HORZ ? &w->hscroll : &w->vscroll;
    // Both results are written even for an invalid window or bar, as 0, so the caller never reads
    // unset values.
    if (lo) *lo = sb ? INT(sb->min) : 0;
    if (hi) *hi = sb ? INT(sb->max) : 0;
}

// ---------------------------------------------------------------- caret

void CreateCaret(HWND hwnd, HBITMAP, INT width, INT height) {
    Window* w = win(hwnd);
    if (!w) return;
    Caret& c = wm().caret();
    // The session has one caret, so creating one replaces whatever was there, whichever window
    // owned it. The bitmap argument is not used.
    c = Caret{};
    c.owner = hwnd;
    c.width = width > 0 ? width : 1;
    c.height = height > 0 ? height : 1;
    // A new caret starts hidden once, so it takes one ShowCaret to bring it out.
    c.hide_count = 1;
    c.epoch = session().scheduler().now();
}

void DestroyCaret(void) {
    Caret& c = wm().caret();
    Window* w = win(c.owner);
    Task* t = session().scheduler().running_task();
    // A task cannot remove a caret whose window belongs to another task. When the owning window no
    // longer exists, or no task is running, the caret is cleared.
    if (w && t && w->task != t->handle) return;
    c = Caret{};
}

void SetCaretPos(INT x, INT y) {
    Caret& c = wm().caret();
    if (!c.owner) return;
    c.pos = {x, y};
    c.epoch = session().scheduler().now();
}

void GetCaretPos(POINT* p) {
    if (!p) return;
    Caret& c = wm().caret();
    p->x = INT(c.pos.x);
    p->y = INT(c.pos.y);
}

void ShowCaret(HWND hwnd) {
    Caret& c = wm().caret();
    if (!c.owner || (hwnd && hwnd != c.owner)) return;
    // Hides are counted: a new caret hidden twice more stands at 3 and needs three ShowCaret
    // calls. At 0 a further call does nothing, so shows cannot be saved up against later hides.
    if (c.hide_count > 0 && --c.hide_count == 0) c.epoch = session().scheduler().now();
}

void HideCaret(HWND hwnd) {
    Caret& c = wm().caret();
    // A null window stands for whichever window owns the caret; another window's handle is
    // ignored.
    if (!c.owner || (hwnd && hwnd != c.owner)) return;
    ++c.hide_count;
}

// The program's blink time is not kept, and GetCaretBlinkTime answers 500 whatever was set.
void SetCaretBlinkTime(UINT) {}
UINT GetCaretBlinkTime(void) { return 500; }

// ---------------------------------------------------------------- timers

UINT SetTimer(HWND hwnd, UINT id, UINT elapse, FARPROC proc) {
    // A timer is handed out by the task stored in it. With no running task it would be stored
    // under task 0, so it is refused here.
    if (!session().scheduler().running_task()) return 0;
    return wm().set_timer(hwnd, id, elapse, proc);
}

BOOL KillTimer(HWND hwnd, UINT id) { return wm().kill_timer(hwnd, id) ? TRUE : FALSE; }

// ---------------------------------------------------------------- focus, keys, mouse

HWND SetFocus(HWND hwnd) { return wm().set_focus(hwnd); }
HWND GetFocus(void) { return wm().focus(); }
INT GetKeyState(INT vk) { return INT(wm().key_state(vk)); }

void GetCursorPos(POINT* p) {
    if (!p) return;
    p->x = INT(wm().cursor_pos().x);
    p->y = INT(wm().cursor_pos().y);
}

HWND SetCapture(HWND hwnd) {
    HWND old = wm().capture();
    // A handle that names no window releases the capture instead of storing a dead handle.
    wm().set_capture(win(hwnd) ? hwnd : 0);
    return old;
}

void ReleaseCapture(void) { wm().set_capture(0); }
HWND GetCapture(void) { return wm().capture(); }

HCURSOR LoadCursor(HINSTANCE instance, LPCSTR name) {
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    // Without an instance the name is a number carried in a pointer. It must fit in 16 bits and be
    // one that system_cursor() knows, and it then serves as the handle itself.
    if (!instance) return id <= 0xFFFF && system_cursor(HCURSOR(id)) ? HCURSOR(id) : 0;
    auto mi = session().scheduler().module_of_instance(instance);
    // Values below 0x10000 are numbers rather than addresses, so they must not reach the lookup,
    // which takes the name as a string.
    if (!mi || !mi->module || id < 0x10000) return 0;
    const W16Resource* r = mi->module->find_resource(12, name);
    return r ? session().cursors().load(r->data, r->size) : 0;
}

HCURSOR CreateCursor(HINSTANCE, INT hot_x, INT hot_y, INT width, INT height, const void* and_plane,
                     const void* xor_plane) {
    const std::optional<CursorImage> c =
        cursor_from_planes(hot_x, hot_y, width, height, static_cast<const uint8_t*>(and_plane),
                           static_cast<const uint8_t*>(xor_plane));
    Task* t = session().scheduler().running_task();
    // The cursor is filed under the running task, or under 0 with none. Planes that make no image
    // give 0.
    return c ? session().cursors().add(*c, t ? t->handle : 0) : 0;
}

BOOL DestroyCursor(HCURSOR cursor) { return session().cursors().remove(cursor) ? TRUE : FALSE; }

HCURSOR SetCursor(HCURSOR c) {
    HCURSOR old = wm().set_cursor(c);
    // The backend is told only when the handle changes, so setting the same cursor over and over
    // costs nothing there.
    if (c != old) {
        // NULL, or a handle that is no cursor, hides the pointer.
        const CursorImage* picture = cursor_picture(session().cursors(), c);
        session().backend().set_cursor(picture ? *picture : CursorImage{});
    }
    return old;
}

HICON LoadIcon(HINSTANCE instance, LPCSTR name) {
    uintptr_t id = reinterpret_cast<uintptr_t>(name);
    // The five stock ids map to consecutive handles: 32514 gives kStockBase + 2.
    if (!instance) return (id >= 32512 && id <= 32516) ? HICON(IconTable::kStockBase + (id - 32512)) : 0;
    auto mi = session().scheduler().module_of_instance(instance);
    if (!mi || !mi->module || id < 0x10000) return 0;
    const W16Resource* r = mi->module->find_resource(14, name);
    if (!r) return 0;
    return wm().icons().load(r->data, r->size);
}

BOOL DrawIcon(HDC hdc, INT x, INT y, HICON icon) {
    DeviceContext* d = session().gdi().dc(hdc);
    // The handle is checked before image() is asked for its picture; the drawing then goes
    // straight to the screen, within the DC's clip and moved by its origin.
    if (!d || !wm().icons().known(icon)) return FALSE;
    draw_icon(session().screen(), d->clip, {d->origin.x + x, d->origin.y + y}, wm().icons().image(icon));
    return TRUE;
}

// ---------------------------------------------------------------- enumeration

BOOL EnumWindows(FARPROC fn, LPARAM lp) {
    FARPROC real = session().procs().resolve(fn);
    if (!real) return FALSE;
    // The callback may create or destroy windows, so the walk goes over a copied list of handles,
    // not the live one. Windows created meanwhile are not visited.
    std::vector<HWND> list;
    for (Window* w : wm().top_level_windows()) list.push_back(w->handle);
    auto cb = reinterpret_cast<WNDENUMPROC>(real);
    for (HWND h : list) {
        if (!win(h)) continue;  // gone during the walk
        // The callback ends the walk by returning 0, and the call then returns FALSE. A walk that
        // reaches the end returns TRUE, even with no windows.
        if (!call_program([&] { return cb(h, lp); })) return FALSE;
    }
    return TRUE;
}

BOOL EnumChildWindows(HWND parent, FARPROC fn, LPARAM lp) {
    Window* p = win(parent);
    FARPROC real = session().procs().resolve(fn);
    if (!p || !real) return FALSE;
    std::vector<HWND> list;
    // As in EnumWindows, the handles are copied before the first callback runs.
    wm().collect_descendants(*p, list);
    auto cb = reinterpret_cast<WNDENUMPROC>(real);
    for (HWND h : list) {
        if (!win(h)) continue;
        if (!call_program([&] { return cb(h, lp); })) return FALSE;
    }
    return TRUE;
}

// ---------------------------------------------------------------- menus on windows

BOOL SetMenu(HWND hwnd, HMENU menu) {
    Window* w = win(hwnd);
    return w && wm().set_menu(*w, menu);
}

HMENU GetMenu(HWND hwnd) {
    Window* w = win(hwnd);
    // In a child the same field holds its id, which must not be handed out as a menu.
    return w && !w->is_child() ? w->menu : 0;
}

void DrawMenuBar(HWND hwnd) {
    if (Window* w = win(hwnd)) wm().draw_menu_bar(*w);
}

// ---------------------------------------------------------------- beeps

void MessageBeep(UINT type) {
    // Nothing sounds here: the type is added to the window manager's list of beeps, and with no
    // session the call does nothing.
    if (UserContext* s = UserContext::current()) s->wm().beeps().push_back(type);
}

// ---------------------------------------------------------------- rectangles

BOOL SetRect(RECT* r, INT l, INT t, INT rt, INT b) {
    if (!r) return FALSE;
    *r = {l, t, rt, b};
    return TRUE;
}

BOOL SetRectEmpty(RECT* r) {
    if (!r) return FALSE;
    *r = RECT{};
    return TRUE;
}

// Null counts as empty, and so does a rectangle with no width or height: left 10 and right 10 is
// empty.
BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

BOOL PtInRect(const RECT* r, POINT p) {
    // The right and bottom edges lie outside: {0, 0, 10, 10} holds (9, 9) but not (10, 9).
    return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

BOOL IntersectRect(RECT* d, const RECT* a, const RECT* b) {
    if (!d || !a || !b) return FALSE;
    // The result is complete before d is written, so d may be the same rectangle as a or b. {0, 0,
    // 10, 10} with {5, 5, 20, 20} gives {5, 5, 10, 10}.
    Rect x = Rect{a->left, a->top, a->right, a->bottom}.intersect({b->left, b->top, b->right, b->bottom});
    *d = {INT(x.left), INT(x.top), INT(x.right), INT(x.bottom)};
    return !x.empty();
}

BOOL UnionRect(RECT* d, const RECT* a, const RECT* b) {
    if (!d || !a || !b) return FALSE;
    // Worked out in full first, as in IntersectRect, so d may be one of the sources.
    Rect x = Rect{a->left, a->top, a->right, a->bottom}.unite({b->left, b->top, b->right, b->bottom});
    *d = {INT(x.left), INT(x.top), INT(x.right), INT(x.bottom)};
    return !x.empty();
}

BOOL OffsetRect(RECT* r, INT dx, INT dy) {
    if (!r) return FALSE;
    r->left = INT(r->left + dx);
    r->right = INT(r->right + dx);
    r->top = INT(r->top + dy);
    r->bottom = INT(r->bottom + dy);
    return TRUE;
}

// ---------------------------------------------------------------- formatting

INT wvsprintf(LPSTR out, LPCSTR format, va_list args) {
    if (!out || !format) return 0;
    // Windows' own limit for these is 1024 bytes.
    int n = std::vsnprintf(out, 1024, format, args);
    // vsnprintf returns the length the full text would have had, so a text of 1500 characters is
    // reported as the 1023 that were written. A formatting error gives 0.
    return INT(n < 0 ? 0 : std::min(n, 1023));
}

INT wsprintf(LPSTR out, LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    INT n = wvsprintf(out, format, args);
    va_end(args);
    return n;
}

}  // extern "C"
