// The x86 versions of the decode's and the conversion's inner loops: SSSE3, and AVX-512
// (BW and VBMI2), each used when the processor has it and pcx_loops asks for it.
#pragma once

#include <stdint.h>

// The inner loops in use, each level needing the processor of the one before.
enum PcxLoops : uint8_t { PCX_LOOPS_PORTABLE, PCX_LOOPS_SSSE3, PCX_LOOPS_AVX512 };

// Set at start-up to the best the processor can run; tests set it lower to run the
// other loops.
extern PcxLoops pcx_loops;
PcxLoops pcx_best_loops(void);

// Whether the loops of each level were built (the compiler could target them). Whether
// the processor can run them is asked in a file built for any x86 processor, so that no
// instruction of a later level can run before the answer.
bool pcx_ssse3_built(void);
bool pcx_avx512_built(void);

// Decode as decode_stretches_with (pcx_stretch.h) does.
void decode_stretches_ssse3(const uint8_t* buffer, uint32_t& index, uint32_t count, uint8_t* line,
                            uint32_t& pos, uint32_t length);
void decode_stretches_avx512(const uint8_t* buffer, uint32_t& index, uint32_t count, uint8_t* line,
                             uint32_t& pos, uint32_t length);
// Convert the first columns - columns % 16 (SSSE3) or columns - columns % 64 (AVX-512)
// byte columns of a line of four planes. Return how many they converted.
uint32_t planar_to_packed_ssse3(const uint8_t* line, uint8_t* destination, uint32_t bytes_per_line,
                                uint32_t columns);
uint32_t planar_to_packed_avx512(const uint8_t* line, uint8_t* destination, uint32_t bytes_per_line,
                                 uint32_t columns);

// Nibble lookups for the x86 planar_to_packed loops: for a nibble h of a byte of plane k,
// the two pixels of its high pair of bits (bits 3 and 2, for the high and the low nibble
// of an output byte) and those of its low pair (bits 1 and 0), each with bit k of its
// index; the 16 entries once for each 128-bit lane of the registers they are loaded in.
template <int Lanes>
struct PairTables {
    uint8_t high_pair[4][16 * Lanes];
    uint8_t low_pair[4][16 * Lanes];
};

template <int Lanes>
constexpr PairTables<Lanes> make_pair_tables() {
    PairTables<Lanes> t{};
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 16 * Lanes; ++i) {
            const int h = i % 16;
            t.high_pair[k][i] = uint8_t(((((h >> 3) & 1) << 4) | ((h >> 2) & 1)) << k);
            t.low_pair[k][i] = uint8_t(((((h >> 1) & 1) << 4) | (h & 1)) << k);
        }
    }
    return t;
}
