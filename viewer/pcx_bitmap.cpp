// Scan lines into bitmap rows, and the BITMAPINFO block that describes them.
#include <string.h>

#include "pcx.h"
#include "pcx_simd.h"

uint8_t* image_bits = nullptr;
uint32_t image_bits_size = 0;

const RGBQUAD default_palette[16] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {128, 128, 128, 0},
    {192, 192, 192, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

// One plane byte spread over the four bytes of its eight 4-bit pixels, bit 0 of each
// nibble set where the plane's bit is: bit 7 (the leftmost pixel) lands in the high
// nibble of byte 0, bit 0 in the low nibble of byte 3. Held as a little-endian word.
struct NibbleSpread {
    uint32_t word[256];
};

static constexpr NibbleSpread make_nibble_spread() {
    NibbleSpread t{};
    for (unsigned b = 0; b < 256; ++b) {
        uint32_t w = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if (!(b & (0x80u >> bit))) continue;
            const unsigned byte = bit / 2;
            const unsigned shift = (bit % 2 == 0) ? 4 : 0;
            w |= 1u << (byte * 8 + shift);
        }
        t.word[b] = w;
    }
    return t;
}

static constexpr NibbleSpread nibble_spread = make_nibble_spread();

// Four 2-bit pixels of a byte as two bytes of 4-bit pixels (a little-endian half-word).
struct PairSpread {
    uint16_t half[256];
};

static constexpr PairSpread make_pair_spread() {
    PairSpread t{};
    for (unsigned b = 0; b < 256; ++b) {
        const unsigned p0 = (b >> 6) & 3, p1 = (b >> 4) & 3, p2 = (b >> 2) & 3, p3 = b & 3;
        t.half[b] = uint16_t((p0 << 4) | p1 | (((p2 << 4) | p3) << 8));
    }
    return t;
}

static constexpr PairSpread pair_spread = make_pair_spread();

// Planes 0 to planes - 1 of columns byte columns, bytes_per_line apart, into 4-bit
// pixels: plane k gives bit k of the colour index.
static void planes_to_nibbles(const uint8_t* line, uint8_t* destination, uint32_t bytes_per_line,
                              unsigned planes, uint32_t columns) {
    for (uint32_t i = 0; i < columns; ++i) {
        uint32_t w = 0;
        for (unsigned k = 0; k < planes; ++k) w |= nibble_spread.word[line[k * bytes_per_line + i]] << k;
        memcpy(destination + 4 * i, &w, 4);
    }
}

// Byte columns of a plane that hold pixels: all of bytes_per_line, less its padding.
static uint32_t pixel_columns(uint32_t bits_per_pixel) {
    const uint32_t bytes_per_line = pcx_header.bytes_per_line;
    const int32_t width = pcx_width();
    if (width < 1) return bytes_per_line;
    const uint32_t needed = (uint32_t(width) * bits_per_pixel + 7) / 8;
    return needed < bytes_per_line ? needed : bytes_per_line;
}

void planar_to_packed(const uint8_t* line, uint8_t* destination) {
    const uint32_t bytes_per_line = pcx_header.bytes_per_line;
    const uint32_t columns = pixel_columns(1);
    uint32_t i = 0;
    if (pcx_loops >= PCX_LOOPS_AVX512) i = planar_to_packed_avx512(line, destination, bytes_per_line, columns);
    if (pcx_loops >= PCX_LOOPS_SSSE3)
        i += planar_to_packed_ssse3(line + i, destination + 4 * i, bytes_per_line, columns - i);
    for (; i < columns; ++i) {
        const uint32_t w = nibble_spread.word[line[i]] |
                           nibble_spread.word[line[bytes_per_line + i]] << 1 |
                           nibble_spread.word[line[2 * bytes_per_line + i]] << 2 |
                           nibble_spread.word[line[3 * bytes_per_line + i]] << 3;
        memcpy(destination + 4 * i, &w, 4);
    }
}

static void packed2_to_nibbles(const uint8_t* line, uint8_t* destination, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i) memcpy(destination + 2 * i, &pair_spread.half[line[i]], 2);
}

static void planes_to_bgr(const uint8_t* line, uint8_t* destination, uint32_t bytes_per_line,
                          uint32_t width) {
    const uint8_t* red = line;
    const uint8_t* green = line + bytes_per_line;
    const uint8_t* blue = line + 2 * bytes_per_line;
    for (uint32_t x = 0; x < width; ++x) {
        destination[3 * x] = blue[x];
        destination[3 * x + 1] = green[x];
        destination[3 * x + 2] = red[x];
    }
}

// The fourth plane scales the other three by intensity / 256, as netpbm reads them.
static void planes_to_bgr_scaled(const uint8_t* line, uint8_t* destination,
                                 uint32_t bytes_per_line, uint32_t width) {
    const uint8_t* red = line;
    const uint8_t* green = line + bytes_per_line;
    const uint8_t* blue = line + 2 * bytes_per_line;
    const uint8_t* intensity = line + 3 * bytes_per_line;
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t i = intensity[x];
        destination[3 * x] = uint8_t((blue[x] * i) >> 8);
        destination[3 * x + 1] = uint8_t((green[x] * i) >> 8);
        destination[3 * x + 2] = uint8_t((red[x] * i) >> 8);
    }
}

