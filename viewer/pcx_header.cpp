// The header's geometry and the one test that decides whether the viewer shows a file.
#include <bit>

#include "pcx.h"

static_assert(std::endian::native == std::endian::little,
              "the header and the bitmap are read and written as they lie in memory");

PcxHeader pcx_header;

int32_t pcx_width(void) { return int32_t(pcx_header.x_max) - pcx_header.x_min + 1; }

int32_t pcx_height(void) { return int32_t(pcx_header.y_max) - pcx_header.y_min + 1; }

uint32_t pcx_line_length(void) { return uint32_t(pcx_header.planes) * pcx_header.bytes_per_line; }

PcxLayout pcx_layout(void) {
    const uint8_t planes = pcx_header.planes;
    switch (pcx_header.bits_per_pixel) {
    case 1:
        if (planes == 1) return LAYOUT_MONOCHROME;
        if (planes == 2 || planes == 3) return LAYOUT_PLANES;
        if (planes == 4) return LAYOUT_PLANES4;
        break;
    case 2:
        if (planes == 1) return LAYOUT_PACKED2;
        break;
    case 4:
        if (planes == 1) return LAYOUT_PACKED4;
        break;
    case 8:
        if (planes == 1) return LAYOUT_INDEXED8;
        if (planes == 3) return LAYOUT_RGB;
        if (planes == 4) return LAYOUT_RGB_INTENSITY;
        break;
    }
    return LAYOUT_NONE;
}

uint16_t dib_bit_count(PcxLayout layout) {
    switch (layout) {
    case LAYOUT_NONE: return 0;
    case LAYOUT_MONOCHROME: return 1;
    case LAYOUT_PLANES:
    case LAYOUT_PLANES4:
    case LAYOUT_PACKED2:
    case LAYOUT_PACKED4: return 4;
    case LAYOUT_INDEXED8: return 8;
    case LAYOUT_RGB:
    case LAYOUT_RGB_INTENSITY: return 24;
    }
    return 0;
}

// Width and height must fit the 16-bit values that StretchDIBits and biWidth carry.
static bool size_fits_16_bits(int32_t n) { return n >= 1 && n <= INT16_MAX; }

uint32_t row_stride(void) {
    const int32_t width = pcx_width();
    const uint16_t bits = dib_bit_count(pcx_layout());
    if (!size_fits_16_bits(width) || bits == 0) return 0;
    return (uint32_t(width) * bits + 31) / 32 * 4;
}

int16_t check_pcx_header(void) {
    const int32_t width = pcx_width();
    const int32_t height = pcx_height();
    if (!size_fits_16_bits(width) || !size_fits_16_bits(height)) return -2;
    if (pcx_layout() == LAYOUT_NONE) return -2;
    // Each plane must hold the whole width; what lies beyond it is padding.
    const uint32_t plane_bytes_needed = (uint32_t(width) * pcx_header.bits_per_pixel + 7) / 8;
    if (pcx_header.bytes_per_line < plane_bytes_needed) return -2;
    // The scan-line buffer comes from the local heap, whose sizes are 16 bits.
    if (pcx_line_length() > 0xFFFF) return -2;
    if (uint64_t(row_stride()) * uint32_t(height) > MAX_IMAGE_BYTES) return -3;
    return 0;
}
