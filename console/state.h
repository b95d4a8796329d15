// The console's one global record: settings, text buffer, view, window metrics,
// type-ahead ring, scroll tables and message table.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "vexlo.h"

// top_line and left_column after leading lines were dropped, until the view is
// recomputed. Not -10000: 10000 and 10001 are step values below.
constexpr int16_t VIEW_UNKNOWN = -9999;

// Step-table values.
constexpr int16_t SCROLL_TO_THUMB = 10000;
constexpr int16_t SCROLL_NONE = 10001;

constexpr int MESSAGE_SLOTS = 1024;
constexpr int STEP_SLOTS = 9;
constexpr int KEY_SCROLL_KEYS = 8;
constexpr int TYPEAHEAD_SLOTS = 256;
constexpr int FORMAT_BUFFER_SIZE = 1024;
constexpr int TITLE_SIZE = 128;
constexpr uint32_t MIN_BUFFER_SIZE = 1024;

// The longest line that printable bytes make; the next one wraps.
constexpr int16_t LINE_WRAP_COLUMN = 127;
// Tabs are not wrapped at 127, but a tab at this column wraps first, so that columns
// stay far from the 16-bit limit.
constexpr int16_t TAB_WRAP_COLUMN = 32000;
// cursor_line never passes this, so that cursor_line + 1 (the scroll range) fits.
constexpr int16_t MAX_LINE_INDEX = 32766;
constexpr int16_t BLANK_UNKNOWN = 32767;

struct ConsoleState {
    // Settings and flags.
    char title[TITLE_SIZE] = "Console I/O";
    uint32_t buffer_size = 8192;
    uint32_t typeahead_size = 256;
    int16_t font = SYSTEM_FIXED_FONT;
    int16_t initialised = 0;
    int16_t caret_shown = 0;
    int16_t exit_on_destroy = 1;
    int16_t paint_enabled = 1;
    // The paint handler is in BeginPaint; the default erase it asked for is left to it.
    int16_t in_begin_paint = 0;
    int16_t erase_deferred = 0;

    // Text buffer.
    HGLOBAL buffer_handle = 0;
    char* buffer = nullptr;  // one byte past the sentinel NUL
    uint16_t buffer_used = 0;
    int16_t cursor_line = 0;
    int16_t cursor_column = 0;
    uint16_t input_start = 0;

    // View.
    int16_t top_line = 0;
    char* top_line_ptr = nullptr;
    int16_t left_column = 0;
    int16_t last_line = 0;
    int16_t last_column = 0;
    // While top_line and left_column are VIEW_UNKNOWN: the view that the window still
    // shows, its top line counted in the text as it is now (below 0 for a line dropped),
    // so that follow_cursor can scroll what of it stays. top_line_ptr then points at
    // line max(shown_top_line, 0).
    int16_t shown_top_line = 0;
    int16_t shown_left_column = 0;
    // From this x to the right edge the client area shows only the background, where it
    // is not waiting to be painted: no text drawn since the last paint of all of it has
    // reached past it (BLANK_UNKNOWN: not known). A scroll of the view then moves only
    // the pixels left of it. whole_invalid: all of the client area waits to be painted.
    int16_t blank_from = BLANK_UNKNOWN;
    int16_t whole_invalid = 0;

    // Window and metrics. The four placement fields are copied from a previous
    // instance as one 8-byte block, so they stay together and in this order.
    HWND window = 0;
    int16_t window_x = 0;
    int16_t window_y = 0;
    int16_t window_width = 0;
    int16_t window_height = 0;
    int16_t vscroll_width = 0;
    int16_t hscroll_height = 0;
    int16_t char_width = 0;
    int16_t line_height = 0;
    int16_t client_width = 0;
    int16_t client_height = 0;
    int16_t columns_visible = 0;
    int16_t rows_visible = 0;

