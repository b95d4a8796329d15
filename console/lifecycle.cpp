// Start and end of the library: buffers, default handlers, the window class and the
// console window, the message pump, and the small calls around the window.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "state.h"

namespace {

// The two redraw styles invalidate the whole client area when its size changes, which is why
// size_handler only recomputes counts and scroll bars and invalidates nothing itself.
constexpr UINT CONSOLE_CLASS_STYLE = CS_HREDRAW | CS_VREDRAW | CS_BYTEALIGNCLIENT;
constexpr DWORD CONSOLE_WINDOW_STYLE = WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL;
// The size includes the closing NUL, so a question shows at most 255 characters.
constexpr int ASK_BUFFER_SIZE = 256;

ConsoleState& cs = console_state;

}  // namespace

// Returns 1 once the window is up, and 0 when a console is already open or a step fails. The
// buffers come first because install_default_handlers clears the text, and vexlo_clear does
// nothing without a buffer.
int16_t vexlo_init(HINSTANCE instance, HINSTANCE previous_instance, INT show_state,
                   uint16_t buffer_size) {
    if (cs.initialised) return 0;
    if (!allocate_buffers(buffer_size)) return 0;
    // Before the window exists: CreateWindow already sends messages to WNDPROC.
    install_default_handlers();
    if (!create_console_window(instance, previous_instance, show_state)) return 0;
    // Raised only after creation succeeds, because the public calls test this flag before they use
    // the window or the ring.
    cs.initialised = 1;
    // A program that returns from its main function keeps its window until the user closes it,
    // since exit then runs this pump.
    atexit(vexlo_run_until_closed);
    vexlo_yield();
    return 1;
}

// A size of 0 keeps the buffer_size already in the state; any other is raised to at least
// MIN_BUFFER_SIZE.
int16_t allocate_buffers(uint16_t size) {
    if (size != 0) cs.buffer_size = size > MIN_BUFFER_SIZE ? size : MIN_BUFFER_SIZE;
    cs.buffer_handle = GlobalAlloc(GMEM_MOVEABLE, cs.buffer_size);
    if (cs.buffer_handle == 0) {
        vexlo_error_box("Could not allocate\nconsole I/O buffer");
        return 0;
    }
    // The lock is held until destroy_handler, so that pointers into the movable block, such as
    // top_line_ptr, stay valid.
    char* block = static_cast<char*>(GlobalLock(cs.buffer_handle));
    cs.typeahead_handle = GlobalAlloc(GMEM_MOVEABLE, cs.typeahead_size);
    if (cs.typeahead_handle == 0) {
        vexlo_error_box("Could not allocate\ntype ahead buffer");
        return 0;
    }
    cs.typeahead = static_cast<uint8_t*>(GlobalLock(cs.typeahead_handle));
    block[0] = 0;  // the sentinel that stops previous_line before line 0
    // The text area is one byte shorter than the block: 4096 bytes allocated leave 4095, the
    // length vexlo_clear zeroes.
    cs.buffer = block + 1;
    return 1;
}

void install_default_handlers() {
    vexlo_clear();
    // A close handler set before vexlo_init is therefore dropped.
    cs.close_handler = nullptr;
    reset_handlers();
    // These calls must follow reset_handlers, which overwrites every slot. Setting WM_PAINT also
    // calls forget_blank, so painting starts with no assumption about the pixels.
    msg_handler_set(WM_PAINT, paint_handler);
    msg_handler_set(WM_SIZE, size_handler);
    msg_handler_set(WM_DESTROY, destroy_handler);
    msg_handler_set(WM_CHAR, char_handler);
    msg_handler_set(WM_HSCROLL, hscroll_handler);
    msg_handler_set(WM_VSCROLL, vscroll_handler);
    msg_handler_set(WM_SETFOCUS, setfocus_handler);
    msg_handler_set(WM_KILLFOCUS, killfocus_handler);
    msg_handler_set(WM_KEYDOWN, keydown_handler);
    msg_handler_set(WM_SYSCOMMAND, syscommand_handler);
}

int16_t create_console_window(HINSTANCE instance, HINSTANCE previous_instance, INT show_state) {
    int16_t cx = GetSystemMetrics(SM_CXSCREEN);
    int16_t cy = GetSystemMetrics(SM_CYSCREEN);
    int16_t caption = GetSystemMetrics(SM_CYCAPTION);
    cs.vscroll_width = GetSystemMetrics(SM_CXVSCROLL);
    cs.hscroll_height = GetSystemMetrics(SM_CYHSCROLL);
    if (previous_instance != 0) {
        // Cascade from where the previous instance first put its window.
        GetInstanceData(previous_instance, reinterpret_cast<BYTE*>(&cs.window_x), 8);
        cs.window_y = static_cast<int16_t>(cs.window_y + caption);
        cs.window_x = static_cast<int16_t>(cs.window_x + caption);
        // Each axis wraps by itself: with cy at 768, a window_y of 200 exceeds 192 and returns to
        // 96.
        if (cs.window_y > cy / 4) cs.window_y = static_cast<int16_t>(cy / 8);
        if (cs.window_x > cx / 4) cs.window_x = static_cast<int16_t>(cx / 8);
    } else {
        if (!register_console_class(instance)) {
            vexlo_error_box("Could not create class");
            return 0;
        }
        // The window takes three quarters of the screen, centred: 1024 pixels across give x 128
        // and width 768.
        cs.window_x = static_cast<int16_t>(cx / 8);
        cs.window_width = static_cast<int16_t>((cx / 4) * 3);
        cs.window_y = static_cast<int16_t>(cy / 8);
        cs.window_height = static_cast<int16_t>((cy / 4) * 3);
    }
    cs.window = CreateWindow("vexlo_class", cs.title, CONSOLE_WINDOW_STYLE, cs.window_x,
                             cs.window_y, cs.window_width, cs.window_height, 0, 0, instance,
                             NULL);
    if (cs.window == 0) {
        vexlo_error_box("Could not create window");
        return 0;
    }
    add_edit_commands(cs.window);
    // The size handler divides by the metrics, and the first WM_SIZE comes with
    // ShowWindow.
    measure_font();
    // A window shown for the first time is painted whole.
    cs.whole_invalid = 1;
    ShowWindow(cs.window, show_state);
    // Sends the pending WM_PAINT straight to the window procedure, so the first paint runs while
    // initialised is still 0.
    UpdateWindow(cs.window);
    return 1;
}

