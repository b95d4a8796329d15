// Temporary: the accessors until the session is wired.
#include <cstdlib>

#include "kernel/current.h"

namespace w16 {

Gdi& current_gdi() { std::abort(); }
MenuTable& current_menus() { std::abort(); }
HTASK current_task() { return 0; }

}  // namespace w16