    // Other fields.
    char format_buffer[FORMAT_BUFFER_SIZE] = {};
    void (*close_handler)(void) = nullptr;
    MessageHandler handlers[MESSAGE_SLOTS] = {};
    int16_t hscroll_steps[STEP_SLOTS] = {-1, 1, -1, 1, SCROLL_TO_THUMB, SCROLL_TO_THUMB,
                                         -127, 127, SCROLL_NONE};
    int16_t vscroll_steps[STEP_SLOTS] = {-1, 1, -1, 1, SCROLL_TO_THUMB, SCROLL_TO_THUMB,
                                         -1, 1, SCROLL_NONE};
    // Per key from VK_PRIOR to VK_DOWN: the WM_HSCROLL code, then the WM_VSCROLL code.
    int16_t key_scroll[KEY_SCROLL_KEYS][2] = {
        {SCROLL_NONE, SB_PAGEUP},   // VK_PRIOR
        {SCROLL_NONE, SB_PAGEDOWN}, // VK_NEXT
        {SB_TOP, SB_BOTTOM},        // VK_END: column 0, last line
        {SB_TOP, SB_TOP},           // VK_HOME
        {SB_LINEUP, SCROLL_NONE},   // VK_LEFT
        {SCROLL_NONE, SB_LINEUP},   // VK_UP
        {SB_LINEDOWN, SCROLL_NONE}, // VK_RIGHT
        {SCROLL_NONE, SB_LINEDOWN}, // VK_DOWN
    };
    HGLOBAL typeahead_handle = 0;
    uint8_t* typeahead = nullptr;
    uint16_t typeahead_head = 0;
    uint16_t typeahead_tail = 0;
};

static_assert(offsetof(ConsoleState, window_y) == offsetof(ConsoleState, window_x) + 2 &&
                  offsetof(ConsoleState, window_height) == offsetof(ConsoleState, window_x) + 6,
              "the placement fields form one 8-byte block");

extern ConsoleState console_state;

// ---------------------------------------------------------------- text buffer
void buffer_append(const char* source, uint16_t count);
void buffer_make_room(uint16_t count);
char* next_line(char* line);
char* previous_line(char* line);
// The first byte of line 0 to cursor_line, walked from the nearest line whose start is
// known (line 0, the output line, the top line), so that it costs the lines between.
char* find_line(int16_t line);
// The two effects of the buffer logic on the window, supplied from outside it. A drop
// made while painting is on repaints nothing itself: the write's follow_cursor moves
// the view and scrolls what stays.
void console_beep();
void console_invalidate_all();
// What the client area shows may have changed past blank_from (another paint handler, a
// sideways move): nothing is known of it until the next paint of all of it.
void forget_blank();

// ---------------------------------------------------------------- lifecycle
int16_t allocate_buffers(uint16_t size);
void install_default_handlers();
int16_t create_console_window(HINSTANCE instance, HINSTANCE previous_instance, INT show_state);
void measure_font();
BOOL register_console_class(HINSTANCE instance);
void reset_handlers();
LRESULT default_handler(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT destroy_handler(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// ---------------------------------------------------------------- output
void vexlo_write(const char* bytes, uint16_t count);
void follow_cursor();
// Moves the client area's pixels dy down (up when negative), as ScrollWindow does, and
// invalidates the rows uncovered at least up to shown_right.
void scroll_rows(int dy, int shown_right);
// The view's top line and left column that put the output position in its middle.
void centre_top_line();
void centre_left_column();

// ---------------------------------------------------------------- painting and caret
LRESULT paint_handler(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT setfocus_handler(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT killfocus_handler(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
bool caret_in_view();
void update_caret();
// Recomputes a view marked VIEW_UNKNOWN as follow_cursor would, without invalidating.
void repair_view();

// ---------------------------------------------------------------- scrolling and keys
LRESULT size_handler(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT hscroll_handler(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT vscroll_handler(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
LRESULT keydown_handler(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// ---------------------------------------------------------------- keyboard input
LRESULT char_handler(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// ---------------------------------------------------------------- Edit commands
LRESULT syscommand_handler(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// Copy all and Paste below the window's system menu.
void add_edit_commands(HWND window);
