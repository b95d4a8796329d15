// The caret, one for the whole system: where it shows and when it blinks. It is drawn
// only into what is presented, never left in the framebuffer, so presenting is here too.
#include "user/window_manager.h"

#include <algorithm>

#include "kernel/scheduler.h"
#include "user/user_context.h"

namespace w16 {

uint64_t WindowManager::next_caret_blink() {
    Window* w = window(caret_.owner);
    if (!w || caret_.hide_count > 0 || !w->visible()) return UINT64_MAX;
    uint64_t now = session_.scheduler().now();
    return now + 500 - (now - caret_.epoch) % 500;
}

void WindowManager::present() {
    Surface& s = session_.screen();
    // The caret is shown only while presenting: the framebuffer itself never holds it.
    Rect cr = caret_screen_rect();
    if (cr != presented_caret_) {
        s.add_damage(presented_caret_);
        s.add_damage(cr);
        presented_caret_ = cr;
    }
    if (s.damage().empty()) return;
    Region clip;
    if (!cr.empty()) {
        if (Window* w = window(caret_.owner)) clip = visible_region(*w, true);
        s.invert_rect(clip, cr);
    }
    session_.backend().present(s, s.damage());
    if (!cr.empty()) s.invert_rect(clip, cr);
    s.clear_damage();
}

bool WindowManager::with_caret(const std::function<bool()>& fn) {
    Surface& s = session_.screen();
    Rect cr = caret_screen_rect();
    Region clip;
    if (!cr.empty()) {
        if (Window* w = window(caret_.owner)) clip = visible_region(*w, true);
        s.invert_rect(clip, cr);
    }
    bool ok = fn();
    if (!cr.empty()) s.invert_rect(clip, cr);
    return ok;
}

Rect WindowManager::caret_screen_rect() {
    Window* w = window(caret_.owner);
    if (!w || caret_.hide_count > 0 || !w->visible()) return {};
    uint64_t phase = (session_.scheduler().now() - caret_.epoch) / 500;
    if (phase % 2) return {};
    Rect r{caret_.pos.x, caret_.pos.y, caret_.pos.x + std::max(1, caret_.width),
           caret_.pos.y + std::max(1, caret_.height)};
    return r.offset(w->client.left, w->client.top).intersect(w->client);
}

}  // namespace w16
