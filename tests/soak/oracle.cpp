#include "soak/oracle.h"

#include <w16/testapi.h>

#include "kernel/session.h"
#include "user/window_manager.h"

namespace w16::soak {

namespace {

void invalidate_tree(WindowManager& wm, Window& w) {
    if (!w.visible()) return;
    wm.invalidate(w, nullptr, true);
    wm.paint_nonclient(w);
    for (Window* child : w.children) invalidate_tree(wm, *child);
}

// Rows of differing pixels, merged into rectangles while the next row differs over the
// same columns.
std::vector<Rect> differing_rects(const Surface& s, const std::vector<Pixel>& before) {
    std::vector<Rect> out;
    const int w = s.width();
    for (int y = 0; y < s.height(); ++y) {
        const Pixel* now = s.pixels() + size_t(y) * w;
        const Pixel* was = before.data() + size_t(y) * w;
        int left = -1, right = -1;
        for (int x = 0; x < w; ++x)
            if (now[x] != was[x]) {
                if (left < 0) left = x;
                right = x + 1;
            }
        if (left < 0) continue;
        if (!out.empty() && out.back().bottom == y && out.back().left == left && out.back().right == right)
            out.back().bottom = y + 1;
        else
            out.push_back({left, y, right, y + 1});
    }
    return out;
}

}  // namespace

// Until the test API has its own oracle, the live screen is repainted in place, every
// window invalidated with erasing, and compared with a copy taken before: on a true
// screen that changes no pixel.
std::vector<Rect> screen_differences(test::TestSession& ts) {
    Session& session = ts.session();
    session.run_until_idle();
    Surface& s = session.screen();
    std::vector<Pixel> before(s.pixels(), s.pixels() + size_t(s.width()) * s.height());
    WindowManager& wm = session.wm();
    wm.invalidate(*wm.desktop(), nullptr, true);
    for (Window* w : wm.top_level_windows()) invalidate_tree(wm, *w);
    session.run_until_idle();
    return differing_rects(s, before);
}

}  // namespace w16::soak
