// The text buffer: NUL-terminated lines stored back to back behind one sentinel NUL,
// the output position at the end of the last line. Plain logic; its two effects on
// the window (beep, repaint everything) are console_beep and console_invalidate_all.
#include <string.h>

#include "state.h"

namespace {

constexpr uint32_t DROP_UNIT = 256;

ConsoleState& cs = console_state;

// Offset of the first byte of the last line. Scanned rather than derived from
// cursor_column, so that a drop never cuts into text on the strength of a count.
uint16_t last_line_start() {
    uint16_t at = cs.buffer_used;
    while (at > 0 && cs.buffer[at - 1] != 0) --at;
    return at;
}

int16_t lowered(int16_t value, int16_t by) {
    return static_cast<int16_t>(value - by < -MAX_LINE_INDEX ? -MAX_LINE_INDEX : value - by);
}

// Drops the first e bytes of the text (whole lines, except when the last line is cut).
// It costs what is dropped: the line counts and the view move down by the lines that
// went, counted in the dropped bytes alone.
void drop_front(uint16_t e) {
    int16_t lines = 0;
    for (const char* p = cs.buffer; (p = static_cast<const char*>(memchr(p, 0, cs.buffer + e - p)));
         ++p) {
        ++lines;
    }
    memmove(cs.buffer, cs.buffer + e, cs.buffer_used - e + 1u);
    cs.buffer_used = static_cast<uint16_t>(cs.buffer_used - e);
    if (cs.input_start != 0xFFFF) {
        // A limit inside the dropped text allows taking back all that is kept.
        cs.input_start = cs.input_start >= e ? static_cast<uint16_t>(cs.input_start - e) : 0;
    }
    memset(cs.buffer + cs.buffer_used, 0, e);
    // Only a cut into the last line, which leaves no NUL before the end, changes the
    // output column: every kept byte is then in it.
    if (lines == cs.cursor_line) cs.cursor_column = static_cast<int16_t>(cs.buffer_used);
    cs.cursor_line = static_cast<int16_t>(cs.cursor_line - lines);
    cs.last_line = lowered(cs.last_line, lines);
    // The view is recomputed at the next follow_cursor, as the marker asks; meanwhile the
    // window still shows the old one, which the kept lines bring up by what went.
    if (cs.top_line != VIEW_UNKNOWN) cs.shown_top_line = cs.top_line;
    if (cs.left_column != VIEW_UNKNOWN) cs.shown_left_column = cs.left_column;
    cs.shown_top_line = lowered(cs.shown_top_line, lines);
    size_t top_at = static_cast<size_t>(cs.top_line_ptr - cs.buffer);
    cs.top_line_ptr = cs.shown_top_line >= 0 && top_at >= e ? cs.top_line_ptr - e : cs.buffer;
    cs.top_line = VIEW_UNKNOWN;
    cs.left_column = VIEW_UNKNOWN;
    if (!cs.paint_enabled) console_invalidate_all();
}

// Room for a write that buffer_make_room could not serve: drops about DROP_UNIT
// bytes of whole lines, or, when only one line is left, cuts the front of that line
// (only a long run of tabs makes a line that long). False when nothing can go.
bool make_space() {
    uint16_t last_start = last_line_start();
    uint16_t e;
    if (last_start > DROP_UNIT) {
        e = static_cast<uint16_t>(next_line(cs.buffer + DROP_UNIT) - cs.buffer);
    } else if (last_start > 0) {
        e = last_start;
    } else {
        e = static_cast<uint16_t>(cs.buffer_used < DROP_UNIT ? cs.buffer_used : DROP_UNIT);
    }
    if (e == 0) return false;
    drop_front(e);
    return true;
}

// Whether k more bytes and the closing NUL fit in the text area, which ends at offset
// buffer_size - 2; drops text until they do.
bool ensure_room(uint16_t k) {
    while (uint32_t(cs.buffer_used) + k > cs.buffer_size - 2) {
        if (!make_space()) return false;
    }
    return true;
}

void store(char byte) {
    if (!ensure_room(1)) return;
    cs.buffer[cs.buffer_used++] = byte;
    ++cs.cursor_column;
}

// Ends the current line and begins a new one.
bool break_line() {
    while (cs.cursor_line >= MAX_LINE_INDEX) {
        if (!make_space()) return false;
    }
    if (!ensure_room(1)) return false;
    cs.buffer[cs.buffer_used++] = 0;
    ++cs.cursor_line;
    cs.cursor_column = 0;
    return true;
}

// Takes back the NUL of a wrap, joining the wrapped line to the one before, so that
// the text reads as if the taken-back characters had never been typed.
void unwrap() {
    --cs.buffer_used;
    --cs.cursor_line;
    cs.cursor_column = static_cast<int16_t>(cs.buffer_used - last_line_start());
    if (cs.top_line != VIEW_UNKNOWN && cs.top_line > cs.cursor_line) {
        cs.top_line = cs.cursor_line;
        cs.top_line_ptr = cs.buffer + (cs.buffer_used - cs.cursor_column);
    }
    // The rows of both lines change; output invalidates only from the previous
    // output line downward, which now lies below the output line.
    console_invalidate_all();
}

// One Backspace. Every NUL at or above input_start belongs to a wrap, since a newline
// moves input_start past its own NUL.
bool take_back_one() {
    if (cs.buffer_used <= cs.input_start) return false;
    if (cs.buffer[cs.buffer_used - 1] == 0) {
        unwrap();
        if (cs.buffer_used <= cs.input_start || cs.cursor_column == 0) return true;
    }
    --cs.buffer_used;
    --cs.cursor_column;
    if (cs.cursor_column == 0 && cs.buffer_used > cs.input_start &&
        cs.buffer[cs.buffer_used - 1] == 0) {
        unwrap();
    }
    return true;
}

}  // namespace

