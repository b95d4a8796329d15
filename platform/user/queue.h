// The message queue's test for a waiting task: is there a message it would take?
#pragma once

#include <w16/windows.h>

namespace w16 {

class Task;

bool queue_has_message(Task& task, HWND hwnd, UINT first, UINT last);

}  // namespace w16
