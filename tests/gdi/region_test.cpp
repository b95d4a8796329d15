// Regions against a map of their pixels: every union, difference and intersection keeps
// the rectangles apart and covers exactly the pixels it should.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "screen/region.h"

namespace w16 {
namespace {

// Applies random rectangles to a Region and, pixel by pixel, to a plain grid of flags, and
// compares the two after every step. mask_of turns a rectangle into flags, and check draws the
// region's rectangles into a second grid and returns an empty string when it equals the wanted
// one. Grids are row by row, so pixel (x, y) is at y * W + x.
constexpr int W = 40, H = 30;

using Mask = std::vector<bool>;

Mask mask_of(const Rect& r) {
    // Right and bottom are exclusive, and parts off the grid are cut: {38, 0, 45, 1} sets only
    // pixels 38 and 39. An empty rectangle sets none.
    Mask m(W * H, false);
    for (int y = std::max(r.top, 0); y < std::min(r.bottom, H); ++y)
        for (int x = std::max(r.left, 0); x < std::min(r.right, W); ++x) m[size_t(y) * W + x] = true;
    return m;
}

// The region's pixels, or a description of the first fault: rectangles that overlap,
// are empty or leave the grid.
std::string check(const Region& region, const Mask& want) {
    Mask have(W * H, false);
    for (const Rect& r : region.rects()) {
        // Must precede the marking below: a right edge past W would run into the next row's flags,
        // and other strays would index outside the grid.
        if (r.empty() || r.left < 0 || r.top < 0 || r.right > W || r.bottom > H) return "bad rectangle";
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                // Comparing the grids at the end can't reveal this, since a pixel covered twice
                // looks the same as one covered once.
                if (have[size_t(y) * W + x]) return "rectangles overlap";
                have[size_t(y) * W + x] = true;
            }
    }
    return have == want ? "" : "pixels differ";
}

TEST(Region, UnionsDifferencesAndIntersectionsCoverTheRightPixels) {
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto rect = [&] {
        const int l = pick(0, W - 1), t = pick(0, H - 1);
        // Width and height may be 0, so empty rectangles are tried too. With l = 35 and a width of
        // 16, the right edge is cut from 51 to 40.
        return Rect{l, t, std::min(W, l + pick(0, 16)), std::min(H, t + pick(0, 12))};
    };
    for (int round = 0; round < 200; ++round) {
        Region region;
        Mask want(W * H, false);
        std::string steps;
        for (int step = 0; step < 20; ++step) {
            const Rect r = rect();
            const Mask m = mask_of(r);
            // 0 to 5 adds, 6 to 8 subtracts and 9 intersects. An intersection leaves at most one
            // rectangle's worth of pixels, so the rare 9 lets regions grow complex between them.
            const int op = pick(0, 9);
            steps += std::to_string(op) + " " + testing::PrintToString(r) + "; ";
            if (op < 6) {
                region.add(r);
                for (size_t i = 0; i < want.size(); ++i) want[i] = want[i] || m[i];
            } else if (op < 9) {
                region.subtract(r);
                for (size_t i = 0; i < want.size(); ++i) want[i] = want[i] && !m[i];
            } else {
                region.intersect(r);
                for (size_t i = 0; i < want.size(); ++i) want[i] = want[i] && m[i];
            }
            ASSERT_EQ(check(region, want), "") << "round " << round << ": " << steps;
            // Asked after the operation, so the answer must be false once r was subtracted, and
            // also when r is empty.
            bool meets = false;
            for (size_t i = 0; i < want.size(); ++i) meets = meets || (want[i] && m[i]);
            ASSERT_EQ(region.intersects(r), meets) << "round " << round << ": " << steps;
        }
    }
}

}  // namespace
}  // namespace w16
