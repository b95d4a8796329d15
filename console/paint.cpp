// Painting the text grid, the caret at the output position, and the two display
// settings (font, immediate update).
#include <string.h>

#include "state.h"

namespace {

ConsoleState& cs = console_state;

int caret_x() { return (cs.cursor_column - cs.left_column) * cs.char_width; }
int caret_y() { return (cs.cursor_line - cs.top_line) * cs.line_height; }

// Fills a rectangle with the class brush, as erasing does.
void fill_background(HDC dc, int left, int top, int right, int bottom) {
    if (left >= right || top >= bottom) return;
    RECT r = {static_cast<INT>(left), static_cast<INT>(top), static_cast<INT>(right),
              static_cast<INT>(bottom)};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

// The background a paint fills, gathered: strips one under the other that span the
// same columns, as the empty rows below the output line do, go as one fill.
struct Background {
    HDC dc;
    int left, top, right, bottom;  // what waits; nothing while top == bottom
};

void background_flush(Background& b) {
    fill_background(b.dc, b.left, b.top, b.right, b.bottom);
    b.top = b.bottom;
}

void background_add(Background& b, int left, int top, int right, int bottom) {
    if (left >= right || top >= bottom) return;
    if (b.top < b.bottom && b.left == left && b.right == right && b.bottom == top) {
        b.bottom = bottom;
        return;
    }
    background_flush(b);
    b.left = left;
    b.top = top;
    b.right = right;
    b.bottom = bottom;
}

// Draws rows first_row to last_row, inclusive, and columns first_column onward, cut
// to the width asked for plus a margin of one column. With erase, the background of
// that rectangle is filled where no text goes: opaque text fills its own cells, which
// are then written once. Returns the right edge of the text drawn furthest right.
int draw_rows(HDC dc, int first_row, int last_row, int first_column, int last_column,
              const RECT* erase, int cell_height) {
    int rightmost = 0;
    const char* end = cs.buffer + cs.buffer_used;  // the NUL of the last line
    // From the top of the view or the output line, whichever is nearer: a paint of the
    // last rows does not walk the whole view.
    const char* line = nullptr;
    if (cs.top_line + first_row <= cs.cursor_line)
        line = first_row == 0 ? cs.top_line_ptr : find_line(static_cast<int16_t>(cs.top_line + first_row));
    int limit = last_column - first_column + 2;
    Background background = {dc, 0, 0, 0, 0};
    for (int row = first_row; row <= last_row && (line != nullptr || erase != nullptr); ++row) {
        int text_left = 0, text_right = 0;
        if (line != nullptr) {
            const char* at = line;
            int k = 0;
            while (k < first_column && *at != 0) {
                ++at;
                ++k;
            }
            const char* nul = at + strlen(at);
            int n = static_cast<int>(nul - at);
            int count = n < limit ? n : limit;
            if (count > 0) {
                text_left = (k - cs.left_column) * cs.char_width;
                text_right = text_left + count * cs.char_width;
                TextOut(dc, static_cast<INT>(text_left), static_cast<INT>(row * cs.line_height), at,
                        static_cast<INT>(count));
                if (text_right > rightmost) rightmost = text_right;
            }
            line = nul >= end ? nullptr : nul + 1;
        }
        if (erase == nullptr) continue;
        int top = row * cs.line_height;
        int bottom = top + cs.line_height;
        if (text_left >= text_right) {
            background_add(background, erase->left, top, erase->right, bottom);
            continue;
        }
        background_add(background, erase->left, top, text_left, bottom);
        background_add(background, text_right, top, erase->right, bottom);
        // The external leading below the cells.
        background_add(background, text_left > erase->left ? text_left : erase->left,
                       top + cell_height, text_right < erase->right ? text_right : erase->right,
                       bottom);
    }
    background_flush(background);
    return rightmost;
}

// A paint of all of the client area with its background erased leaves only the
// background right of its text; any other paint can only move that edge right.
void note_text_right(const RECT& painted, int right, bool erased) {
    if (right > BLANK_UNKNOWN) right = BLANK_UNKNOWN;
    bool whole = cs.whole_invalid && painted.left <= 0 && painted.top <= 0 &&
                 painted.right >= cs.client_width && painted.bottom >= cs.client_height &&
                 cs.client_width > 0 && cs.client_height > 0;
    if (erased && whole) cs.blank_from = static_cast<int16_t>(right);
    else if (right > cs.blank_from) cs.blank_from = static_cast<int16_t>(right);
}

}  // namespace

// Whatever was known of the pixels goes, the whole-window mark too: set while another
// painter drew, it would make the next own paint of a part look like one of the whole.
void forget_blank() {
    cs.blank_from = BLANK_UNKNOWN;
    cs.whole_invalid = 0;
}

LRESULT paint_handler(HWND window, UINT, WPARAM, LPARAM) {
    PAINTSTRUCT ps = {};
    // The erase that BeginPaint asks for is left to the drawing below (default_handler).
    cs.erase_deferred = 0;
    cs.in_begin_paint = 1;
    HDC dc = BeginPaint(window, &ps);
    cs.in_begin_paint = 0;
    bool erase = cs.erase_deferred != 0;
    cs.erase_deferred = 0;
    // Painting off, then a drop of lines, then this paint: top_line_ptr points into
    // moved text until the view is put back on the output line.
    repair_view();
    SelectObject(dc, GetStockObject(cs.font));
    if (cs.char_width > 0 && cs.line_height > 0 && cs.buffer != nullptr) {
        int first_column = ps.rcPaint.left / cs.char_width + cs.left_column;
        int last_column = ps.rcPaint.right / cs.char_width + cs.left_column;
        int first_row = ps.rcPaint.top / cs.line_height;
        int last_row = ps.rcPaint.bottom / cs.line_height;
        if (first_row < 0) first_row = 0;  // the system never asks above the client area
        TEXTMETRIC tm = {};
        if (erase) GetTextMetrics(dc, &tm);
        int right = draw_rows(dc, first_row, last_row, first_column, last_column,
                              erase ? &ps.rcPaint : nullptr, tm.tmHeight);
        note_text_right(ps.rcPaint, right, erase);
    } else if (erase) {
        fill_background(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right, ps.rcPaint.bottom);
        note_text_right(ps.rcPaint, 0, true);
    }
    cs.whole_invalid = 0;
    EndPaint(window, &ps);
    update_caret();
    return 0;
}

bool caret_in_view() {
    return cs.cursor_line <= cs.top_line + cs.rows_visible &&
           cs.cursor_column <= cs.left_column + cs.columns_visible &&
           cs.cursor_column >= cs.left_column;
}

void update_caret() {
    bool in_view = caret_in_view();
    if (in_view) SetCaretPos(static_cast<INT>(caret_x()), static_cast<INT>(caret_y()));
    if (in_view && !cs.caret_shown) ShowCaret(cs.window);
    if (!in_view && cs.caret_shown) HideCaret(cs.window);
    cs.caret_shown = in_view ? 1 : 0;
}

LRESULT setfocus_handler(HWND window, UINT, WPARAM, LPARAM) {
    CreateCaret(window, 0, 2, cs.line_height);
    bool in_view = caret_in_view();
    cs.caret_shown = in_view ? 1 : 0;
    if (in_view) {
        SetCaretPos(static_cast<INT>(caret_x()), static_cast<INT>(caret_y()));
        ShowCaret(window);
    }
    return 0;
}

LRESULT killfocus_handler(HWND window, UINT, WPARAM, LPARAM) {
    if (cs.caret_shown) {
        HideCaret(window);
        cs.caret_shown = 0;
    }
    DestroyCaret();
    return 0;
}

void repair_view() {
    if (cs.buffer == nullptr) return;
    bool repaired = false;
    if (cs.top_line == VIEW_UNKNOWN) {
        centre_top_line();
        repaired = true;
    }
    if (cs.left_column == VIEW_UNKNOWN) {
        centre_left_column();
        repaired = true;
    }
    if (!repaired) return;
    // The drop invalidated the whole window, so everything up to the output position
    // is repainted in this view: the next write need invalidate only from here.
    cs.last_line = cs.cursor_line;
    cs.last_column = cs.cursor_column;
    if (cs.initialised) {
        SetScrollPos(cs.window, SB_VERT, static_cast<INT>(cs.top_line + 1), TRUE);
        SetScrollPos(cs.window, SB_HORZ, static_cast<INT>(cs.left_column + 1), TRUE);
    }
}

int16_t vexlo_set_font(int16_t font_id) {
    if (font_id != OEM_FIXED_FONT && font_id != ANSI_FIXED_FONT && font_id != SYSTEM_FIXED_FONT) {
        return 0;
    }
    cs.font = font_id;
    if (cs.initialised) {
        measure_font();
        if (cs.paint_enabled) console_invalidate_all();
    }
    return 1;
}

int16_t vexlo_set_paint(int16_t on) {
    if (!cs.initialised) return 0;
    int16_t previous = cs.paint_enabled;
    cs.paint_enabled = on;
    if (on) console_invalidate_all();
    return previous;
}
