/*
 * Turns cursor data into 32 x 32 pictures and keeps them under handles. A resource image goes
 * through load, whose decoder reduces the file's bits to AND and XOR planes and has
 * cursor_from_planes check the hot spot and pack the rows. The picture then goes into a slot, and
 * its handle is kFirst plus the slot's index. The list of loaded resources must stay in step with
 * the slots, so freeing a handle also drops its entry there.
 */
#include "user/cursor_table.h"

#include <algorithm>

#include "user/icon.h"

namespace w16 {

namespace {

constexpr size_t kRow = kCursorSize / 8;

}  // namespace

std::optional<CursorImage> cursor_from_planes(int hot_x, int hot_y, int width, int height,
                                              const uint8_t* and_plane, const uint8_t* xor_plane) {
    if (width != kCursorSize || height != kCursorSize || !and_plane || !xor_plane) return {};
    if (hot_x < 0 || hot_y < 0 || hot_x >= kCursorSize || hot_y >= kCursorSize) return {};
    CursorImage c;
    for (size_t y = 0; y < size_t(kCursorSize); ++y) {
        uint32_t a = 0, x = 0;
        for (size_t i = 0; i < kRow; ++i) {
            // The first byte ends up highest: 80 00 00 01 becomes 0x80000001, the leftmost pixel
            // in bit 31.
            a = a << 8 | and_plane[y * kRow + i];
            x = x << 8 | xor_plane[y * kRow + i];
        }
        c.and_mask[y] = a;
        c.xor_mask[y] = x;
    }
    c.hot = {hot_x, hot_y};
    return c;
}

std::optional<CursorImage> decode_cursor(const void* data, size_t size) {
    static_assert(kCursorSize == kIconSize);
    const std::optional<IconFileImage> f = first_icon_file_image(data, size, 2, 1);
    if (!f) return {};
    // A cursor's directory entry holds its hot spot where an icon's holds planes and bits.
    const int hot_x = int(le16(f->entry + 4)), hot_y = int(le16(f->entry + 6));
    const uint8_t* img = f->bitmap;
    const size_t palette = f->header, xor_bits = palette + 2 * 4, and_bits = xor_bits + kRow * kCursorSize;
    // With a 40-byte header the palette is at 40, the XOR bits at 48, the AND bits at 176 and the
    // end at 304. This one check covers the palette as well, which lies before the bits.
    if (and_bits + kRow * kCursorSize > f->length) return {};
    // The XOR bit is the colour's: white (1) for the brighter of the two.
    const auto bright = [&](int i) {
        const uint8_t* c = img + palette + 4 * i;
        return c[0] + c[1] + c[2] >= 3 * 128;
    };
    const bool one_white = bright(1), zero_white = bright(0);
    uint8_t and_plane[kRow * kCursorSize], xor_plane[kRow * kCursorSize];
    for (size_t y = 0; y < size_t(kCursorSize); ++y) {
        const size_t row = size_t(kCursorSize) - 1 - y;  // stored bottom-up
        for (size_t i = 0; i < kRow; ++i) {
            const uint8_t v = img[xor_bits + row * kRow + i];
            and_plane[y * kRow + i] = img[and_bits + row * kRow + i];
            // A black, white palette keeps the bits and a white, black one inverts them; two
            // bright colours give all ones, two dark ones all zeros.
            xor_plane[y * kRow + i] = uint8_t((one_white ? v : 0) | (zero_white ? ~v : 0));
        }
    }
    return cursor_from_planes(hot_x, hot_y, kCursorSize, kCursorSize, and_plane, xor_plane);
}

HCURSOR CursorTable::load(const void* data, size_t size) {
    for (const Loaded& l : loaded_)
        if (l.data == data && l.size == size) return l.handle;
    // Failures are not remembered: bad data is decoded again at each call.
    const std::optional<CursorImage> picture = decode_cursor(data, size);
    if (!picture) return 0;
    const HCURSOR h = add(*picture);
    if (h) loaded_.push_back({data, size, h});
    return h;
}

HCURSOR CursorTable::add(const CursorImage& picture, HTASK owner) {
    if (alive_ >= kMost) return 0;
    if (slots_.size() < kMost && (next_ >= slots_.size() || slots_[next_])) {
        // Grow until the table is full before reusing freed handles.
        next_ = slots_.size();
        slots_.emplace_back();
    }
    while (slots_[next_]) next_ = (next_ + 1) % slots_.size();
    slots_[next_] = Slot{picture, owner};
    ++alive_;
    const HCURSOR h = HCURSOR(kFirst + next_);
    // While the table grows this is the new end, so a freed slot is passed over until all 1024
    // exist; after that the search goes round.
    next_ = (next_ + 1) % kMost;
    return h;
}

bool CursorTable::remove(HCURSOR cursor) {
    const size_t i = size_t(cursor) - kFirst;
    if (cursor < kFirst || i >= slots_.size() || !slots_[i]) return false;
    slots_[i].reset();
    --alive_;
    // Without this, load would go on handing out the freed handle for the same resource.
    std::erase_if(loaded_, [&](const Loaded& l) { return l.handle == cursor; });
    return true;
}

// The pointer goes into slots_, so it must not be kept across an add, which may move the slots.
const CursorImage* CursorTable::find(HCURSOR cursor) const {
    const size_t i = size_t(cursor) - kFirst;
    if (cursor < kFirst || i >= slots_.size() || !slots_[i]) return nullptr;
    return &slots_[i]->picture;
}

void CursorTable::release_task(HTASK task) {
    if (!task) return;
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i] && slots_[i]->owner == task) remove(HCURSOR(kFirst + i));
}

}  // namespace w16
