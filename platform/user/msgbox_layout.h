// The layout and the client-area picture of a message box: its text broken into lines,
// its push buttons, its size and its place in the middle of the screen. The modal
// window that shows it belongs to the window manager.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <w16/windows.h>

#include "screen/geometry.h"
#include "screen/region.h"

namespace w16 {

class Surface;

struct MsgBoxButton {
    int id = 0;  // IDOK ... IDNO
    std::string label;
    Rect rect;  // client coordinates
};

struct MsgBoxLayout {
    Rect window;  // screen coordinates, centred
    uint32_t style = 0;  // the style to create the window with
    std::string caption;
    Rect text_rect;  // client coordinates: the block the lines are placed in
    std::vector<std::string> lines;
    // Without an icon each line is centred in text_rect, on the character grid; with one
    // the lines start at its left.
    bool centred = true;
    UINT icon = 0;  // MB_ICONHAND ... MB_ICONASTERISK, 0 for none
    Rect icon_rect;  // client coordinates, empty without an icon
    std::vector<MsgBoxButton> buttons;
    int default_index = 0;
};

// text: '\n' breaks lines ("\r\n" too); a line too long is wrapped at a space, a word
// too long is cut; one empty line after a final '\n' is dropped; a tab moves to the next
// multiple of 8 columns. A NULL caption reads "Error", as on Windows. An unknown button
// set (type & MB_TYPEMASK past MB_RETRYCANCEL) gets an OK button, so the box can still
// be closed; an MB_DEFBUTTONn past the last button leaves the first the default.
MsgBoxLayout msgbox_layout(const char* text, const char* caption, UINT type, int screen_w,
                           int screen_h);

// The x of line i's first cell, in client coordinates.
int msgbox_line_x(const MsgBoxLayout& layout, size_t i);

// The index of the button under a client point, -1 for none.
int msgbox_button_at(const MsgBoxLayout& layout, Point client_point);

// What Esc returns: IDCANCEL where there is a Cancel button, IDOK for a lone OK button,
// 0 (Esc does nothing) otherwise.
int msgbox_escape_result(const MsgBoxLayout& layout);

// The client area the layout was made for, its top-left corner at o.
Rect msgbox_client_area(const MsgBoxLayout& L, Point o);

// Paints the client area whose top-left corner is client_origin on the screen. The
// focused button (-1 for none) gets the bold outline and a focus rectangle, otherwise
// the default one has the bold outline; pressed_button (-1 for none) is drawn held down.
// The lines and the button labels go into the text capture.
void paint_msgbox_client(Surface& s, const Region& clip, Point client_origin,
                         const MsgBoxLayout& layout, int focused_button, int pressed_button);

}  // namespace w16
