// The full-repaint check: what the screen would show if everything were drawn afresh,
// compared with what it shows. Windows draw into the one framebuffer and repaint only
// what they are told was uncovered, so a missed exposure leaves stale pixels that no
// later paint corrects; this finds them.
#include <algorithm>
#include <cstring>
#include <map>

#include "screen/surface.h"
#include "user/user_context.h"
#include "user/window_manager.h"

namespace w16 {

namespace {

bool same_cell(const TextCell& a, const TextCell& b) {
    return a.x == b.x && a.y == b.y && a.cell_width == b.cell_width && a.cell_height == b.cell_height &&
           a.ch == b.ch;
}

// The order text_cells gives; one cell at most is anchored at a point.
bool cell_before(const TextCell& a, const TextCell& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }

// One rectangle per pixel row from its first to its last differing pixel, rows with the
// same span joined.
void pixel_differences(const Surface& a, const Surface& b, std::vector<Rect>& out) {
    const int w = a.width();
    Rect run;
    for (int y = 0; y < a.height(); ++y) {
        const Pixel* pa = a.pixels() + size_t(y) * size_t(w);
        const Pixel* pb = b.pixels() + size_t(y) * size_t(w);
        if (std::memcmp(pa, pb, size_t(w) * sizeof(Pixel)) == 0) continue;
        int first = 0, last = w - 1;
        while (pa[first] == pb[first]) ++first;
        while (pa[last] == pb[last]) --last;
        Rect row{first, y, last + 1, y + 1};
        if (!run.empty() && run.bottom == y && run.left == row.left && run.right == row.right) {
            run.bottom = y + 1;
            continue;
        }
        if (!run.empty()) out.push_back(run);
        run = row;
    }
    if (!run.empty()) out.push_back(run);
}

// The cells of any character that one surface records and the other does not, among
// those that count.
template <typename Counts>
void text_differences(const Surface& a, const Surface& b, Counts counts, std::vector<Rect>& out) {
    std::vector<TextCell> ca = a.text_cells(a.bounds()), cb = b.text_cells(b.bounds());
    std::erase_if(ca, [&](const TextCell& c) { return !counts(c); });
    std::erase_if(cb, [&](const TextCell& c) { return !counts(c); });
    auto cell_rect = [](const TextCell& c) { return Rect{c.x, c.y, c.x + c.cell_width, c.y + c.cell_height}; };
    size_t i = 0, j = 0;
    while (i < ca.size() || j < cb.size()) {
        if (i < ca.size() && j < cb.size() && same_cell(ca[i], cb[j])) {
            ++i;
            ++j;
        } else if (j == cb.size() || (i < ca.size() && cell_before(ca[i], cb[j]))) {
            out.push_back(cell_rect(ca[i++]));
        } else {
            out.push_back(cell_rect(cb[j++]));
        }
    }
}

}  // namespace

void WindowManager::repaint_from_nothing(Window& w) {
    HWND hwnd = w.handle;
    if (!w.visible()) return;
    paint_nonclient(w);
    if (!w.client.empty()) {
        w.update = Region(w.client);
        w.erase = true;
        send(hwnd, WM_PAINT, 0, 0);
        Window* again = window(hwnd);
        if (!again) return;
        // Whatever the paint left undone stays out of the live session.
        again->update.clear();
        again->erase = false;
    }
    std::vector<HWND> kids;
    if (Window* again = window(hwnd))
        for (auto it = again->children.rbegin(); it != again->children.rend(); ++it) kids.push_back((*it)->handle);
    for (HWND k : kids)
        if (Window* c = window(k)) repaint_from_nothing(*c);
}

std::vector<Rect> WindowManager::repaint_differences() {
    Surface& screen = session_.screen();
    if (!scratch_ || scratch_->width() != screen.width() || scratch_->height() != screen.height())
        scratch_ = std::make_unique<Surface>(screen.width(), screen.height());

    // The repaint also draws the frames, which marks the live bars as drawn: what the
    // live screen still owes is kept apart and given back.
    struct Pending {
        HWND hwnd;
        Region update;
        bool erase;
        uint8_t scroll_stale;
        Rect shown_thumb[2];
    };
    std::vector<Window*> all;
    all_windows(*desktop_, all);
    std::vector<Pending> pending;
    for (Window* w : all)
        if (w != desktop_.get())
            pending.push_back({w->handle, w->update, w->erase, w->scroll_stale,
                               {w->shown_thumb[0], w->shown_thumb[1]}});
    for (Window* w : all) {
        w->update.clear();
        w->erase = false;
    }

    // The GDI draws on the session's screen object, so the two pictures trade places
    // rather than the GDI being pointed elsewhere.
    std::swap(screen, *scratch_);
    screen.clear_damage();
    repaint_desktop(Region(screen.bounds()));
    std::vector<HWND> order;
    for (auto it = desktop_->children.rbegin(); it != desktop_->children.rend(); ++it) order.push_back((*it)->handle);
    for (HWND h : order)
        if (Window* w = window(h)) repaint_from_nothing(*w);
    std::swap(screen, *scratch_);

    for (const Pending& p : pending)
        if (Window* w = window(p.hwnd)) {
            w->update = p.update;
            w->erase = p.erase;
            w->scroll_stale = p.scroll_stale;
            w->shown_thumb[0] = p.shown_thumb[0];
            w->shown_thumb[1] = p.shown_thumb[1];
            if (!w->update.empty()) list_for_paint(*w);
        }

    // A character seen only in part (another window over it, or its own window's edge
    // and frame) is forgotten or kept depending on what was drawn over the rest and
    // when; only the wholly visible ones are compared.
    std::map<HWND, Region> visible;
    auto counts = [&](const TextCell& c) {
        Window* w = window_at({c.x, c.y});
        if (!w) return true;
        auto it = visible.find(w->handle);
        if (it == visible.end()) it = visible.emplace(w->handle, visible_region(*w, true)).first;
        Region rest(Rect{c.x, c.y, c.x + c.cell_width, c.y + c.cell_height});
        rest.subtract(it->second);
        return rest.empty();
    };
    std::vector<Rect> out;
    pixel_differences(screen, *scratch_, out);
    text_differences(screen, *scratch_, counts, out);
    return out;
}

}  // namespace w16
