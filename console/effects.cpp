// What the buffer logic does to the window: the two Windows calls it needs.
#include "state.h"

void console_beep() { MessageBeep(0); }

void console_invalidate_all() {
    // Window 0 would mean every window of the system.
    if (console_state.window == 0) return;
    InvalidateRect(console_state.window, NULL, TRUE);
    console_state.whole_invalid = 1;
}
