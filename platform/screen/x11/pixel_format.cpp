/*
 * Converts framebuffer pixels into the byte layout of an X image. The constructor works out each
 * channel value's bits once, so a pixel then costs three lookups and an OR. convert_row uses these
 * tables unless the layouts already match, when it copies pixels unchanged.
 */
#include "screen/x11/pixel_format.h"

#include <bit>
#include <cstring>

namespace w16::x11 {
namespace {

// An 8-bit channel value spread over a mask of any width, rounded.
uint32_t place(int c, uint32_t mask) {
    if (mask == 0) return 0;
    int shift = std::countr_zero(mask);
    uint64_t top = uint64_t(mask >> shift);
    // With mask 0xF800 the shift is 11 and top is 31, so 128 gives (128 * 31 + 127) / 255 = 16,
    // placed as 0x8000. The 64-bit product leaves room for wide masks.
    return uint32_t((uint64_t(c) * top + 127) / 255) << shift;
}

}  // namespace

PixelFormat::PixelFormat(int bits_per_pixel, bool msb_first, uint32_t red_mask,
                         uint32_t green_mask, uint32_t blue_mask)
    : bytes_(bits_per_pixel / 8), msb_first_(msb_first) {
    for (int c = 0; c < 256; ++c) {
        red_[c] = place(c, red_mask);
        green_[c] = place(c, green_mask);
        blue_[c] = place(c, blue_mask);
    }
    constexpr bool host_msb = std::endian::native == std::endian::big;
    identity_ = bytes_ == 4 && msb_first == host_msb && red_mask == 0xFF0000 &&
                green_mask == 0xFF00 && blue_mask == 0xFF;
}

void PixelFormat::store(uint32_t v, uint8_t* dst) const {
    for (int i = 0; i < bytes_; ++i) {
        // For two bytes, most significant first, the shifts are 8 and then 0; otherwise 0 and then
        // 8.
        int shift = 8 * (msb_first_ ? bytes_ - 1 - i : i);
        dst[i] = uint8_t(v >> shift);
    }
}

void PixelFormat::convert_row(const Pixel* src, int count, int scale, uint8_t* dst) const {
    if (identity_ && scale == 1) {
        std::memcpy(dst, src, size_t(count) * 4);
        return;
    }
    if (identity_) {
        for (int i = 0; i < count; ++i)
            for (int k = 0; k < scale; ++k, dst += 4) std::memcpy(dst, &src[i], 4);
        return;
    }
    for (int i = 0; i < count; ++i) {
        uint8_t bytes[4];
        store(from_pixel(src[i]), bytes);
        for (int k = 0; k < scale; ++k) {
            std::memcpy(dst, bytes, size_t(bytes_));
            dst += bytes_;
        }
    }
}

}  // namespace w16::x11