void buffer_append(const char* source, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        uint8_t byte = static_cast<uint8_t>(source[i]);
        switch (byte) {
        case 7:
            console_beep();
            break;
        case 8:
            take_back_one();
            break;
        case 9:
            if (cs.cursor_column >= TAB_WRAP_COLUMN) break_line();
            do {
                store(' ');
            } while (cs.cursor_column % 8 != 0);
            break;
        case 10:
            if (break_line()) cs.input_start = cs.buffer_used;
            break;
        case 27:
            while (take_back_one()) {
            }
            break;
        default:
            if (byte < 28) break;
            if (cs.cursor_column >= LINE_WRAP_COLUMN) break_line();
            store(static_cast<char>(byte));
            break;
        }
    }
    cs.buffer[cs.buffer_used] = 0;
}

void buffer_make_room(uint16_t count) {
    // In 32 bits: a sum past 65535 must not look like a small one.
    if (uint32_t(cs.buffer_used) + count + 8 < cs.buffer_size) return;
    uint32_t d = count + 1u < DROP_UNIT ? DROP_UNIT : count + 1u;
    d = (d + DROP_UNIT - 1) / DROP_UNIT * DROP_UNIT;
    uint16_t last_start = last_line_start();
    uint16_t e;
    if (d < last_start) {
        e = static_cast<uint16_t>(next_line(cs.buffer + d) - cs.buffer);
    } else if (last_start > 0) {
        // The drop point lies in the last line or beyond: keep only the last line.
        e = last_start;
    } else {
        // One line only; buffer_append cuts it if it must.
        return;
    }
    drop_front(e);
}

char* next_line(char* line) { return line + strlen(line) + 1; }

char* previous_line(char* line) {
    // The NUL that ends the line before that one, or the sentinel before line 0.
    char* from = cs.buffer - 1;
    char* q = static_cast<char*>(memrchr(from, 0, static_cast<size_t>(line - 1 - from)));
    return q + 1;
}

char* find_line(int16_t line) {
    if (line <= 0) return cs.buffer;
    if (line > cs.cursor_line) line = cs.cursor_line;
    int from = 0;
    char* at = cs.buffer;
    int distance = line;
    // The output line starts cursor_column bytes before the end, as the buffer keeps it.
    if (cs.cursor_line - line < distance && cs.cursor_column >= 0 &&
        cs.cursor_column <= cs.buffer_used) {
        from = cs.cursor_line;
        at = cs.buffer + (cs.buffer_used - cs.cursor_column);
        distance = cs.cursor_line - line;
    }
    int top = cs.top_line != VIEW_UNKNOWN ? cs.top_line : (cs.shown_top_line > 0 ? cs.shown_top_line : 0);
    if (top >= 0 && top <= cs.cursor_line && (top > line ? top - line : line - top) < distance) {
        from = top;
        at = cs.top_line_ptr;
    }
    for (; from < line; ++from) at = next_line(at);
    for (; from > line; --from) at = previous_line(at);
    return at;
}