void measure_font() {
    HDC dc = GetDC(cs.window);
    // paint_handler selects this same stock font, so the metrics match what is drawn. A stock
    // object needs no deletion.
    SelectObject(dc, GetStockObject(cs.font));
    TEXTMETRIC tm = {};
    GetTextMetrics(dc, &tm);
    ReleaseDC(cs.window, dc);
    cs.char_width = tm.tmAveCharWidth;
    // The pitch from row to row includes the external leading, which draw_rows has to fill
    // separately below the text cells.
    cs.line_height = static_cast<int16_t>(tm.tmHeight + tm.tmExternalLeading);
    // A font without metrics leaves nothing visible rather than dividing by zero.
    cs.columns_visible = cs.char_width > 0
                             ? static_cast<int16_t>((cs.client_width - cs.vscroll_width) /
                                                    cs.char_width)
                             : 0;
    // Whole rows only: a client height of 480, a bar of 16 and lines of 16 give 29.
    cs.rows_visible = cs.line_height > 0
                          ? static_cast<int16_t>((cs.client_height - cs.hscroll_height) /
                                                 cs.line_height)
                          : 0;
}

BOOL register_console_class(HINSTANCE instance) {
    WNDCLASS wc = {};
    wc.style = CONSOLE_CLASS_STYLE;
    wc.lpfnWndProc = WNDPROC;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = instance;
    wc.hIcon = LoadIcon(instance, "vexlo_icon");
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    // Must stay the brush that fill_background uses, or erased and painted areas would differ in
    // colour.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszMenuName = NULL;
    wc.lpszClassName = "vexlo_class";
    return RegisterClass(&wc);
}

LRESULT destroy_handler(HWND, UINT, WPARAM, LPARAM) {
    // Runs while the buffers and the initialised flag still stand, so the handler can still write
    // text.
    if (cs.close_handler != nullptr) cs.close_handler();
    GlobalUnlock(cs.buffer_handle);
    GlobalUnlock(cs.typeahead_handle);
    GlobalFree(cs.buffer_handle);
    GlobalFree(cs.typeahead_handle);
    // Nothing may reach the freed blocks, whatever still holds on to the library.
    cs.buffer_handle = 0;
    cs.buffer = nullptr;
    cs.top_line_ptr = nullptr;
    cs.typeahead_handle = 0;
    cs.typeahead = nullptr;
    // Cleared before exit, so that vexlo_run_until_closed, if it is what exit is
    // running now, stops at once.
    cs.initialised = 0;
    if (cs.exit_on_destroy) exit(0);
    return 0;
}

// DestroyWindow runs destroy_handler before it returns. With exit_on_destroy cleared, control
// comes back here instead of ending the program; the flag is then set again for a later window.
int16_t vexlo_close(void) {
    if (!cs.initialised) return 0;
    cs.exit_on_destroy = 0;
    BOOL result = DestroyWindow(cs.window);
    cs.exit_on_destroy = 1;
    return static_cast<int16_t>(result);
}

// Returns as soon as the queue is empty, without waiting. A dispatched message may close the
// window, so callers test initialised again afterwards.
void vexlo_yield(void) {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        // Turns key presses into the WM_CHAR messages that char_handler stores; without it
        // vexlo_getch would get no keys.
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

void vexlo_run_until_closed(void) {
    while (cs.initialised) vexlo_yield();
}

void vexlo_set_close_handler(void (*handler)(void)) { cs.close_handler = handler; }

// Works before vexlo_init too: the stored title is then given to CreateWindow. Null counts as an
// empty title.
void vexlo_set_title(const char* text) {
    if (text == nullptr) text = "";
    strncpy(cs.title, text, TITLE_SIZE - 1);
    // strncpy writes no NUL when the text fills the whole count.
    cs.title[TITLE_SIZE - 1] = 0;
    if (cs.initialised) SetWindowText(cs.window, cs.title);
}

HWND vexlo_window(void) { return cs.window; }

int16_t vexlo_error_box(const char* text) {
    // The box has no owner window, so it can report failures that come before the console window
    // exists.
    MessageBox(0, text != nullptr ? text : "", "ERROR", MB_OK);
    return 0;
}

// Returns 1 for OK and 0 for any other answer, including a box that could not be shown.
int16_t vexlo_ask(int16_t ok_cancel, const char* format, ...) {
    char text[ASK_BUFFER_SIZE];
    va_list args;
    va_start(args, format);
    // A longer text is cut to what fits.
    if (format == nullptr || vsnprintf(text, sizeof text, format, args) < 0) text[0] = 0;
    va_end(args);
    INT answer = MessageBox(0, text, cs.title, ok_cancel ? MB_OKCANCEL : MB_OK);
    return answer == IDOK ? 1 : 0;
}
