// Where the Windows calls find the session's parts. The session defines these; each
// call made by a task reaches the one session that runs it.
#pragma once

#include <w16/windows.h>

namespace w16 {

class Gdi;
class MenuTable;

Gdi& current_gdi();
MenuTable& current_menus();
// The task whose thread is running, 0 outside any task.
HTASK current_task();

}  // namespace w16
