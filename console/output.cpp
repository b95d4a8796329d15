// The output side: every piece of output goes through vexlo_write, which appends to
// the buffer, keeps the scroll bars in step, invalidates what changed and dispatches
// the waiting messages so that the new text is painted before the call returns.
#include <stdio.h>
#include <string.h>

#include "state.h"

namespace {

ConsoleState& cs = console_state;

}  // namespace

int16_t vexlo_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int16_t n = vexlo_vprintf(format, args);
    va_end(args);
    return n;
}

int16_t vexlo_vprintf(const char* format, va_list args) {
    if (!cs.initialised || format == nullptr) return 0;
    // A longer text is cut to what format_buffer holds, and only that is written and
    // counted. A format error writes nothing.
    int n = vsnprintf(cs.format_buffer, sizeof cs.format_buffer, format, args);
    if (n < 0) n = 0;
    if (n > FORMAT_BUFFER_SIZE - 1) n = FORMAT_BUFFER_SIZE - 1;
    vexlo_write(cs.format_buffer, static_cast<uint16_t>(n));
    return static_cast<int16_t>(n);
}

int16_t vexlo_putchar(int16_t c) {
    if (!cs.initialised) return 0;
    char byte = static_cast<char>(c & 0xFF);
    vexlo_write(&byte, 1);
    // vexlo_getchar and vexlo_gets take the 0 of a newline for the end of a line.
    if (byte == '\n') return static_cast<int16_t>(c & ~0xFF);
    return c;
}

int16_t vexlo_puts(const char* text) {
    if (!cs.initialised || text == nullptr) return 0;
    size_t length = strlen(text);
    // A count is 16 bits; a longer text goes in pieces.
    do {
        uint16_t piece = length > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(length);
        vexlo_write(text, piece);
        text += piece;
        length -= piece;
    } while (length > 0 && cs.initialised);
    // A handler run by the first write may have closed the window.
    if (cs.initialised) vexlo_write("\n", 1);
    return 0;
}

void vexlo_clear(void) {
    if (cs.buffer == nullptr) return;
    memset(cs.buffer, 0, cs.buffer_size - 1);
    cs.top_line_ptr = cs.buffer;
    cs.cursor_column = 0;
    cs.cursor_line = 0;
    cs.top_line = 0;
    cs.left_column = 0;
    cs.buffer_used = 0;
    if (cs.initialised) {
        SetScrollRange(cs.window, SB_VERT, 1, 1, FALSE);
        SetScrollPos(cs.window, SB_VERT, 1, TRUE);
    }
}

void vexlo_write(const char* bytes, uint16_t count) {
    if (cs.buffer == nullptr) return;
    int16_t old_line = cs.cursor_line;
    int16_t old_top = cs.top_line;
    int16_t old_left = cs.left_column;
    buffer_make_room(count);
    buffer_append(bytes, count);
    if (cs.cursor_line != old_line) {
        SetScrollRange(cs.window, SB_VERT, 1, static_cast<INT>(cs.cursor_line + 1), FALSE);
    }
    if (!cs.paint_enabled) return;
    follow_cursor();
    cs.vscroll_steps[SB_TOP] = static_cast<int16_t>(-cs.cursor_line);
    cs.vscroll_steps[SB_BOTTOM] = cs.cursor_line;
    if (cs.top_line != old_top) {
        SetScrollPos(cs.window, SB_VERT, static_cast<INT>(cs.top_line + 1), TRUE);
    }
    if (cs.left_column != old_left) {
        SetScrollPos(cs.window, SB_HORZ, static_cast<INT>(cs.left_column + 1), TRUE);
    }
    vexlo_yield();
}

void centre_top_line() {
    int target = cs.cursor_line - (cs.rows_visible + 1) / 2;
    if (target > cs.cursor_line) target = cs.cursor_line;  // a window of no rows
    if (target < 0) target = 0;
    cs.top_line_ptr = find_line(static_cast<int16_t>(target));
    cs.top_line = static_cast<int16_t>(target);
}

void centre_left_column() {
    int left = cs.cursor_column - (cs.columns_visible + 1) / 2;
    cs.left_column = static_cast<int16_t>(left > 0 ? left : 0);
}

// Whether only the library's own paint draws the client area, so that blank_from holds.
bool own_painting() {
    return msg_handler_get(WM_PAINT) == paint_handler &&
           msg_handler_get(WM_ERASEBKGND) == default_handler;
}

