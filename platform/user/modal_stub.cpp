// Placeholders until the modal loops land.
#include "user/modal.h"

namespace w16 {

void track_menu_bar(HWND, int, bool) {}
void track_system_menu(HWND, bool) {}
void track_move_size(HWND, int, Point) {}
void track_scroll_bar(HWND, int, Point) {}

}  // namespace w16
