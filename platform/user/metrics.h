// The look of the system: the sizes and colours of Windows 3.0 (VGA, default colour
// scheme) that GetSystemMetrics and GetSysColor report, and the few shapes that frames,
// caption boxes, scroll bars, menus and push buttons are built from.
#pragma once

#include <cstdint>

#include "screen/surface.h"

namespace w16 {

// GetSystemMetrics for a screen of the given size; 0 for an unknown index.
int system_metric(int index, int screen_width, int screen_height);

// A system colour (COLOR_x) as a COLORREF (0x00BBGGRR); 0 (black) for an unknown index.
uint32_t sys_color(int index);

// The same colour as a screen pixel.
inline Pixel sys_pixel(int index) { return pixel_from_colorref(sys_color(index)); }

// A metric that does not depend on the screen size.
inline int metric(int index) { return system_metric(index, 0, 0); }

// The 1-pixel outline of r.
void draw_outline(Surface& s, const Region& clip, const Rect& r, Pixel color);

// The inside of a button in COLOR_BTNFACE: raised (light top-left, shadow bottom-right)
// or pressed (shadow top-left only).
void draw_button_face(Surface& s, const Region& clip, const Rect& r, bool pressed);

enum class Direction { up, down, left, right };

// A solid triangle pointing in dir, centred in r, base `base` pixels (odd).
void draw_triangle(Surface& s, const Region& clip, const Rect& r, Direction dir, int base,
                   Pixel color);

}  // namespace w16
