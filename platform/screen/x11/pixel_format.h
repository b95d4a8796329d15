// How a TrueColor X image stores a pixel, and the conversion of framebuffer rows into it
// with integer scaling.
#pragma once

#include <array>
#include <cstdint>

#include "screen/surface.h"

namespace w16::x11 {

class PixelFormat {
public:
    // bits_per_pixel is 8, 16, 24 or 32; the masks are those of the visual.
    PixelFormat(int bits_per_pixel, bool msb_first, uint32_t red_mask, uint32_t green_mask,
                uint32_t blue_mask);

    int bytes_per_pixel() const { return bytes_; }
    // Writes count pixels, each repeated scale times, to dst.
    void convert_row(const Pixel* src, int count, int scale, uint8_t* dst) const;
    uint32_t from_pixel(Pixel p) const {
        return red_[(p >> 16) & 0xFF] | green_[(p >> 8) & 0xFF] | blue_[p & 0xFF];
    }

private:
    void store(uint32_t value, uint8_t* dst) const;

    int bytes_;
    bool msb_first_;
    bool identity_;  // 0x00RRGGBB words in host order: rows are copied as they are
    std::array<uint32_t, 256> red_{}, green_{}, blue_{};
};

}  // namespace w16::x11
