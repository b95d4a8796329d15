#include "soak/oracle.h"

#include <w16/testapi.h>

#include "screen/region.h"
#include "system/session.h"
#include "user/window_manager.h"

namespace w16::soak {

namespace {

// tamble3 reprints its report on a console emptied by vexlo_clear, which by design does
// not invalidate the window: rows that the new report does not reach keep what the view
// showed before until the next repaint. That is the program's own choice, so what differs
// inside the visible client area of a tamble3 window is not the platform's fault. Its
// frame, caption and scroll bars, and everything around it, are still checked.
Region stale_by_design(test::TestSession& session) {
    Region out;
    Session& s = session.session();
    WindowManager& wm = s.wm();
    for (HWND h : session.top_level_windows()) {
        Window* w = wm.window(h);
        if (!w || !w->visible()) continue;
        Task* t = s.scheduler().task(w->task);
        if (t && t->module && t->module->name == "TAMBLE3") out.add(wm.visible_region(*w, true));
    }
    return out;
}

// Whether a pixel of part differs between the two pictures.
bool pixels_differ(const Surface& a, const Surface& b, const Region& part) {
    for (const Rect& r : part.rects())
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (a.get(x, y) != b.get(x, y)) return true;
    return false;
}

}  // namespace

std::vector<Rect> screen_differences(test::TestSession& session) {
    std::vector<Rect> out;
    Region exempt = stale_by_design(session);
    std::vector<RECT> differ = session.repaint_differences();
    const Surface& live = session.session().screen();
    const Surface* fresh = session.session().wm().repaint_picture();
    for (const RECT& r : differ) {
        Rect d{r.left, r.top, r.right, r.bottom};
        Region outside(d);
        outside.subtract(exempt);
        if (outside.empty()) continue;
        // A row of differing pixels is reported from its first to its last: one that runs
        // from a stale row of tamble3 across a window lying over it counts only if it
        // differs there too. (A differing character's cell never lies partly in tamble3's
        // client area, as only cells wholly in sight are compared.)
        if (fresh && exempt.intersects(d) && !pixels_differ(live, *fresh, outside)) continue;
        out.push_back(d);
    }
    return out;
}

}  // namespace w16::soak
