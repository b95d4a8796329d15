// The x86 versions of the decode's and the conversion's inner loops (SSSE3), used when
// the processor has it and pcx_fast_paths is set.
#pragma once

#include <stdint.h>

// Set at start-up where the processor can run them; tests clear it to run the
// portable loops instead.
extern bool pcx_fast_paths;

bool pcx_cpu_has_ssse3(void);
void decode_stretches_ssse3(const uint8_t* buffer, uint32_t& index, uint32_t count, uint8_t* line,
                            uint32_t& pos, uint32_t length);
// Converts the first columns - columns % 16 byte columns of a line of four planes.
// Returns how many it converted.
uint32_t planar_to_packed_ssse3(const uint8_t* line, uint8_t* destination, uint32_t bytes_per_line,
                                uint32_t columns);
