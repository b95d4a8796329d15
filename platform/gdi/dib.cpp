#include "gdi/dib.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "gdi/row_enlargement.h"

namespace w16 {

namespace {

struct DibLayout {
    int64_t width = 0;
    int64_t height = 0;  // rows, always positive
    bool bottom_up = true;
    int bits_per_pixel = 0;
    uint64_t stride = 0;  // bytes per row, a multiple of 4
    std::array<Pixel, 256> palette{};
};

bool read_layout(const BITMAPINFO* info, size_t info_available, DibLayout& out) {
    BITMAPINFOHEADER h;
    if (info_available < sizeof h) return false;
    std::memcpy(&h, &info->bmiHeader, sizeof h);
    if (h.biSize < sizeof h || h.biSize > info_available) return false;
    if (h.biPlanes != 1 || h.biCompression != BI_RGB) return false;
    const int bpp = h.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24) return false;
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
    out.width = h.biWidth;
    out.bottom_up = h.biHeight > 0;
    out.height = out.bottom_up ? int64_t(h.biHeight) : -int64_t(h.biHeight);
    out.bits_per_pixel = bpp;
    out.stride = (uint64_t(out.width) * bpp + 31) / 32 * 4;
    if (bpp <= 8) {
        const uint64_t full = uint64_t(1) << bpp;
        const uint64_t used = (h.biClrUsed == 0 || h.biClrUsed > full) ? full : h.biClrUsed;
        if (uint64_t(h.biSize) + used * sizeof(RGBQUAD) > info_available) return false;
        const auto* table = reinterpret_cast<const uint8_t*>(info) + h.biSize;
        for (uint64_t i = 0; i < used; ++i) {
            const uint8_t* q = table + i * sizeof(RGBQUAD);  // blue, green, red, reserved
            out.palette[i] = make_pixel(q[2], q[1], q[0]);
        }
    }
    return true;
}

// The colour table as the pixels of whole bytes, built once a call when rows are
// converted whole and the vector path does not do it: a byte of 4-bit indices is two
// pixels, one of 1-bit indices eight, so that a row converts a byte at a time.
struct ByteExpansion {
    std::vector<Pixel> pixels;  // pixels_per_byte per byte value
    int pixels_per_byte = 0;

    bool vectors = false;  // 4-bit rows go through decode_nibbles_avx2

    ByteExpansion(const DibLayout& dib, bool rows_converted, bool may_use_vectors) {
        if (!rows_converted || (dib.bits_per_pixel != 1 && dib.bits_per_pixel != 4)) return;
#if defined(__x86_64__)
        vectors = dib.bits_per_pixel == 4 && may_use_vectors && __builtin_cpu_supports("avx2");
#endif
        if (vectors) return;  // a row's last bytes then go pixel by pixel
        const int bpp = dib.bits_per_pixel;
        pixels_per_byte = 8 / bpp;
        pixels.resize(size_t(256) * size_t(pixels_per_byte));
        for (unsigned b = 0; b < 256; ++b)
            for (int k = 0; k < pixels_per_byte; ++k)
                pixels[b * size_t(pixels_per_byte) + size_t(k)] =
                    dib.palette[(b >> (8 - bpp * (k + 1))) & ((1u << bpp) - 1)];
    }
};

// The colour of source column x of one row.
inline Pixel pixel_at(const DibLayout& dib, const uint8_t* row, int64_t x) {
    switch (dib.bits_per_pixel) {
    case 1: return dib.palette[(row[x >> 3] >> (7 - (x & 7))) & 1];
    case 4: return dib.palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
    case 8: return dib.palette[row[x]];
    default: {
        const uint8_t* p = row + x * 3;  // blue, green, red
        return make_pixel(p[2], p[1], p[0]);
    }
    }
}

#if defined(__x86_64__)
// Bytes of 4-bit indices (high nibble first) as pixels, four bytes at a time, the 16
// colours held in two registers; returns how many bytes it did, a multiple of four.
__attribute__((target("avx2"))) int64_t decode_nibbles_avx2(const Pixel* colours, const uint8_t* bytes,
                                                           int64_t count, Pixel* out) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colours));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(colours + 8));
    const __m256i shifts = _mm256_setr_epi32(4, 0, 4, 0, 4, 0, 4, 0);
    const __m256i fifteen = _mm256_set1_epi32(15), seven = _mm256_set1_epi32(7);
    int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        int32_t four;
        std::memcpy(&four, bytes + i, 4);
        const __m128i twice = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), _mm_cvtsi32_si128(four));
        const __m256i index =
            _mm256_and_si256(_mm256_srlv_epi32(_mm256_cvtepu8_epi32(twice), shifts), fifteen);
        const __m256i from_low = _mm256_permutevar8x32_epi32(low, index);
        const __m256i from_high = _mm256_permutevar8x32_epi32(high, index);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i),
                            _mm256_blendv_epi8(from_low, from_high, _mm256_cmpgt_epi32(index, seven)));
    }
    return i;
}
#endif

