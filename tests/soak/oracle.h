// Whether the screen is true: what a full repaint from nothing would show, compared
// with what the screen shows now. Empty when they agree.
#pragma once

#include <vector>

#include "screen/geometry.h"

namespace w16::test {
class TestSession;
}

namespace w16::soak {

std::vector<Rect> screen_differences(test::TestSession& session);

}  // namespace w16::soak
