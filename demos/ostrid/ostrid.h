// ostrid: lists every window of the system as an indented tree, one line a window.
#pragma once

#include <stdint.h>

#include "vexlo.h"

constexpr UINT IDM_REFRESH = 100;
constexpr UINT IDM_ABOUT = 101;
constexpr int SEEN_WINDOWS = 1024;

extern FARPROC enum_instance;
extern MessageHandler previous_command_handler;
extern HWND seen_windows[SEEN_WINDOWS];
extern int16_t seen_count;

void refresh_window_list();
void print_window_line(HWND window, int16_t depth);
void free_enum_instance();
LRESULT command_handler(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

extern "C" BOOL OSTRI(HWND window, LPARAM lparam);