// Source columns [from, to) of one row of 1- or 4-bit pixels, whole bytes through the
// table.
template <int bits_per_pixel>
void decode_packed_row(const DibLayout& dib, const ByteExpansion& bytes, const uint8_t* row, int64_t from,
                       int64_t to, Pixel* out) {
    constexpr int64_t per_byte = 8 / bits_per_pixel;
    int64_t x = from;
    for (; x < to && x % per_byte; ++x) *out++ = pixel_at(dib, row, x);
#if defined(__x86_64__)
    if (bits_per_pixel == 4 && bytes.vectors) {
        const int64_t done = decode_nibbles_avx2(dib.palette.data(), row + x / 2, (to - x) / 2, out);
        x += 2 * done;
        out += 2 * done;
    }
#endif
    if (const Pixel* table = bytes.pixels.data())
        for (; x + per_byte <= to; x += per_byte, out += per_byte)
            std::memcpy(out, table + row[x / per_byte] * per_byte, per_byte * sizeof(Pixel));
    for (; x < to; ++x) *out++ = pixel_at(dib, row, x);
}

// Source columns [from, to) of one row as pixels.
void decode_row(const DibLayout& dib, const ByteExpansion& bytes, const uint8_t* row, int64_t from,
                int64_t to, Pixel* out) {
    switch (dib.bits_per_pixel) {
    case 1: decode_packed_row<1>(dib, bytes, row, from, to, out); break;
    case 4: decode_packed_row<4>(dib, bytes, row, from, to, out); break;
    case 8:
        for (int64_t x = from; x < to; ++x) *out++ = dib.palette[row[x]];
        break;
    default:
        for (int64_t x = from; x < to; ++x) *out++ = pixel_at(dib, row, x);
        break;
    }
}

// floor((2i + 1) * src / (2 * dst)): the source offset that destination offset i shows.
inline int64_t source_offset(int64_t i, int64_t src, int64_t dst) {
    return (2 * i + 1) * src / (2 * dst);
}

}  // namespace

