// The system menu: the standard one every window with WS_SYSMENU shows, and the copy of
// it a program gets from GetSystemMenu to change, kept in the menu table under the
// window's task and destroyed with the window.
#pragma once

#include "user/menu.h"
#include "user/window.h"

namespace w16 {

// The standard items, with what does not apply to the window as it is now greyed.
Menu standard_system_menu(const Window& w);

// The window's own copy, brought up to date before it is shown: the items that depend on
// the window's state are greyed or enabled again, whatever else the program put in it.
// Null when the window has no copy (or the program destroyed it).
Menu* system_menu_copy(Window& w);

}  // namespace w16
