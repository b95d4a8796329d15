#include "soak/oracle.h"

#include <w16/testapi.h>

namespace w16::soak {

std::vector<Rect> screen_differences(test::TestSession& session) {
    std::vector<Rect> out;
    for (const RECT& r : session.repaint_differences()) out.push_back({r.left, r.top, r.right, r.bottom});
    return out;
}

}  // namespace w16::soak
