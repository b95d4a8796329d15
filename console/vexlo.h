// VEXLO: a console window for programs written as if for a text terminal.
//
// A program calls vexlo_init once from WinMain, then writes with vexlo_printf and
// friends and reads keys with vexlo_getch, vexlo_getchar and vexlo_gets. When WinMain
// returns, the window stays open until the user closes it; closing it ends the program
// with exit code 0. Output and input functions do nothing (and return 0 or NULL) while
// the library is not running: before vexlo_init, and after the window is destroyed.
#pragma once

#include <stdarg.h>
#include <stdint.h>

#include <w16/module.h>
#include <w16/windows.h>

#ifdef __cplusplus
extern "C" {
#endif

// One slot of the message table: window, message, wParam, lParam -> result.
typedef LRESULT (*MessageHandler)(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// ---------------------------------------------------------------- start and stop
// Starts the library: allocates the text buffer (buffer_size bytes, at least 1024; 0
// keeps the default of 8192) and the type-ahead ring, installs the library's message
// handlers, creates and shows the console window. 1 on success; 0 when the library is
// already running or start-up failed (the cause is shown in a box captioned "ERROR").
int16_t vexlo_init(HINSTANCE instance, HINSTANCE previous_instance, INT show_state,
                   uint16_t buffer_size);
// The console window; 0 before vexlo_init created it (kept after it is destroyed).
HWND vexlo_window(void);
// Sets the caption (at most 127 characters; longer text is cut). Works before
// vexlo_init, which then creates the window with it.
void vexlo_set_title(const char* text);
// Called when the console window is destroyed, whoever destroys it; NULL for none.
void vexlo_set_close_handler(void (*handler)(void));
// Destroys the console window without ending the program. Nonzero when a window was
// destroyed, 0 when there was none.
int16_t vexlo_close(void);
// Dispatches every waiting message of the program and returns; never waits.
void vexlo_yield(void);
// Dispatches messages until the console window has been destroyed.
void vexlo_run_until_closed(void);
// Shows text in an OK box captioned "ERROR" with no owner; always 0.
int16_t vexlo_error_box(const char* text);
// Shows a formatted text (cut to 255 characters) in a box captioned with the console
// caption: OK and Cancel when ok_cancel is nonzero, else OK only. 1 for OK, else 0.
int16_t vexlo_ask(int16_t ok_cancel, const char* format, ...) __attribute__((format(printf, 2, 3)));

// ---------------------------------------------------------------- message table
// The handler for a message number below 1024; NULL for 1024 and above.
MessageHandler msg_handler_get(uint16_t message);
// Installs a handler (NULL installs the default one, which calls DefWindowProc) and
// returns the one it replaces, to be called for messages the new handler passes on.
// For 1024 and above nothing is stored and the result is NULL. The table is reset by
// vexlo_init: install handlers after it.
MessageHandler msg_handler_set(uint16_t message, MessageHandler handler);

// The console window's system menu holds, below a separator, "Copy all" (the whole text
// to the clipboard, lines ended with CR LF) and "Paste" (the clipboard's text typed into
// the window). They come as WM_SYSCOMMAND with these numbers, to the library's handler
// in that slot; a program that takes the slot passes the numbers on to keep them.
#define VEXLO_SC_COPY_ALL 0x0100
#define VEXLO_SC_PASTE 0x0110

// ---------------------------------------------------------------- output
// Formatted output; the formatted text is cut to 1023 characters. Returns the number
// of characters written.
int16_t vexlo_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
int16_t vexlo_vprintf(const char* format, va_list args);
// Writes the low 8 bits of c. Returns c, except 0 for a newline (10). Note that -1
// writes the character 255.
int16_t vexlo_putchar(int16_t c);
// Writes text and a newline; always 0.
int16_t vexlo_puts(const char* text);
// Empties the console. The window shows the old text until it is next repainted.
void vexlo_clear(void);

// ---------------------------------------------------------------- display
// OEM_FIXED_FONT, ANSI_FIXED_FONT or SYSTEM_FIXED_FONT (the default): 1; any other id
// is refused with 0.
int16_t vexlo_set_font(int16_t font_id);
// Switches immediate screen update on (nonzero) or off. Switching it on repaints the
// whole window. Returns the previous setting; 0 while the library is not running.
int16_t vexlo_set_paint(int16_t on);

// ---------------------------------------------------------------- input
// The size of the array that vexlo_gets fills, terminator included.
#define VEXLO_GETS_SIZE 256

// The next key, waiting for one: 0 to 255, Enter as 10, Ctrl+Z (end of input) as -1.
// Also -1 when the console window is destroyed during the wait.
int16_t vexlo_getch(void);
// vexlo_getch with echo. Enter (and Ctrl+J) read as 0; Ctrl+Z reads as -1 and shows
// nothing.
int16_t vexlo_getchar(void);
// Reads a line with echo into line, which must hold VEXLO_GETS_SIZE bytes. Backspace
// forgets the last character, Esc the whole line. Returns line, or NULL at end of input
// (Ctrl+Z). Keys beyond the array's room beep and are not stored.
char* vexlo_gets(char* line);
// vexlo_gets for an array of size bytes (at least 1): at most size - 1 characters are
// stored, then the terminator. NULL also when size is below 1.
char* vexlo_gets_n(char* line, int16_t size);
// 1 when no key is waiting, 0 when one is (and 0 while the library is not running).
int16_t vexlo_typeahead_empty(void);

// ---------------------------------------------------------------- program module
// The library's window procedure; every program exports it as "WNDPROC".
LRESULT WNDPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// The console icon, VEXLO_ICON, as a .ico file image. Every program lists it among its
// module's resources; the macro is a constant initializer in C as in C++:
//   static const W16Resource resources[] = {vexlo_icon_resource};
#define VEXLO_ICON_SIZE 766
extern const unsigned char vexlo_icon_data[VEXLO_ICON_SIZE];
// Type 14 is RT_GROUP_ICON.
#define vexlo_icon_resource {14, "VEXLO_ICON", vexlo_icon_data, VEXLO_ICON_SIZE}

#ifdef __cplusplus
}
#endif