int stretch_dib(Surface& surface, const Region& clip, const Rect& dest, const Rect& src,
                const BITMAPINFO* info, const void* bits, size_t bits_available,
                size_t info_available, Simd simd) {
    if (!info || !bits) return 0;
    DibLayout dib;
    if (!read_layout(info, info_available, dib)) return 0;
    const int64_t dw = int64_t(dest.right) - dest.left;
    const int64_t dh = int64_t(dest.bottom) - dest.top;
    const int64_t sw = int64_t(src.right) - src.left;
    const int64_t sh = int64_t(src.bottom) - src.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return 0;

    // The part of src that can be read: inside the bitmap, and complete rows only.
    const int64_t rows_present = std::min<int64_t>(dib.height, int64_t(bits_available / dib.stride));
    const int64_t col_lo = std::max<int64_t>(src.left, 0);
    const int64_t col_hi = std::min<int64_t>(src.right, dib.width);
    const int64_t row_lo = std::max<int64_t>(src.top, 0);
    const int64_t row_hi = std::min<int64_t>(src.bottom, rows_present);
    if (col_lo >= col_hi || row_lo >= row_hi) return 0;
    const int lines = int(std::min<int64_t>(row_hi - row_lo, 0x7FFF));

    Rect visible = dest.intersect(surface.bounds()).intersect(clip.bounds());
    if (visible.empty()) return lines;

    // The source row (in DIB coordinates, which are also memory rows) of a dest row.
    auto source_row = [&](int y) {
        int64_t r = source_offset(y - int64_t(dest.top), sh, dh);
        return dib.bottom_up ? src.bottom - 1 - r : src.top + r;
    };
    auto source_col = [&](int x) { return src.left + source_offset(x - int64_t(dest.left), sw, dw); };

    // Both mappings are monotonic, so the dest pixels with a readable source form one
    // rectangle.
    int x0 = visible.left, x1 = visible.right;
    while (x0 < x1 && source_col(x0) < col_lo) ++x0;
    while (x1 > x0 && source_col(x1 - 1) >= col_hi) --x1;
    int y0 = visible.top, y1 = visible.bottom;
    auto readable = [&](int y) {
        int64_t r = source_row(y);
        return r >= row_lo && r < row_hi;
    };
    while (y0 < y1 && !readable(y0)) ++y0;
    while (y1 > y0 && !readable(y1 - 1)) --y1;
    if (x0 >= x1 || y0 >= y1) return lines;

    // The columns: which source column each destination column of [x0, x1) shows,
    // counted from the first one shown.
    const int span = x1 - x0;
    std::vector<int32_t> xmap(static_cast<size_t>(span));
    const int64_t first_col = source_col(x0);
    for (int x = x0; x < x1; ++x) xmap[x - x0] = int32_t(source_col(x) - first_col);
    const int64_t cols = source_col(x1 - 1) - first_col + 1;
    // Enlarged across (fewer source columns than destination ones), a row is made from
    // its source pixels as RowEnlargement plans; reduced, each destination pixel picks
    // its own.
    const bool enlarged = cols < span;
    std::optional<RowEnlargement> enlargement;
    if (enlarged)
        enlargement.emplace(xmap, cols,
                            simd == Simd::any ? RowEnlargement::Method::picked : RowEnlargement::Method::runs);

    std::vector<Rect> pieces;
    for (const Rect& c : clip.rects()) {
        Rect p = c.intersect({x0, y0, x1, y1});
        if (!p.empty()) pieces.push_back(p);
    }

    // Each source row shown is converted once into the pixels of [x0, x1), and every
    // destination row that shows it copies its pieces from there.
    const auto* base = static_cast<const uint8_t*>(bits);
    const ByteExpansion bytes(dib, cols <= span, simd == Simd::any);
    std::vector<Pixel> line(enlarged ? static_cast<size_t>(cols) + RowEnlargement::slack : 0);
    std::vector<Pixel> made(static_cast<size_t>(span) + RowEnlargement::slack);
    auto make_row = [&](int64_t r) {
        const uint8_t* row = base + uint64_t(r) * dib.stride;
        if (cols == span) {
            decode_row(dib, bytes, row, first_col, first_col + cols, made.data());
        } else if (enlarged) {
            decode_row(dib, bytes, row, first_col, first_col + cols, line.data());
            enlargement->make(line.data(), made.data());
        } else {
            for (int i = 0; i < span; ++i) made[size_t(i)] = pixel_at(dib, row, first_col + xmap[size_t(i)]);
        }
    };

    // Every pixel of every piece is written, and none is read.
    Pixel* pixels = nullptr;
    for (const Rect& p : pieces) pixels = surface.overwrite(p);
    const size_t surface_width = size_t(surface.width());
    int64_t made_row = -1;
    for (int y = y0; y < y1; ++y) {
        for (const Rect& p : pieces) {
            if (y < p.top || y >= p.bottom) continue;
            Pixel* row = pixels + size_t(y) * surface_width;
            const int64_t r = source_row(y);
            if (r != made_row) {
                make_row(r);
                made_row = r;
            }
            std::memcpy(row + p.left, made.data() + (p.left - x0), size_t(p.width()) * sizeof(Pixel));
        }
    }
    surface.mark_drawn(clip, {x0, y0, x1, y1});
    return lines;
}

}  // namespace w16
