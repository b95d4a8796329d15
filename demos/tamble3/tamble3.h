// tamble3: the system report, printed again each second when the task count changed.
#pragma once

#include <stdint.h>

#include "vexlo.h"

// The task count of the last report; 0 before the first.
extern int16_t task_count;

void print_system_info();
LRESULT timer_handler(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
