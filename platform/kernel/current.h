// Where the Windows calls find the session's parts. The scheduler and the session define
// these; each call made by a task reaches the one session that runs it.
#pragma once

#include <cstddef>

#include <w16/windows.h>

namespace w16 {

// The task whose thread is running, 0 outside any task.
HTASK current_task();
// The session's screen size in pixels.
int current_screen_width();
int current_screen_height();
// Bytes from p to the end of the global memory block that holds p; SIZE_MAX when p
// does not lie in a global memory block.
size_t global_bytes_after(const void* p);

}  // namespace w16
