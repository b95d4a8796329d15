// The cursor an X server shows, read through XFIXES and set against a w16 cursor
// picture.
#pragma once

#include <X11/Xlib.h>

#include "screen/cursor_image.h"

namespace w16::testing {

// Whether the server can say what cursor it shows: false without XFIXES, or where the
// tests were built without its library.
bool can_read_cursor(Display* d);

// The pixels of the cursor shown now that differ from the picture at this scale, its
// inverting pixels taken as black (X cursors cannot invert); -1 when the cursor shown
// is not of the picture's scaled size and hot spot.
int cursor_differences(Display* d, const CursorImage& picture, int scale);

}  // namespace w16::testing
