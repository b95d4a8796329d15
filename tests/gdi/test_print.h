// How the tests show geometry in failure messages.
#pragma once

#include <ostream>

#include "screen/geometry.h"

namespace w16 {

inline void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

}  // namespace w16
