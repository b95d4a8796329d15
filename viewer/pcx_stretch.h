// The run-length decode of 64 bytes at a time, shared by the portable reader and the
// x86 files built for SSSE3 and for AVX-512: everything here is static inline, so that
// each file gets its own copy, compiled for its own instruction set.
#pragma once

#include <stdint.h>
#include <string.h>

#define RUN_MARKER 0xC0
#define RUN_COUNT_MASK 0x3F

// Two masks of 64 bytes, bit j for byte j: the bytes of 192 or more (a marker or a
// marker's data), and the bytes of 193 (as a marker, a run of one).
struct ByteClasses {
    uint64_t high;
    uint64_t single;
};

// Bit j of the result for bit 7 of byte j of x.
static inline uint64_t gather_top_bits(uint64_t x) {
    return ((x & 0x8080808080808080ull) * 0x0002040810204081ull) >> 56;
}

static inline ByteClasses classify_64_portable(const uint8_t* p) {
    const uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    ByteClasses c = {0, 0};
    for (int i = 0; i < 8; ++i) {
        uint64_t x;
        memcpy(&x, p + 8 * i, 8);
        const uint64_t y = x ^ 0xC1C1C1C1C1C1C1C1ull;
        const uint64_t zero_bytes = ~(((y & low7) + low7) | y | low7);
        c.high |= gather_top_bits(x & (x << 1)) << (8 * i);
        c.single |= gather_top_bits(zero_bytes) << (8 * i);
    }
    return c;
}

// Which of 64 bytes, the first of them the start of a pair, are run markers, given
// those that are 192 or more: in a row of such bytes the first is a marker, the
// second its data, the third a marker again, and so on. The rows that start on an even
// bit are found by carrying a one through them.
static inline uint64_t pair_markers(uint64_t high) {
    const uint64_t even = 0x5555555555555555ull;
    const uint64_t row_starts = high & ~(high << 1);
    const uint64_t in_even_rows = high & ~(high + (row_starts & even));
    return (in_even_rows & even) | (high & ~in_even_rows & ~even);
}

// Copies the bytes of in[0..64) whose bits are set in keep to out, in order; returns
// how many. (The SSSE3 version writes up to 8 bytes beyond them.)
static inline uint32_t keep_bytes_portable(const uint8_t* in, uint64_t keep, uint8_t* out) {
    uint32_t n = 0;
    for (; keep; keep &= keep - 1) out[n++] = in[__builtin_ctzll(keep)];
    return n;
}

// Stores count (up to 63) copies of value at out. (The SSSE3 and AVX-512 versions store
// 64 bytes whatever the count.)
static inline void fill_run_portable(uint8_t* out, uint8_t value, uint32_t count) {
    memset(out, value, count);
}

// Bits from..63 (none when from is 64 or more) and bits 0..to-1.
static inline uint64_t bits_from(uint32_t from) { return from >= 64 ? 0 : ~0ull << from; }
static inline uint64_t bits_below(uint32_t to) { return to >= 64 ? ~0ull : (1ull << to) - 1; }

// Bytes decode_stretches needs left in the buffer to take a block in place: 64, and the
// data of a marker in the last of them. Fewer are taken from a copy.
#define STRETCH_INPUT 65

// Bytes a scan-line buffer holds beyond its line for decode_stretches.
#define LINE_SLACK 72

// One block of 64 bytes at in, of which those in valid are decoded (all of them but at
// the end of a buffer), into line from pos on. carry: its first byte is the data of
// the marker that ended the block before. Returns where in the block the decode goes
// on: at 64 or 65 when it has taken the whole block (65 when its last byte was a
// marker, whose data it took from in[64]), at a pair inside it when pos has reached
// the length first, and at the last valid byte when that is a marker whose data is not
// there (only in a last block).
template <ByteClasses (*classify_64)(const uint8_t*),
          uint32_t (*keep_bytes)(const uint8_t*, uint64_t, uint8_t*),
          void (*fill_run)(uint8_t*, uint8_t, uint32_t), bool last>
