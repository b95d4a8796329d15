/*
 * Reads the first image of an icon file into pixels and a transparency mask, and draws it. The
 * container checks are shared with the cursor decoder, which passes another type and bit depth;
 * decode_icon then adds the checks for its own palette and bits. IconTable decodes an image once,
 * when it is first loaded, and keeps the result even if that failed, so drawing has to cope with a
 * handle that has no picture.
 */
#include "user/icon.h"

#include "user/metrics.h"

namespace w16 {

namespace {

constexpr size_t kDirSize = 6, kEntrySize = 16, kHeaderMin = 40;
constexpr size_t kColours = 16;
// A row is 16 bytes of colour, two pixels to a byte, and 4 bytes of mask, eight to a byte.
constexpr size_t kXorRow = kIconSize / 2, kAndRow = kIconSize / 8;

}  // namespace

std::optional<IconFileImage> first_icon_file_image(const void* data, size_t size, uint16_t type,
                                                   uint16_t bits) {
    const auto* d = static_cast<const uint8_t*>(data);
    if (!d || size < kDirSize + kEntrySize || le16(d + 2) != type || le16(d + 4) < 1) return {};
    const uint8_t* e = d + kDirSize;
    const size_t length = le32(e + 8), offset = le32(e + 12);
    // The offset is tested first so that size - offset cannot wrap below zero; adding offset and
    // length instead could overflow where size_t is 32 bits.
    if (offset > size || length > size - offset || length < kHeaderMin) return {};
    const uint8_t* img = d + offset;
    const size_t header = le32(img);
    if (header < kHeaderMin || header > length) return {};
    const int32_t w = int32_t(le32(img + 4)), h = int32_t(le32(img + 8));
    if (w != kIconSize || h != 2 * kIconSize || le16(img + 14) != bits) return {};
    return IconFileImage{e, img, length, header};
}

std::optional<IconImage> decode_icon(const void* data, size_t size) {
    const std::optional<IconFileImage> f = first_icon_file_image(data, size, 1, 4);
    if (!f) return {};
    const uint8_t* img = f->bitmap;
    const size_t length = f->length, header = f->header;
    size_t colours = le32(img + 32);
    // In a bitmap header 0 means the full palette, here 16; larger counts are cut to that.
    if (colours == 0 || colours > kColours) colours = kColours;
    const size_t palette = header, xor_bits = palette + 4 * colours;
    const size_t and_bits = xor_bits + kXorRow * kIconSize;
    // With a 40-byte header and 16 colours the colour bits start at 104, the mask at 616, and the
    // end is 744.
    if (and_bits + kAndRow * kIconSize > length) return {};

    IconImage icon;
    for (int y = 0; y < kIconSize; ++y) {
        const size_t row = size_t(kIconSize - 1 - y);  // stored bottom-up
        for (int x = 0; x < kIconSize; ++x) {
            const uint8_t pair = img[xor_bits + row * kXorRow + size_t(x / 2)];
            size_t index = (x % 2) ? (pair & 0x0F) : (pair >> 4);
            // An index past a short palette would read colour bits as a colour, so it becomes
            // entry 0.
            if (index >= colours) index = 0;
            const uint8_t* c = img + palette + 4 * index;
            const uint8_t mask = img[and_bits + row * kAndRow + size_t(x / 8)];
            const size_t i = size_t(y * kIconSize + x);
            icon.pixels[i] = make_pixel(c[2], c[1], c[0]);
            // The leftmost pixel is the high bit: x = 9 is byte 1, shifted by 6.
            icon.transparent[i] = (mask >> (7 - x % 8)) & 1;
        }
    }
    return icon;
}

void draw_icon(Surface& s, const Region& clip, Point at, const IconImage* icon) {
    const Rect whole{at.x, at.y, at.x + kIconSize, at.y + kIconSize};
    if (!icon) {
        s.fill_rect(clip, whole, sys_pixel(COLOR_WINDOWFRAME));
        s.fill_rect(clip, {whole.left + 1, whole.top + 1, whole.right - 1, whole.bottom - 1},
                    sys_pixel(COLOR_WINDOW));
        return;
    }
    // Runs of one colour along a row are filled together.
    for (int y = 0; y < kIconSize; ++y) {
        int x = 0;
        while (x < kIconSize) {
            const size_t i = size_t(y * kIconSize + x);
            int end = x + 1;
            while (end < kIconSize && icon->transparent[i + size_t(end - x)] == icon->transparent[i] &&
                   icon->pixels[i + size_t(end - x)] == icon->pixels[i])
                ++end;
            // A transparent run is skipped, not filled, so what is beneath stays.
            if (!icon->transparent[i])
                s.fill_rect(clip, {at.x + x, at.y + y, at.x + end, at.y + y + 1}, icon->pixels[i]);
            x = end;
        }
    }
}

HICON IconTable::load(const void* data, size_t size) {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].data == data && entries_[i].size == size) return HICON(kFirst + i);
    // Handles stop short of the stock icons' numbers: 0x7000 to 0x7EFF, 3840 in all.
    if (kFirst + entries_.size() >= kStockBase) return 0;
    // Undecodable data gets an entry too: its handle counts as known, and draw_icon shows the
    // framed square for it.
    entries_.push_back({data, size, decode_icon(data, size)});
    return HICON(kFirst + entries_.size() - 1);
}

const IconImage* IconTable::image(HICON icon) const {
    const size_t i = slot(icon);
    // slot gives the largest size_t for handles below kFirst, and stock icons fall at 3840 or
    // beyond, so this one test turns both away.
    if (i >= entries_.size() || !entries_[i].image) return nullptr;
    return &*entries_[i].image;
}

}  // namespace w16
