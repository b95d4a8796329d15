// The mouse wheel. Windows 3.0 has no wheel message, so a turn of it over a window with
// a vertical scroll bar is what a click on an arrow of that bar says: three lines a
// notch, then the end of the scroll.
#include <cstdlib>

#include "user/window_manager.h"

namespace w16 {

namespace {

constexpr int kLinesPerNotch = 3;
// A turn is cut to what a hand gives in one event; a script may ask for more in a line.
constexpr int kMostNotches = 1000;

}  // namespace

void WindowManager::route_wheel(const InputEvent& ev) {
    // A menu or a drag holding the mouse keeps it.
    if (capture_ || ev.notches == 0) return;
    cursor_pos_ = {ev.x, ev.y};
    Window* w = window_at(cursor_pos_);
    while (w && w != desktop_.get() && !(w->style & WS_VSCROLL)) w = w->parent;
    if (!w || w == desktop_.get() || !w->enabled) return;
    const WPARAM code = ev.notches > 0 ? SB_LINEDOWN : SB_LINEUP;
    const int lines = std::min(std::abs(ev.notches), kMostNotches) * kLinesPerNotch;
    for (int i = 0; i < lines; ++i) enqueue_input(*w, WM_VSCROLL, code, 0, 0);
    enqueue_input(*w, WM_VSCROLL, SB_ENDSCROLL, 0, 0);
}

}  // namespace w16
