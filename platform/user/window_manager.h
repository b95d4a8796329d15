// The window manager: classes, windows and their Z order, visibility and update
// regions, the non-client area, focus and activation, the caret, timers and input
// routing. Only the task holding the baton (or the session's driver) calls it.
//
// One class, its members defined by concern: window_manager.cpp (windows and Z order),
// window_classes.cpp, painting.cpp, window_frame.cpp (the non-client area), focus.cpp,
// caret.cpp (and presenting), timers.cpp, messages.cpp, input.cpp, wheel.cpp and
// repaint_check.cpp (the repaint-from-nothing check).
#pragma once

#include <array>
#include <functional>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <w16/windows.h>

#include "kernel/session_limits.h"
#include "screen/backend.h"
#include "screen/region.h"
#include "user/icon.h"
#include "user/window.h"
#include "user/window_table.h"

namespace w16 {

class Scheduler;
class UserContext;
class Surface;

struct Timer {
    HWND hwnd = 0;
    UINT id = 0;
    UINT period = 0;
    uint64_t due = 0;
    FARPROC proc = nullptr;
    HTASK task = 0;
    bool used = false;
};

struct Caret {
    HWND owner = 0;
    int width = 0;
    int height = 0;
    Point pos;          // client coordinates
    int hide_count = 1; // created hidden
    bool drawn = false; // currently inverted on the screen
    Rect drawn_rect;    // screen rectangle inverted
    uint64_t epoch = 0;
};

class WindowManager {
public:
    explicit WindowManager(UserContext& session);
    ~WindowManager();

    UserContext& session() { return session_; }

    // ------------------------------------------------------------ classes
    bool register_class(const WNDCLASS& wc, const std::string& module);
    bool unregister_class(const char* name, HINSTANCE instance);
    std::shared_ptr<WindowClass> find_class(const char* name, HINSTANCE instance);
    void release_module_classes(const std::string& module, HTASK ending, Scheduler& scheduler);

    // ------------------------------------------------------------ windows
    // Null for an invalid handle and for a window being destroyed. Inline: several
    // calls of every message ask.
    Window* window(HWND hwnd) {
        if (hwnd == desktop_->handle) return desktop_.get();
        Window* w = windows_.find(hwnd);
        return w && !w->destroying ? w : nullptr;
    }
    Window* desktop() { return desktop_.get(); }
    HWND create_window(const char* class_name, const char* text, DWORD style, int x, int y,
                       int w, int h, HWND parent, HMENU menu, HINSTANCE instance, void* param);
    bool destroy_window(HWND hwnd);
    bool show_window(HWND hwnd, int cmd);
    // Moves and sizes a window (screen coordinates for top-level windows, parent client
    // coordinates for children), sending WM_MOVE and WM_SIZE and repainting.
    void set_window_rect(Window& w, Rect r, bool repaint = true);
    void set_text(Window& w, const char* text);
    std::vector<Window*> top_level_windows();  // Z order, topmost first
    void collect_descendants(Window& w, std::vector<HWND>& out);
    void release_task(HTASK task);
    bool is_descendant(const Window& w, const Window& ancestor) const;

