// The caret, one for the whole system: where it shows and when it blinks. It is drawn
// only into what is presented, never left in the framebuffer, so presenting is here too;
// a backend that blinks it itself is told where it is instead.
#include "user/window_manager.h"

#include <algorithm>

#include "kernel/scheduler.h"
#include "user/user_context.h"

namespace w16 {

namespace {

constexpr int kBlinkMs = 500;  // what GetCaretBlinkTime reports

}  // namespace

uint64_t WindowManager::next_caret_blink() {
    // A backend that blinks the caret itself needs no turn of the session for it.
    if (session_.backend().blinks_caret() || caret_cell().empty()) return UINT64_MAX;
    uint64_t now = session_.scheduler().now();
    return now + kBlinkMs - (now - caret_.epoch) % kBlinkMs;
}

void WindowManager::present() {
    Surface& s = session_.screen();
    Backend& backend = session_.backend();
    if (backend.blinks_caret()) {
        give_caret_to(backend);
        if (s.damage().empty()) return;
        backend.present(s, s.damage());
        s.clear_damage();
        return;
    }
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

void WindowManager::give_caret_to(Backend& backend) {
    Region area;
    const Rect cell = caret_cell();
    if (!cell.empty()) {
        area = visible_region(*window(caret_.owner), true);
        area.intersect(cell);
    }
    if (area.rects() == given_caret_.rects() && (area.empty() || caret_.epoch == given_epoch_))
        return;
    backend.set_caret(area, session_.scheduler().backend_clock_at(caret_.epoch), kBlinkMs);
    given_caret_ = std::move(area);
    given_epoch_ = caret_.epoch;
}

Rect WindowManager::caret_screen_rect() {
    const Rect cell = caret_cell();
    if (cell.empty() || (session_.scheduler().now() - caret_.epoch) / kBlinkMs % 2) return {};
    return cell;
}

Rect WindowManager::caret_cell() {
    Window* w = window(caret_.owner);
    if (!w || caret_.hide_count > 0 || !w->visible()) return {};
    Rect r{caret_.pos.x, caret_.pos.y, caret_.pos.x + std::max(1, caret_.width),
           caret_.pos.y + std::max(1, caret_.height)};
    return r.offset(w->client.left, w->client.top).intersect(w->client);
}

}  // namespace w16
