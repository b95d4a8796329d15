// Whether the screen is true: the test API's full repaint from nothing, compared with
// what the screen shows now, in the soak's own rectangles. Empty when they agree.
#pragma once

#include <vector>

#include "screen/geometry.h"

namespace w16::test {
class TestSession;
}

namespace w16::soak {

std::vector<Rect> screen_differences(test::TestSession& session);

}  // namespace w16::soak
