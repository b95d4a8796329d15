// The VORMIC program: its window, and the paint that loads and draws the file.
#pragma once

#include <stdint.h>

#include <w16/windows.h>

#define FILE_NAME_SIZE 262

extern char file_name[FILE_NAME_SIZE];  // the command line, taken whole as the path
extern HWND main_window;
extern BITMAPINFO* bitmap_info;  // locked during a paint

// Opens, decodes and draws the file over the whole client area of main_window, then
// frees everything: 0 (the result of closing the file), -1 when the file cannot be
// opened, -2 when it yields no 128-byte header that the viewer can show, -3 when the
// memory cannot be had.
INT show_pcx_file(LPCSTR name);

BOOL register_viewer_class(HINSTANCE instance);
HWND create_viewer_window(HINSTANCE instance);

#ifdef __cplusplus
extern "C" {
#endif
LRESULT VORMICWNDPROC(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
#ifdef __cplusplus
}
#endif