    // ------------------------------------------------------------ messages
    LRESULT send(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    LRESULT call_proc(Window& w, UINT msg, WPARAM wp, LPARAM lp);
    bool post(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

    // ------------------------------------------------------------ painting
    Region visible_region(const Window& w, bool client_only);
    // The same when it is one rectangle that nothing cuts into, found without a region.
    std::optional<Rect> visible_rect(const Window& w, bool client_only) const;
    void invalidate(Window& w, const Rect* client_rect, bool erase);
    void invalidate_screen_region(Window& w, const Region& screen_region, bool erase);
    void invalidate_screen_rect(Window& w, const Rect& screen_rect, bool erase);
    void validate(Window& w, const Rect* client_rect);
    bool has_paint(HTASK task);
    Window* window_needing_paint(HTASK task, HWND filter);
    HDC begin_paint(Window& w, PAINTSTRUCT* ps);
    void end_paint(Window& w, const PAINTSTRUCT* ps);
    HDC get_dc(Window& w);
    void scroll_window(Window& w, int dx, int dy, const Rect* scroll, const Rect* clip);
    void paint_nonclient(Window& w);
    // Draws what of one scroll bar changed since it was last drawn.
    void redraw_scroll_bar(Window& w, int bar);
    void redraw_scroll_bars(Window& w, bool horizontal, bool vertical);
    void repaint_desktop(const Region& screen_region);
    // Erases a window's update region with its class brush through WM_ERASEBKGND.
    bool erase_background(Window& w, HDC hdc);
    void present();
    // Runs fn with the caret shown in the framebuffer (snapshots), as presenting does.
    bool with_caret(const std::function<bool()>& fn);
    // When the caret next turns on or off (its blink), UINT64_MAX with no caret shown.
    uint64_t next_caret_blink();
    // Redraws the whole screen from nothing into a second surface (the desktop, then
    // every visible window bottom to top: its non-client area and, through its own
    // WM_PAINT, its client area) and returns where it differs from the live screen, in
    // pixels or in the text cells recorded. The live screen and every update region are
    // left as they were. Call it with the session idle, from the driver.
    std::vector<Rect> repaint_differences();
    // The screen as repaint_differences last drew it from nothing; null before the first.
    const Surface* repaint_picture() const { return scratch_.get(); }

    // ------------------------------------------------------------ scroll bars and menus
    void set_scroll_range(Window& w, int bar, int lo, int hi, bool redraw);
    int set_scroll_pos(Window& w, int bar, int pos, bool redraw);
    // A range set without redrawing leaves the bars as they were; they are redrawn, once,
    // when the window's task next waits for messages, so that a program that sets the
    // range line by line and the position only when it changes still shows the thumb.
    void redraw_stale_scroll_bars(HTASK task);
    bool set_menu(Window& w, HMENU menu);
    void draw_menu_bar(Window& w);

    // ------------------------------------------------------------ focus and activation
    HWND focus() const { return focus_; }
    HWND active() const { return active_; }
    HWND set_focus(HWND hwnd);
    void activate(HWND hwnd);
    HWND capture() const { return capture_; }
    void set_capture(HWND hwnd) { capture_ = hwnd; }
    bool enable(Window& w, bool on);

    // ------------------------------------------------------------ caret
    Caret& caret() { return caret_; }

    // ------------------------------------------------------------ timers
    UINT set_timer(HWND hwnd, UINT id, UINT period, FARPROC proc);
    bool kill_timer(HWND hwnd, UINT id);
    bool take_due_timer(HTASK task, HWND filter, MSG& msg, bool remove = true);
    FARPROC timer_proc(LPARAM slot) const;
    bool has_due_timer(HTASK task, uint64_t now);
    uint64_t next_timer_due_after(uint64_t now);
    size_t timer_count() const { return timers_set_; }
    size_t class_count() const { return classes_.size(); }

    // ------------------------------------------------------------ input
    void inject(const InputEvent& ev);
    uint16_t key_state(int vk) const;
    Point cursor_pos() const { return cursor_pos_; }
    HCURSOR set_cursor(HCURSOR c);
    HCURSOR cursor() const { return cursor_; }
    std::vector<UINT>& beeps() { return beeps_; }

    IconTable& icons() { return icons_; }

    // Layout of a window's non-client parts, and the part under a screen point.
    NcLayout layout(const Window& w) const;
    int hit_test(const Window& w, Point screen_point) const;

private:
    friend class WindowManagerTest;
    HWND new_hwnd();
    Rect default_placement(int& x, int& y, int& w, int& h, DWORD style);
    void compute_client(Window& w);
    void remove_from_parent(Window& w);
    // What of the screen a window and its children show.
    Region footprint(const Window& w);
    // w's rectangle (or client area) as far as the screen and its ancestors' client
    // areas let it show, before what lies above or inside it; empty when it is hidden.
    Rect visible_box(const Window& w, bool client_only) const;
    // A paint's clip: what shows of the update region.
    void paint_clip(const Window& w, Region& clip);
    // Takes a window off the screen, repainting what it covered.
    void hide(Window& w);
    // Whatever shows in area repaints it: the client parts are invalidated with erasing,
    // the frames are drawn and the desktop filled at once.
    void expose(const Region& area);
    void expose_children(Window& parent, Region& area);
    // Draws part of a window's non-client area (all of it if a bar's thumb has moved).
    void paint_nonclient_part(Window& w, const Region& part);
    void mark_scroll_stale(Window& w, int bar);
    void destroy_tree(Window& w, bool send_messages);
    // Unlinks and frees the windows that destroy_tree marked.
    void forget_destroyed();
    void free_timer(Timer& tm);  // an entry in use, cleared
    // The top-level window to activate when the active one goes, 0 for none.
    HWND next_to_activate(bool minimized_too);
    void all_windows(Window& w, std::vector<Window*>& out);
    Window* first_needing_paint(Window& w, HTASK task);
    void list_for_paint(Window& w);
    Window* window_at(Point p);
    void route_key(const InputEvent& ev);
    void route_mouse(const InputEvent& ev);
    // A wheel over a window with a vertical scroll bar scrolls it by lines (wheel.cpp).
    void route_wheel(const InputEvent& ev);
    bool double_click(const Window& w, bool non_client);
    void enqueue_input(Window& w, UINT msg, WPARAM wp, LPARAM lp, uint8_t ch);
    Rect caret_screen_rect();  // while it is on
    Rect caret_cell();         // on or off
    void give_caret_to(Backend& backend);
    NcState nc_state(const Window& w) const;
    // Where a window minimized now goes: the first free place of the icon row.
    Rect icon_place(const Window& w) const;
    void repaint_from_nothing(Window& w);

    UserContext& session_;
    std::unique_ptr<Window> desktop_;
    WindowTable windows_;
    std::vector<std::shared_ptr<WindowClass>> classes_;
    std::vector<HWND> stale_scroll_bars_;
    ScrollPictures scroll_pictures_;
    std::vector<HWND> listed_for_paint_;  // windows whose update region may not be empty
    std::unique_ptr<Surface> scratch_;  // repaint_differences' second screen
    std::array<Timer, limits::timers> timers_{};
    size_t timers_set_ = 0;  // entries of timers_ in use: a poll with none set looks no further
    Caret caret_;
    IconTable icons_;
    Rect presented_caret_;  // the caret as the backend last showed it
    Region given_caret_;    // where a backend that blinks it was last told it is
    uint64_t given_epoch_ = 0;
    HWND focus_ = 0;
    HWND active_ = 0;
    HWND capture_ = 0;
    uint16_t next_hwnd_ = WindowTable::kFirstHandle;
    int cascade_ = 0;
    std::array<uint8_t, 256> keys_down_{};
    bool alt_alone_ = false;
    Point cursor_pos_;
    HCURSOR cursor_ = 0;
    std::vector<UINT> beeps_;
    int mouse_buttons_ = 0;
    uint64_t last_click_time_ = 0;
    Point last_click_pos_;
    HWND last_click_window_ = 0;
    bool last_click_non_client_ = false;
};

}  // namespace w16