void store_scan_line(const uint8_t* line, int16_t row) {
    // Everything is derived again from the header, so that no header, however it was
    // changed since the bitmap was allocated, can send a write outside image_bits or a
    // read outside the line.
    if (!image_bits || check_pcx_header() != 0) return;
    const int32_t height = pcx_height();
    if (row < 0 || row >= height) return;
    const uint32_t stride = row_stride();
    const uint64_t offset = uint64_t(height - 1 - row) * stride;
    if (offset + stride > image_bits_size) return;
    uint8_t* destination = image_bits + offset;
    const uint32_t width = uint32_t(pcx_width());
    const uint32_t bytes_per_line = pcx_header.bytes_per_line;
    // What the conversion writes; the row's other bytes are padding.
    uint32_t written = stride;
    switch (pcx_layout()) {
    case LAYOUT_NONE: return;
    case LAYOUT_PLANES4: planar_to_packed(line, destination); break;
    case LAYOUT_PLANES:
        planes_to_nibbles(line, destination, bytes_per_line, pcx_header.planes, pixel_columns(1));
        break;
    case LAYOUT_MONOCHROME:
        written = pixel_columns(1);
        memcpy(destination, line, written);
        break;
    case LAYOUT_PACKED2:
        written = 2 * pixel_columns(2);
        packed2_to_nibbles(line, destination, pixel_columns(2));
        break;
    case LAYOUT_PACKED4:
        written = pixel_columns(4);
        memcpy(destination, line, written);
        break;
    case LAYOUT_INDEXED8:
        written = width;
        memcpy(destination, line, width);
        break;
    case LAYOUT_RGB:
        written = 3 * width;
        planes_to_bgr(line, destination, bytes_per_line, width);
        break;
    case LAYOUT_RGB_INTENSITY:
        written = 3 * width;
        planes_to_bgr_scaled(line, destination, bytes_per_line, width);
        break;
    }
    if (written < stride) memset(destination + written, 0, stride - written);
}

static RGBQUAD rgb_quad(uint8_t red, uint8_t green, uint8_t blue) { return {blue, green, red, 0}; }

static bool same_colour(const RGBQUAD& a, const RGBQUAD& b) {
    return a.rgbRed == b.rgbRed && a.rgbGreen == b.rgbGreen && a.rgbBlue == b.rgbBlue;
}

static void fill_colour_table(RGBQUAD* table, uint32_t colours, PcxLayout layout) {
    if (layout == LAYOUT_INDEXED8) {
        for (uint32_t i = 0; i < colours; ++i) {
            table[i] = end_palette_found
                           ? rgb_quad(end_palette[3 * i], end_palette[3 * i + 1], end_palette[3 * i + 2])
                           : rgb_quad(uint8_t(i), uint8_t(i), uint8_t(i));  // no palette: grey
        }
        return;
    }
    for (uint32_t i = 0; i < colours; ++i) {
        const uint8_t* triple = pcx_header.colormap + 3 * i;
        table[i] = rgb_quad(triple[0], triple[1], triple[2]);
    }
    if (pcx_header.version == 3) {
        memcpy(table, default_palette, 4 * colours);
        return;
    }
    // A monochrome map whose two colours are the same says nothing (some writers leave
    // it black, or fill half of it black and half white): such a file is shown in black
    // and white, as other readers show it.
    if (layout == LAYOUT_MONOCHROME && same_colour(table[0], table[1])) {
        table[0] = rgb_quad(0, 0, 0);
        table[1] = rgb_quad(255, 255, 255);
    }
}

HLOCAL build_bitmap_info(void) {
    const PcxLayout layout = pcx_layout();
    const uint16_t bits = dib_bit_count(layout);
    if (bits == 0) return 0;
    const uint32_t colours = bits == 24 ? 0 : 1u << bits;
    const HLOCAL handle = LocalAlloc(LMEM_MOVEABLE, UINT(sizeof(BITMAPINFOHEADER) + 4 * colours));
    if (!handle) return 0;
    uint8_t* block = static_cast<uint8_t*>(LocalLock(handle));
    if (!block) {
        LocalFree(handle);
        return 0;
    }
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = int16_t(pcx_header.x_max - pcx_header.x_min + 1);
    header.biHeight = int16_t(pcx_header.y_max - pcx_header.y_min + 1);
    header.biPlanes = 1;
    header.biBitCount = bits;
    header.biCompression = BI_RGB;
    header.biSizeImage = row_stride() * uint32_t(header.biHeight > 0 ? header.biHeight : 0);
    memcpy(block, &header, sizeof header);
    fill_colour_table(reinterpret_cast<RGBQUAD*>(block + sizeof header), colours, layout);
    LocalUnlock(handle);
    return handle;
}
