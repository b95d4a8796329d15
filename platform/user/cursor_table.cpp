#include "user/cursor_table.h"

namespace w16 {

std::optional<CursorImage> cursor_from_planes(int hot_x, int hot_y, int width, int height,
                                              const uint8_t* and_plane, const uint8_t* xor_plane) {
    if (width != kCursorSize || height != kCursorSize || !and_plane || !xor_plane) return {};
    if (hot_x < 0 || hot_y < 0 || hot_x >= kCursorSize || hot_y >= kCursorSize) return {};
    CursorImage c;
    constexpr size_t kRow = kCursorSize / 8;
    for (size_t y = 0; y < size_t(kCursorSize); ++y) {
        uint32_t a = 0, x = 0;
        for (size_t i = 0; i < kRow; ++i) {
            a = a << 8 | and_plane[y * kRow + i];
            x = x << 8 | xor_plane[y * kRow + i];
        }
        c.and_mask[y] = a;
        c.xor_mask[y] = x;
    }
    c.hot = {hot_x, hot_y};
    return c;
}

HCURSOR CursorTable::add(const CursorImage& picture) {
    if (alive_ >= kMost) return 0;
    if (slots_.size() < kMost && (next_ >= slots_.size() || slots_[next_])) {
        // Grow until the table is full before reusing freed handles.
        next_ = slots_.size();
        slots_.emplace_back();
    }
    while (slots_[next_]) next_ = (next_ + 1) % slots_.size();
    slots_[next_] = picture;
    ++alive_;
    const HCURSOR h = HCURSOR(kFirst + next_);
    next_ = (next_ + 1) % kMost;
    return h;
}

bool CursorTable::remove(HCURSOR cursor) {
    const size_t i = size_t(cursor) - kFirst;
    if (cursor < kFirst || i >= slots_.size() || !slots_[i]) return false;
    slots_[i].reset();
    --alive_;
    return true;
}

const CursorImage* CursorTable::find(HCURSOR cursor) const {
    const size_t i = size_t(cursor) - kFirst;
    if (cursor < kFirst || i >= slots_.size() || !slots_[i]) return nullptr;
    return &*slots_[i];
}

}  // namespace w16
