// The text capture: what the screen shows as text, for people and tests. For every
// visible top-level window, top of the Z order first, a line with its caption, class,
// rectangle and client rectangle (screen coordinates), its menu bar's labels if it has
// a menu, then the text now visible in its client area, one line per text row, placed
// in character columns. It reads the text cells that drawing left on the screen, so it
// shows what is there now, not what was once drawn.
#pragma once

#include <string>

namespace w16 {

class Session;

std::string text_capture(Session& session);

}  // namespace w16
