// The modal loops of the window manager: menu tracking, moving and sizing with the
// mouse, scroll-bar tracking. Each runs its own message loop inside the calling task,
// dispatching the task's other messages so that its windows keep painting.
#pragma once

#include <w16/windows.h>

#include "screen/geometry.h"

namespace w16 {

// Opens the menu bar of hwnd with item open (-1: the bar selected, no popup open) and
// tracks it until an item is chosen (WM_COMMAND is posted) or the menu is left.
void track_menu_bar(HWND hwnd, int open, bool by_mouse);
// Opens the system menu of hwnd (Restore, Move, Size, Minimize, Maximize, Close).
void track_system_menu(HWND hwnd, bool by_mouse);
// Moves (HTCAPTION) or sizes (HTLEFT..HTBOTTOMRIGHT) hwnd while the left button is down.
// A start of (-1, -1) moves or sizes with the keyboard instead (SC_MOVE, SC_SIZE).
void track_move_size(HWND hwnd, int hit, Point start);
// Works a scroll bar of hwnd (HTVSCROLL or HTHSCROLL) while the left button is down.
void track_scroll_bar(HWND hwnd, int hit, Point start);
// Holds a caption box (HTMINBUTTON, HTMAXBUTTON) down while the left button is; true
// when the button is released over it.
bool track_caption_button(HWND hwnd, int hit);

// DefWindowProc's WM_SETCURSOR: the class cursor in the client area, sizing arrows on a
// sizing frame, the arrow elsewhere.
LRESULT default_set_cursor(HWND hwnd, WPARAM wp, LPARAM lp);
// The cursor shape (IDC_ARROW, IDC_SIZEWE, ...) for a hit-test code outside the client area.
LPCSTR cursor_for_hit(int hit);

}  // namespace w16
