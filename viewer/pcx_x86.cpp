// The x86 inner loops, built with SSSE3 (and called only where the processor has it).
#include "pcx_simd.h"

#if defined(__x86_64__) && defined(__SSSE3__)
#include <immintrin.h>

#include "pcx_stretch.h"

bool pcx_ssse3_built(void) { return true; }

static inline ByteClasses classify_64_sse2(const uint8_t* p) {
    const __m128i top_bits = _mm_set1_epi8(char(0xC0));
    const __m128i single_run = _mm_set1_epi8(char(0xC1));
    ByteClasses c = {0, 0};
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const uint32_t high = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(x, top_bits), top_bits)));
        const uint32_t single = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(x, single_run)));
        c.high |= uint64_t(high) << (16 * i);
        c.single |= uint64_t(single) << (16 * i);
    }
    return c;
}

// For each 8-bit mask, the indices of its set bits, then padding.
struct ByteShuffles {
    uint8_t index[256][8];
    const uint8_t* operator[](unsigned m) const { return index[m]; }
};

static constexpr ByteShuffles make_byte_shuffles() {
    ByteShuffles t{};
    for (unsigned m = 0; m < 256; ++m) {
        unsigned n = 0;
        for (unsigned bit = 0; bit < 8; ++bit)
            if (m & (1u << bit)) t.index[m][n++] = uint8_t(bit);
    }
    return t;
}

alignas(16) static constexpr ByteShuffles byte_shuffles = make_byte_shuffles();

// Eight bytes at a time, each eight shuffled to the front of a register and stored
// whole. Where each eight go is worked out for all of them at once (a count of the bits
// of each byte of keep, summed by a multiply), so that no store waits for the one before.
static inline uint32_t keep_bytes_ssse3(const uint8_t* in, uint64_t keep, uint8_t* out) {
    uint64_t counts = keep - ((keep >> 1) & 0x5555555555555555ull);
    counts = (counts & 0x3333333333333333ull) + ((counts >> 2) & 0x3333333333333333ull);
    counts = (counts + (counts >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    const uint64_t running = counts * 0x0101010101010101ull;  // byte j: kept in bytes 0..8j+7
    const uint64_t starts = running << 8;
#pragma GCC unroll 8
    for (int chunk = 0; chunk < 8; ++chunk) {
        const unsigned m = unsigned(keep >> (8 * chunk)) & 0xFF;
        const unsigned at = unsigned(starts >> (8 * chunk)) & 0xFF;
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + 8 * chunk));
        const __m128i order = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(byte_shuffles[m]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + at), _mm_shuffle_epi8(bytes, order));
    }
    return uint32_t(running >> 56);
}

// Four stores of 16 instead of a call to memset for a run of at most 63.
static inline void fill_run_sse2(uint8_t* out, uint8_t value, uint32_t) {
    const __m128i v = _mm_set1_epi8(char(value));
    __m128i* d = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(d, v);
    _mm_storeu_si128(d + 1, v);
    _mm_storeu_si128(d + 2, v);
    _mm_storeu_si128(d + 3, v);
}

void decode_stretches_ssse3(const uint8_t* buffer, uint32_t& index, uint32_t count, uint8_t* line,
                            uint32_t& pos, uint32_t length) {
    decode_stretches_with<classify_64_sse2, keep_bytes_ssse3, fill_run_sse2>(buffer, index, count, line,
                                                                            pos, length);
}

alignas(16) static constexpr PairTables<1> pair_tables = make_pair_tables<1>();

uint32_t planar_to_packed_ssse3(const uint8_t* line, uint8_t* destination, uint32_t bytes_per_line,
                                uint32_t columns) {
    __m128i high_pair[4], low_pair[4];
    for (int k = 0; k < 4; ++k) {
        high_pair[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(pair_tables.high_pair[k]));
        low_pair[k] = _mm_load_si128(reinterpret_cast<const __m128i*>(pair_tables.low_pair[k]));
    }
    const __m128i nibble = _mm_set1_epi8(0x0F);
    uint32_t i = 0;
    for (; i + 16 <= columns; i += 16) {
        // Output bytes 0 to 3 of sixteen columns: the pixels of bits 7-6, 5-4, 3-2, 1-0.
        __m128i out[4] = {_mm_setzero_si128(), _mm_setzero_si128(), _mm_setzero_si128(),
                          _mm_setzero_si128()};
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            const __m128i plane = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + k * bytes_per_line + i));
            const __m128i high = _mm_and_si128(_mm_srli_epi16(plane, 4), nibble);
            const __m128i low = _mm_and_si128(plane, nibble);
            out[0] = _mm_or_si128(out[0], _mm_shuffle_epi8(high_pair[k], high));
            out[1] = _mm_or_si128(out[1], _mm_shuffle_epi8(low_pair[k], high));
            out[2] = _mm_or_si128(out[2], _mm_shuffle_epi8(high_pair[k], low));
            out[3] = _mm_or_si128(out[3], _mm_shuffle_epi8(low_pair[k], low));
        }
        // Column-major: the four bytes of column 0, then those of column 1...
        const __m128i b01_low = _mm_unpacklo_epi8(out[0], out[1]);
        const __m128i b01_high = _mm_unpackhi_epi8(out[0], out[1]);
        const __m128i b23_low = _mm_unpacklo_epi8(out[2], out[3]);
        const __m128i b23_high = _mm_unpackhi_epi8(out[2], out[3]);
        __m128i* d = reinterpret_cast<__m128i*>(destination + 4 * i);
        _mm_storeu_si128(d, _mm_unpacklo_epi16(b01_low, b23_low));
        _mm_storeu_si128(d + 1, _mm_unpackhi_epi16(b01_low, b23_low));
        _mm_storeu_si128(d + 2, _mm_unpacklo_epi16(b01_high, b23_high));
        _mm_storeu_si128(d + 3, _mm_unpackhi_epi16(b01_high, b23_high));
    }
    return i;
}

#else

bool pcx_ssse3_built(void) { return false; }
void decode_stretches_ssse3(const uint8_t*, uint32_t&, uint32_t, uint8_t*, uint32_t&, uint32_t) {}
uint32_t planar_to_packed_ssse3(const uint8_t*, uint8_t*, uint32_t, uint32_t) { return 0; }

#endif
