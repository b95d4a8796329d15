// What the window manager's files share, beyond its class: defined in window_manager.cpp.
#pragma once

#include <cstdint>

#include <w16/windows.h>

#include "screen/surface.h"

namespace w16 {

class UserContext;

// The load address of the module copy that an instance runs, 0 for none.
uintptr_t module_base_of(UserContext& session, HINSTANCE instance);
// Desktop colour of the default scheme.
Pixel desktop_pixel();

}  // namespace w16
