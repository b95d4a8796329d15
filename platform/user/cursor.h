// The system's cursors, which LoadCursor(0, IDC_...) hands out as their IDC_ numbers, and
// the picture behind a cursor handle.
#pragma once

#include <w16/windows.h>

#include "screen/cursor_image.h"

namespace w16 {

class CursorTable;

// The picture of a system cursor (IDC_ARROW ... IDC_SIZENS), or nullptr for any other
// handle.
const CursorImage* system_cursor(HCURSOR cursor);
// The picture of any cursor: a system cursor's or one of the table's; nullptr for none.
const CursorImage* cursor_picture(const CursorTable& made, HCURSOR cursor);

}  // namespace w16
