// The x86 inner loops for processors with AVX-512 (BW and VBMI2, with POPCNT, BMI1 and
// BMI2, which all such processors have): 64 bytes a step, the kept bytes of a block
// packed by one compress, sixty-four plane columns a step.
#include "pcx_simd.h"

#if defined(__x86_64__) && defined(__AVX512BW__) && defined(__AVX512VBMI2__) && defined(__BMI2__)
#include <immintrin.h>

#include "pcx_stretch.h"

bool pcx_avx512_built(void) { return true; }

// The masks are moved to general registers once: left in mask registers, the compiler
// does part of the work on them there and moves them back and forth between the two.
static inline ByteClasses classify_64_avx512(const uint8_t* p) {
    const __m512i x = _mm512_loadu_si512(p);
    uint64_t high = _cvtmask64_u64(_mm512_cmpge_epu8_mask(x, _mm512_set1_epi8(char(RUN_MARKER))));
    uint64_t single = _cvtmask64_u64(_mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8(char(RUN_MARKER + 1))));
    __asm__("" : "+r"(high), "+r"(single));
    return {high, single};
}

// Stores all 64 bytes of the register: what lies beyond the kept ones is overwritten by
// the next step or falls in the line's slack.
static inline uint32_t keep_bytes_avx512(const uint8_t* in, uint64_t keep, uint8_t* out) {
    const __m512i packed = _mm512_maskz_compress_epi8(keep, _mm512_loadu_si512(in));
    _mm512_storeu_si512(out, packed);
    return uint32_t(__builtin_popcountll(keep));
}

static inline void fill_run_avx512(uint8_t* out, uint8_t value, uint32_t) {
    _mm512_storeu_si512(out, _mm512_set1_epi8(char(value)));
}

void decode_stretches_avx512(const uint8_t* buffer, uint32_t& index, uint32_t count, uint8_t* line,
                             uint32_t& pos, uint32_t length) {
    decode_stretches_with<classify_64_avx512, keep_bytes_avx512, fill_run_avx512>(buffer, index, count,
                                                                                 line, pos, length);
}

alignas(64) static constexpr PairTables<4> wide_pair_tables = make_pair_tables<4>();

uint32_t planar_to_packed_avx512(const uint8_t* line, uint8_t* destination, uint32_t bytes_per_line,
                                 uint32_t columns) {
    __m512i high_pair[4], low_pair[4];
    for (int k = 0; k < 4; ++k) {
        high_pair[k] = _mm512_load_si512(wide_pair_tables.high_pair[k]);
        low_pair[k] = _mm512_load_si512(wide_pair_tables.low_pair[k]);
    }
    const __m512i nibble = _mm512_set1_epi8(0x0F);
    // Lane j of the four unpacked registers holds columns 16j to 16j + 15, a quarter in
    // each; these gather each lane's quarters into one register.
    const __m512i first_halves = _mm512_set_epi64(11, 10, 3, 2, 9, 8, 1, 0);
    const __m512i second_halves = _mm512_set_epi64(15, 14, 7, 6, 13, 12, 5, 4);
    const __m512i low_lanes = _mm512_set_epi64(11, 10, 9, 8, 3, 2, 1, 0);
    const __m512i high_lanes = _mm512_set_epi64(15, 14, 13, 12, 7, 6, 5, 4);
    uint32_t i = 0;
    for (; i + 64 <= columns; i += 64) {
        // Output bytes 0 to 3 of 64 columns: the pixels of bits 7-6, 5-4, 3-2, 1-0.
        __m512i out[4] = {_mm512_setzero_si512(), _mm512_setzero_si512(), _mm512_setzero_si512(),
                          _mm512_setzero_si512()};
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) {
            const __m512i plane = _mm512_loadu_si512(line + k * bytes_per_line + i);
            const __m512i high = _mm512_and_si512(_mm512_srli_epi16(plane, 4), nibble);
            const __m512i low = _mm512_and_si512(plane, nibble);
            out[0] = _mm512_or_si512(out[0], _mm512_shuffle_epi8(high_pair[k], high));
            out[1] = _mm512_or_si512(out[1], _mm512_shuffle_epi8(low_pair[k], high));
            out[2] = _mm512_or_si512(out[2], _mm512_shuffle_epi8(high_pair[k], low));
            out[3] = _mm512_or_si512(out[3], _mm512_shuffle_epi8(low_pair[k], low));
        }
        // In each lane, as in the SSSE3 loop: q0 holds columns 0-3 of the lane, q1 4-7,
        // q2 8-11, q3 12-15, each column's four bytes together.
        const __m512i b01_low = _mm512_unpacklo_epi8(out[0], out[1]);
        const __m512i b01_high = _mm512_unpackhi_epi8(out[0], out[1]);
        const __m512i b23_low = _mm512_unpacklo_epi8(out[2], out[3]);
        const __m512i b23_high = _mm512_unpackhi_epi8(out[2], out[3]);
        const __m512i q0 = _mm512_unpacklo_epi16(b01_low, b23_low);
        const __m512i q1 = _mm512_unpackhi_epi16(b01_low, b23_low);
        const __m512i q2 = _mm512_unpacklo_epi16(b01_high, b23_high);
        const __m512i q3 = _mm512_unpackhi_epi16(b01_high, b23_high);
        // Lanes 0 and 1 of q0 and q1 (columns 0-7 and 16-23), and so on.
        const __m512i q01_first = _mm512_permutex2var_epi64(q0, first_halves, q1);
        const __m512i q23_first = _mm512_permutex2var_epi64(q2, first_halves, q3);
        const __m512i q01_second = _mm512_permutex2var_epi64(q0, second_halves, q1);
        const __m512i q23_second = _mm512_permutex2var_epi64(q2, second_halves, q3);
        uint8_t* d = destination + 4 * i;
        // Columns 0-15: q0 and q1 of lane 0, then q2 and q3 of lane 0.
        _mm512_storeu_si512(d, _mm512_permutex2var_epi64(q01_first, low_lanes, q23_first));
        _mm512_storeu_si512(d + 64, _mm512_permutex2var_epi64(q01_first, high_lanes, q23_first));
        _mm512_storeu_si512(d + 128, _mm512_permutex2var_epi64(q01_second, low_lanes, q23_second));
        _mm512_storeu_si512(d + 192, _mm512_permutex2var_epi64(q01_second, high_lanes, q23_second));
    }
    return i;
}

#else

bool pcx_avx512_built(void) { return false; }
void decode_stretches_avx512(const uint8_t*, uint32_t&, uint32_t, uint8_t*, uint32_t&, uint32_t) {}
uint32_t planar_to_packed_avx512(const uint8_t*, uint8_t*, uint32_t, uint32_t) { return 0; }

#endif
