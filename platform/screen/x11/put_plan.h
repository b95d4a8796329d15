// Which rectangles to send to the X server for a damaged region. Each image request
// has a fixed cost beside its pixels, so nearby pieces of damage go as one rectangle
// when the pixels that come along for free cost less than the requests saved.
#pragma once

#include <vector>

#include "screen/region.h"

namespace w16::x11 {

// The fixed cost of one request, in pixels sent.
constexpr long kRequestCostPixels = 4096;
// Past this many pieces, the region's bounds go as one rectangle.
constexpr size_t kMaxPlannedPieces = 64;

// Rectangles that together cover damage, each inside its bounds.
std::vector<Rect> plan_puts(const Region& damage);

}  // namespace w16::x11
