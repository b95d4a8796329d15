/*
 * Starts with one request per damaged piece and joins pairs as long as that lowers the total cost.
 * Joined rectangles are bounding boxes, so they may take in undamaged pixels or overlap another
 * entry. Empty damage gives an empty list.
 */
#include "screen/x11/put_plan.h"

namespace w16::x11 {
namespace {

long area(const Rect& r) { return long(r.width()) * r.height(); }

}  // namespace

std::vector<Rect> plan_puts(const Region& damage) {
    const RectList& pieces = damage.rects();
    if (pieces.size() > kMaxPlannedPieces) return {damage.bounds()};
    // Each entry: a rectangle and what sending it as one request costs.
    struct Entry {
        Rect rect;
        long cost;
    };
    std::vector<Entry> plan;
    for (const Rect& r : pieces)
        if (!r.empty()) plan.push_back({r, area(r) + kRequestCostPixels});

    // Greedy: merge the pair that saves most until no merge saves anything.
    for (;;) {
        long best_saving = 0;
        size_t bi = 0, bj = 0;
        for (size_t i = 0; i < plan.size(); ++i)
            for (size_t j = i + 1; j < plan.size(); ++j) {
                long merged = area(plan[i].rect.unite(plan[j].rect)) + kRequestCostPixels;
                // Two touching 10x10 pieces cost 4196 each and 4296 as one, saving 4096. If their
                // union were 100x100 it would cost 14096, a loss of 5704, so they stay apart.
                long saving = plan[i].cost + plan[j].cost - merged;
                if (saving > best_saving) {
                    best_saving = saving;
                    bi = i;
                    bj = j;
                }
            }
        if (best_saving <= 0) break;
        plan[bi].rect = plan[bi].rect.unite(plan[bj].rect);
        plan[bi].cost = area(plan[bi].rect) + kRequestCostPixels;
        // bj is always greater than bi, so erasing it leaves the merged entry in place.
        plan.erase(plan.begin() + long(bj));
    }

    std::vector<Rect> out;
    out.reserve(plan.size());
    for (const Entry& e : plan) out.push_back(e.rect);
    return out;
}

}  // namespace w16::x11