static inline uint32_t decode_block(const uint8_t* in, uint64_t valid, uint64_t carry, uint8_t* line,
                                    uint32_t& pos, uint32_t length) {
    const ByteClasses classes = classify_64(in);
    const uint64_t at_pair = pair_markers(classes.high);
    const uint64_t after_data = pair_markers(classes.high & ~1ull);
    const uint64_t markers = at_pair ^ ((at_pair ^ after_data) & (0 - carry));
    if (last) valid &= ~(markers & (valid ^ (valid >> 1)));  // a marker in the last valid byte
    const uint64_t once = ~markers & ~carry & valid;  // bytes shown once, unless a run's data
    uint64_t runs = markers & ~classes.single & valid;  // of two or more, or none
    uint32_t from = 0;  // a pair
    for (;;) {
        const uint32_t to = runs ? uint32_t(__builtin_ctzll(runs)) : 64;
        pos += keep_bytes(in, once & bits_from(from) & bits_below(to), line + pos);
        if (!runs) break;
        if (pos >= length) return to;
        fill_run(line + pos, in[to + 1], in[to] & RUN_COUNT_MASK);
        pos += in[to] & RUN_COUNT_MASK;
        from = to + 2;
        runs &= runs - 1;
        if (pos >= length) return from;
    }
    if (last) return uint32_t(__builtin_popcountll(valid));
    // A run of one in the last byte has its data in the next (a longer run there was
    // taken above). Stored whether or not, with pos below the length plus 64: a branch
    // here would go wrong for a quarter of the blocks of noise.
    line[pos] = in[64];
    pos += uint32_t((markers & classes.single) >> 63);
    return 64 + uint32_t(markers >> 63);
}

// Decodes buffer from index to count, 64 bytes at a time, with the pairs found from bit
// masks rather than byte by byte. Between the runs of two or more (or none), the data
// is the bytes less their markers: plain bytes, and bytes of 192 or more written as 193
// and the byte, which in noise make up nearly everything. The last bytes of the buffer
// are taken from a copy padded with zeros; a marker that ends the buffer is left to the
// caller, who has to read its data first.
//
// The blocks lie 64 bytes apart whatever they hold: a marker in the last byte of one
// takes its data from the first byte of the next, which that one then skips. The
// markers of a block are found both ways, as if it started at a pair and as if its first
// byte were data, and the carried bit only picks one: so no block waits for the work on
// the one before.
//
// The line needs LINE_SLACK bytes beyond its length: the decode goes on while pos is
// below the length and may pass it by up to 64 bytes, which belong to the next line.
// keep_bytes and fill_run are only called with pos below the length, so that a store of
// 64 bytes at pos stays inside the slack.
// Returns, with index at a pair, when the buffer is used up (but for a last marker) or
// pos has reached the length; the caller hands the line on and moves what lies beyond
// it to its start.
template <ByteClasses (*classify_64)(const uint8_t*),
          uint32_t (*keep_bytes)(const uint8_t*, uint64_t, uint8_t*),
          void (*fill_run)(uint8_t*, uint8_t, uint32_t)>
static inline void decode_stretches_with(const uint8_t* buffer, uint32_t& index, uint32_t count,
                                         uint8_t* line, uint32_t& pos_ref, uint32_t length) {
    uint32_t block = index;  // start of the 64 bytes in hand
    uint64_t carry = 0;
    uint32_t pos = pos_ref;  // a local, which the stores into the line cannot alias
    while (block < count && pos < length) {
        if (block + STRETCH_INPUT > count) {
            uint8_t tail[128];  // the end of the buffer, and zeros
            const uint32_t left = count - block;
            memset(tail, 0, sizeof tail);
            memcpy(tail, buffer + block, left);
            index = block + decode_block<classify_64, keep_bytes, fill_run, true>(tail, bits_below(left), carry,
                                                                                  line, pos, length);
            pos_ref = pos;
            return;
        }
        const uint32_t next =
            decode_block<classify_64, keep_bytes, fill_run, false>(buffer + block, ~0ull, carry, line, pos, length);
        if (pos >= length) {
            index = block + next;
            pos_ref = pos;
            return;
        }
        carry = next - 64;
        block += 64;
    }
    index = block + uint32_t(carry);
    pos_ref = pos;
}
