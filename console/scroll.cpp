// Resizing, the scroll bars and the navigation keys. Keys only turn into scroll
// messages, so a program's own scroll handler sees the keyboard's scrolling too.
#include "state.h"

namespace {

ConsoleState& cs = console_state;

constexpr int MAX_LEFT_COLUMN = 126;  // the horizontal range is 1 to 127

int clamp(int value, int low, int high) {
    if (value > high) value = high;
    return value < low ? low : value;
}

int target_of(int16_t step, int old, LPARAM lparam) {
    if (step == SCROLL_TO_THUMB) return int(LOWORD(lparam)) - 1;  // positions are one-based
    return old + step;
}

}  // namespace

LRESULT size_handler(HWND window, UINT, WPARAM, LPARAM lparam) {
    cs.client_width = static_cast<int16_t>(LOWORD(lparam));
    cs.client_height = static_cast<int16_t>(HIWORD(lparam));
    // Before the font is measured there is nothing to divide by: the counts and page
    // steps wait for the next WM_SIZE.
    if (cs.char_width > 0) {
        cs.columns_visible = static_cast<int16_t>((cs.client_width - cs.vscroll_width) /
                                                  cs.char_width);
        cs.hscroll_steps[SB_PAGEUP] = static_cast<int16_t>(-(cs.columns_visible / 2));
        cs.hscroll_steps[SB_PAGEDOWN] = static_cast<int16_t>(cs.columns_visible / 2);
    }
    if (cs.line_height > 0) {
        cs.rows_visible = static_cast<int16_t>((cs.client_height - cs.hscroll_height) /
                                               cs.line_height);
        // A page down leaves the old bottom row at the top.
        cs.vscroll_steps[SB_PAGEUP] = static_cast<int16_t>(1 - cs.rows_visible);
        cs.vscroll_steps[SB_PAGEDOWN] = static_cast<int16_t>(cs.rows_visible - 1);
    }
    repair_view();
    SetScrollRange(window, SB_HORZ, 1, 127, FALSE);
    SetScrollPos(window, SB_HORZ, static_cast<INT>(cs.left_column + 1), TRUE);
    SetScrollRange(window, SB_VERT, 1, static_cast<INT>(cs.cursor_line + 1), FALSE);
    SetScrollPos(window, SB_VERT, static_cast<INT>(cs.top_line + 1), TRUE);
    return 0;
}

LRESULT hscroll_handler(HWND window, UINT, WPARAM code, LPARAM lparam) {
    if (code >= STEP_SLOTS) return 0;
    int16_t step = cs.hscroll_steps[code];
    if (step == SCROLL_NONE) return 0;
    repair_view();
    int old = cs.left_column;
    int now = clamp(target_of(step, old, lparam), 0, MAX_LEFT_COLUMN);
    cs.left_column = static_cast<int16_t>(now);
    if (now == old) return 0;
    ScrollWindow(window, static_cast<INT>((old - now) * cs.char_width), 0, NULL, NULL);
    forget_blank();
    SetScrollPos(window, SB_HORZ, static_cast<INT>(now + 1), TRUE);
    UpdateWindow(window);
    return 0;
}

LRESULT vscroll_handler(HWND window, UINT, WPARAM code, LPARAM lparam) {
    if (code >= STEP_SLOTS || cs.buffer == nullptr) return 0;
    int16_t step = cs.vscroll_steps[code];
    if (step == SCROLL_NONE) return 0;
    // After a drop with painting off, top_line_ptr points into moved text; walking
    // from it could run far outside the text.
    repair_view();
    int old = cs.top_line;
    int now = clamp(target_of(step, old, lparam), 0, cs.cursor_line);
    if (now == old) return 0;
    // From where the view stood, or from either end if nearer: a scroll costs at most
    // the lines scrolled.
    cs.top_line_ptr = find_line(static_cast<int16_t>(now));
    cs.top_line = static_cast<int16_t>(now);
    scroll_rows((old - now) * cs.line_height, cs.client_width);
    SetScrollPos(window, SB_VERT, static_cast<INT>(now + 1), TRUE);
    UpdateWindow(window);
    return 0;
}

LRESULT keydown_handler(HWND window, UINT, WPARAM key, LPARAM) {
    if (key < VK_PRIOR || key > VK_DOWN) return 0;
    const int16_t* codes = cs.key_scroll[key - VK_PRIOR];
    if (codes[0] != SCROLL_NONE) SendMessage(window, WM_HSCROLL, static_cast<WPARAM>(codes[0]), 0);
    if (codes[1] != SCROLL_NONE) SendMessage(window, WM_VSCROLL, static_cast<WPARAM>(codes[1]), 0);
    return 0;
}
