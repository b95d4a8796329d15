// Window classes and windows as the window manager keeps them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <w16/windows.h>

#include "screen/region.h"
#include "user/nonclient.h"

namespace w16 {

struct WindowClass {
    std::string name;  // as registered; compared without regard to case
    WNDCLASS wc{};     // lpszClassName and lpszMenuName point nowhere after registration
    HINSTANCE instance = 0;
    std::string module;  // module name: classes belong to a module, not an instance
    // Where the registering instance's copy of the module was loaded: every instance has
    // its own copy of the module's code, so a window of another instance runs the
    // procedure at the same offset in its own copy.
    uintptr_t module_base = 0;
};

// What a modal loop shows held down or selected in a window's non-client area.
struct NcTracking {
    int pressed_part = 0;  // as NcState's
    int pressed_scroll_part = SCROLL_NONE;
    int menu_highlight = -1;
    int thumb_bar = -1;  // SB_HORZ or SB_VERT while its thumb is dragged, drawn at thumb_pos
    int thumb_pos = 0;
};

struct Window {
    HWND handle = 0;
    std::shared_ptr<WindowClass> cls;
    HTASK task = 0;
    HINSTANCE instance = 0;
    Window* parent = nullptr;  // the desktop for top-level windows
    Window* owner = nullptr;
    std::vector<Window*> children;  // Z order, topmost first
    DWORD style = 0;
    std::string text;
    WNDPROCFN proc = nullptr;
    HMENU menu = 0;  // menu bar of a top-level window; the id of a child
    HMENU system_menu = 0;  // the program's copy from GetSystemMenu; 0 for the standard one
    Rect rect;       // screen coordinates
    Rect client;     // screen coordinates
    ScrollBarInfo hscroll;
    ScrollBarInfo vscroll;
    uint8_t scroll_stale = 0;  // bit 1 << bar: a range changed without redrawing that bar
    // Per SB_HORZ and SB_VERT: the thumb as last drawn, relative to rect's top-left
    // corner; empty for none.
    Rect shown_thumb[2];
    ScrollBarShapes scroll_shapes;
    Region update;  // screen coordinates, within the client area
    bool erase = false;
    bool listed_for_paint = false;  // in the window manager's list of windows to paint
    bool shown_once = false;
    bool destroying = false;
    bool enabled = true;
    Rect restore_rect;  // placement before minimizing or maximizing
    bool topmost = false;  // stays above the other top-level windows (open menus)
    NcTracking tracking;
    std::vector<uint8_t> extra;

    bool visible() const { return (style & WS_VISIBLE) != 0; }
    bool is_child() const { return (style & WS_CHILD) != 0; }
};

}  // namespace w16