// The right edge of what the last `lines` lines of the text show in the view, or the
// client's width when one of them reaches past it. Costs what those lines hold, at
// most a view's width each.
int tail_text_right(int lines) {
    const int reach = cs.left_column + cs.columns_visible + 2;  // what a paint draws
    int longest = 0;
    const char* p = cs.buffer + cs.buffer_used;  // the NUL of the last line
    for (int i = 0; i < lines; ++i) {
        // The NUL before the line, looked for no further back than reach; the sentinel
        // before the first line stops the search too.
        const char* from = cs.buffer - 1;
        size_t back = static_cast<size_t>(p - from);
        if (back > static_cast<size_t>(reach) + 1) back = static_cast<size_t>(reach) + 1;
        const char* nul = static_cast<const char*>(memrchr(p - back, 0, back));
        if (nul == nullptr) return cs.client_width;
        int length = static_cast<int>(p - (nul + 1));
        p = nul + 1;
        if (length > longest) longest = length;
        if (p == cs.buffer) break;  // the first line
        --p;  // onto the NUL that ends the line before
    }
    int right = (longest - cs.left_column) * cs.char_width;
    return right > 0 ? right : 0;
}

// Moving the background onto background changes nothing: with painting the library's
// own, only the pixels left of blank_from move, which costs what the text is wide, not
// what the window is. The rows uncovered are invalidated up to shown_right, the right
// edge of what the lines that come into view show (the client's width when unknown).
void scroll_rows(int dy, int shown_right) {
    if (!own_painting() || cs.blank_from >= cs.client_width) {
        ScrollWindow(cs.window, 0, static_cast<INT>(dy), NULL, NULL);
        return;
    }
    RECT moved = {0, 0, static_cast<INT>(cs.blank_from), static_cast<INT>(cs.client_height)};
    ScrollWindow(cs.window, 0, static_cast<INT>(dy), &moved, NULL);
    if (shown_right <= cs.blank_from) return;
    RECT uncovered = {static_cast<INT>(cs.blank_from), 0, static_cast<INT>(shown_right),
                      static_cast<INT>(dy)};
    if (dy < 0) {
        uncovered.top = static_cast<INT>(cs.client_height + dy);
        uncovered.bottom = static_cast<INT>(cs.client_height);
    }
    InvalidateRect(cs.window, &uncovered, TRUE);
}

void follow_cursor() {
    // What the window shows: the view, or after a drop the old view moved up by the
    // lines that went.
    int shown_top = cs.top_line == VIEW_UNKNOWN ? cs.shown_top_line : cs.top_line;
    int shown_left = cs.left_column == VIEW_UNKNOWN ? cs.shown_left_column : cs.left_column;
    if (cs.top_line + cs.rows_visible < cs.cursor_line) centre_top_line();
    if (cs.cursor_column < cs.left_column ||
        cs.left_column + cs.columns_visible < cs.cursor_column) {
        centre_left_column();
    }
    // A view that moved one way keeps the pixels of what it still shows: they are
    // scrolled, and only the rows that the move uncovers or the write changed are drawn.
    int rows = shown_top - cs.top_line;
    int columns = shown_left - cs.left_column;
    int dy = rows * cs.line_height;
    int dx = columns * cs.char_width;
    if ((rows != 0 && columns != 0) || (dy < 0 ? -dy : dy) >= cs.client_height ||
        (dx < 0 ? -dx : dx) >= cs.client_width) {
        console_invalidate_all();
    } else {
        // Past both blank_from and the written lines' text the rows show the background
        // before and after: they are left alone.
        int right = (cs.columns_visible + 1) * cs.char_width;
        if (right < cs.client_width) right = cs.client_width;
        int written_right = right;
        if (columns == 0 && own_painting() && cs.blank_from < cs.client_width) {
            written_right = tail_text_right(cs.cursor_line - cs.last_line + 1);
            if (written_right < cs.blank_from) written_right = cs.blank_from;
            if (written_right > right) written_right = right;
        }
        if (columns != 0) {
            ScrollWindow(cs.window, dx, dy, NULL, NULL);
            forget_blank();
        } else if (rows != 0) {
            // Moving up, the rows uncovered at the bottom show the lines written or
            // nothing; moving down, lines from above.
            scroll_rows(dy, dy < 0 ? written_right : right);
        }
        int left = 0;
        if (cs.last_line == cs.cursor_line) {
            int first = cs.last_column < cs.cursor_column ? cs.last_column : cs.cursor_column;
            left = (first - cs.left_column) * cs.char_width;
        }
        RECT changed;
        changed.left = static_cast<INT>(left);
        changed.top = static_cast<INT>((cs.last_line - cs.top_line) * cs.line_height);
        // To the right edge (the column count leaves out the width of the vertical bar,
        // and a paint draws the columns past it too), or as far as anything changed.
        changed.right = static_cast<INT>(written_right);
        changed.bottom = static_cast<INT>((cs.cursor_line - cs.top_line + 1) * cs.line_height);
        InvalidateRect(cs.window, &changed, TRUE);
    }
    cs.last_line = cs.cursor_line;
    cs.last_column = cs.cursor_column;
}
