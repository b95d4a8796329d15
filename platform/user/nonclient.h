// The non-client area of a window in the Windows 3.0 look: frame, caption bar with its
// system-menu, minimize and maximize boxes, menu bar and scroll bars. Pure functions of
// what the window manager knows of a window; nothing here touches the session.
//
// Frames, by style:
// - WS_THICKFRAME: a sizing frame SM_CXFRAME x SM_CYFRAME thick, with notches where
//   the corner zones begin.
// - a caption without WS_THICKFRAME: a thin border, or for a WS_POPUP window (message
//   boxes, dialogs) a dialog frame SM_CXDLGFRAME thick. WS_CAPTION holds WS_DLGFRAME,
//   so the bits alone cannot ask for a captioned dialog frame.
// - WS_DLGFRAME alone: a dialog frame; WS_BORDER alone: a thin border; neither: none.
// Every frame ends in a black line on its inside. The caption bar is SM_CYCAPTION high
// and the menu bar SM_CYMENU high, each counting the black line under it. Scroll bars
// lie on the black lines around them, so a bar takes one pixel less than its width from
// the client area wherever there is a frame. Child windows get no minimize or maximize
// box (the bits mean WS_GROUP and WS_TABSTOP for them) and no menu bar.
//
// A minimized window (WS_MINIMIZE) is an icon: its rectangle is a cell of the icon row,
// icon_cell_size(), with the 32 x 32 icon centred at its top and the caption as a label
// below; the rest of the cell shows the desktop colour. The class's icon is drawn there;
// for a class without one, the icon's square is the client area and the program paints
// it. Every point of an icon hits HTCAPTION, so it is dragged like a caption.
#pragma once

#include <cstdint>
#include <string>

#include <w16/windows.h>

#include "screen/geometry.h"
#include "screen/region.h"
#include "user/scrollbar.h"

namespace w16 {

class Surface;
struct Menu;
struct IconImage;

struct NcState {
    Rect window;  // screen coordinates
    uint32_t style = 0;
    bool active = false;  // the active top-level window: caption and frame colours
    std::string caption;
    HMENU menu = 0;  // 0 for none (top-level windows only)
    ScrollBarInfo hscroll, vscroll;
    // A part held down: HTSYSMENU, HTMINBUTTON or HTMAXBUTTON; HTVSCROLL or HTHSCROLL
    // with pressed_scroll_part saying which part of that bar; 0 for none.
    int pressed_part = 0;
    int pressed_scroll_part = SCROLL_NONE;
    // The menu's items, for drawing the bar: the window manager looks the handle up.
    // With none, the bar is drawn empty.
    const Menu* menu_items = nullptr;
    int menu_highlight = -1;  // bar item shown selected while a menu is tracked
    // For a minimized window: the class's icon (0 for none) and its image, if it has one.
    HICON class_icon = 0;
    const IconImage* icon_image = nullptr;
};

struct NcLayout {
    Rect window, client, caption, sysmenu_box, min_box, max_box, menu_bar, vscroll, hscroll,
        size_box;
    Rect icon;  // a minimized window's icon square; its label is `caption`
};

// The width and height of a cell of the icon row.
Point icon_cell_size();  // x the width, y the height

// Where every part lies. Parts a window does not have are empty rectangles; the
// caption and menu-bar rectangles leave out the line under them. When the window is too
// small for all its parts, the client area is empty and the parts are cut to the window.
NcLayout nc_layout(const NcState& state);

// The window rectangle whose client area is `client` (AdjustWindowRect).
Rect window_rect_for_client(const Rect& client, uint32_t style, bool has_menu);

// Draws everything but the client area, within clip.
void nc_paint(Surface& s, const Region& clip, const NcState& state, const NcLayout& layout);

// The HT code for a screen point: HTCLIENT, HTCAPTION, HTSYSMENU, HTMINBUTTON,
// HTMAXBUTTON, HTMENU, HTVSCROLL, HTHSCROLL, HTGROWBOX (the size box of a sizable
// window), HTLEFT ... HTBOTTOMRIGHT on a sizing frame (the corner codes within
// SM_CYCAPTION + SM_CYFRAME of a corner), HTBORDER on any other frame, HTNOWHERE outside.
int nc_hit_test(const NcState& state, const NcLayout& layout, Point screen_point);

// The scroll-bar geometry of one of the window's bars.
ScrollGeometry nc_scroll_geometry(const NcState& state, const NcLayout& layout, bool vertical);

// A window's two scroll bars without their thumbs (scroll_shape), kept with what laid
// them out: redrawing a bar whose thumb moved need not lay out the whole frame again.
class ScrollBarShapes {
public:
    // For SB_HORZ or SB_VERT of a window with this rectangle, style and (for a top-level
    // window) menu bar or none; laid out again only when one of them changed.
    const ScrollGeometry& get(const Rect& window, uint32_t style, bool menu, int bar);

private:
    bool valid_ = false;
    Rect window_;
    uint32_t style_ = 0;
    bool menu_ = false;
    ScrollGeometry bars_[2];
};

}  // namespace w16
