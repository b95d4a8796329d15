// Temporary: the accessors until the session is wired.
#include <cstdint>
#include <cstdlib>

#include "kernel/current.h"

namespace w16 {

Gdi& current_gdi() { std::abort(); }
MenuTable& current_menus() { std::abort(); }
HTASK current_task() { return 0; }
int current_screen_width() { return 640; }
int current_screen_height() { return 480; }
size_t global_bytes_after(const void*) { return SIZE_MAX; }

}  // namespace w16
