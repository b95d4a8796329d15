// The run-length reader and the scan-line decode.
#include <string.h>

#include "pcx.h"
#include "pcx_simd.h"
#include "pcx_stretch.h"

uint8_t read_buffer[READ_BUFFER_SIZE];
int16_t read_count = 0;
uint16_t read_index = 0;

PcxLineConsumer line_consumer = store_scan_line;
PcxLoops pcx_best_loops(void) {
#if defined(__x86_64__)
    __builtin_cpu_init();  // this may run before the constructors that would do it
    const bool ssse3 = pcx_ssse3_built() && __builtin_cpu_supports("ssse3");
    // AVX-512 BW and VBMI2, with POPCNT, BMI1 and BMI2, which such processors all have.
    const bool avx512 = ssse3 && pcx_avx512_built() && __builtin_cpu_supports("avx512f") &&
                        __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi2") &&
                        __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi") &&
                        __builtin_cpu_supports("bmi2");
    if (avx512) return PCX_LOOPS_AVX512;
    return ssse3 ? PCX_LOOPS_SSSE3 : PCX_LOOPS_PORTABLE;
#else
    return PCX_LOOPS_PORTABLE;
#endif
}

PcxLoops pcx_loops = pcx_best_loops();

int32_t decoded_rows = 0;

uint8_t end_palette[768];
bool end_palette_found = false;

#define PALETTE_MARKER 12

// Reads the next 4000 bytes; false (and the buffer empty) at the end or on failure.
static bool refill_read_buffer(HFILE file) {
    read_index = 0;
    const INT got = INT(_lread(file, read_buffer, READ_BUFFER_SIZE));
    if (got <= 0 || got > READ_BUFFER_SIZE) {
        read_count = 0;
        return false;
    }
    read_count = got;
    return true;
}

static bool read_buffer_empty(void) {
    return read_count <= 0 || read_count > READ_BUFFER_SIZE || read_index >= uint16_t(read_count);
}

int16_t pcx_read_run(uint8_t* value_out, uint8_t* count_out, HFILE file) {
    *count_out = 1;
    if (read_buffer_empty() && !refill_read_buffer(file)) return -1;
    uint8_t b = read_buffer[read_index++];
    if (b >= RUN_MARKER) {
        *count_out = b & RUN_COUNT_MASK;
        // A failed refill here loses the marker's run.
        if (read_buffer_empty() && !refill_read_buffer(file)) return -1;
        b = read_buffer[read_index++];
    }
    *value_out = b;
    return 0;
}

// Where decoded bytes are collected into scan lines.
struct LineAssembly {
    uint8_t* line;
    uint32_t length;
    int32_t height;
    int32_t row;  // lines handed on; stays at the height once it gets there
    bool slack;   // LINE_SLACK bytes beyond the line, for decode_stretches
};

static void finish_line(LineAssembly* a) {
    if (a->row < a->height) {
        line_consumer(a->line, int16_t(a->row));
        ++a->row;
    }
}

// Stores repeat copies of value from pos on, going on at the start of the next line
// when a line fills.
static uint32_t put_run(LineAssembly* a, uint32_t pos, uint8_t value, uint32_t repeat) {
    while (repeat > 0) {
        uint32_t n = a->length - pos;
        if (n > repeat) n = repeat;
        memset(a->line + pos, value, n);
        pos += n;
        repeat -= n;
        if (pos == a->length) {
            finish_line(a);
            pos = 0;
        }
    }
    return pos;
}

static inline void decode_stretches(uint32_t& index, uint32_t count, uint8_t* line,
                                    uint32_t& pos, uint32_t length) {
    switch (pcx_loops) {
    case PCX_LOOPS_AVX512: decode_stretches_avx512(read_buffer, index, count, line, pos, length); break;
    case PCX_LOOPS_SSSE3: decode_stretches_ssse3(read_buffer, index, count, line, pos, length); break;
    case PCX_LOOPS_PORTABLE:
        decode_stretches_with<classify_64_portable, keep_bytes_portable, fill_run_portable>(
            read_buffer, index, count, line, pos, length);
        break;
    }
}

// The pcx_read_run loop, with the buffer and line positions held in locals that the
// stores into the line cannot alias; the globals are written back at every refill.
// The data goes through decode_stretches; the steps below take a marker that ends the
// buffer (its data comes with the refill), and all of lines too short for the slack.
static void decode_run_length(LineAssembly* a, HFILE file) {
    uint8_t* const line = a->line;
    const uint32_t length = a->length;
    const bool slack = a->slack;
    uint32_t pos = 0;
    uint32_t index = read_buffer_empty() ? 0 : read_index;
    uint32_t count = read_buffer_empty() ? 0 : uint32_t(read_count);
    for (;;) {
        if (slack && index < count) {
            decode_stretches(index, count, line, pos, length);
            if (pos >= length) {
                finish_line(a);
                pos -= length;
                memmove(line, line + length, pos);
                continue;
            }
        }
        // One pair at a time until decode_stretches can go on (after a refill, and a
        // marker that ended the buffer), in copies that stay in registers: index and
        // pos are in memory for its sake.
        uint32_t i = index, p = pos;
        bool ended = false;
        do {
            if (i >= count) {
                if (!refill_read_buffer(file)) {
                    ended = true;
                    break;
                }
                i = 0;
                count = uint32_t(read_count);
            }
            const uint8_t b = read_buffer[i++];
            if (b < RUN_MARKER) {
                line[p] = b;
                if (++p == length) {
                    finish_line(a);
                    p = 0;
                }
                continue;
            }
            if (i >= count) {
                if (!refill_read_buffer(file)) {  // the marker's run is lost
                    ended = true;
                    break;
                }
                i = 0;
                count = uint32_t(read_count);
            }
            p = put_run(a, p, read_buffer[i++], b & RUN_COUNT_MASK);
        } while (!(slack && i < count));
        if (ended) break;
        index = i;
        pos = p;
    }
    read_index = 0;
    read_count = 0;
}

static void decode_raw(LineAssembly* a, HFILE file) {
    uint32_t pos = 0;
    uint8_t value;
    while (_lread(file, &value, 1) == 1) {
        a->line[pos] = value;
        if (++pos == a->length) {
            finish_line(a);
            pos = 0;
        }
    }
}

int16_t decode_pcx_rows(HFILE file) {
    decoded_rows = 0;
    const uint32_t length = pcx_line_length();
    if (length == 0 || length > 0xFFFF) return -3;
    // Lines long enough for decode_stretches get its slack, as long as the block still
    // fits the local heap's 16-bit sizes.
    const bool slack = length >= 2 * LINE_SLACK && length + LINE_SLACK <= 0xFFFF;
    const HLOCAL handle = LocalAlloc(LMEM_MOVEABLE, UINT(slack ? length + LINE_SLACK : length));
    if (!handle) return -3;
    uint8_t* scan_line = static_cast<uint8_t*>(LocalLock(handle));
    if (!scan_line) {
        LocalFree(handle);
        return -3;
    }
    LineAssembly assembly = {scan_line, length, pcx_height(), 0, slack};
    if (pcx_header.encoding == 1)
        decode_run_length(&assembly, file);
    else
        decode_raw(&assembly, file);
    // A last line that is not complete is dropped.
    decoded_rows = assembly.row;
    LocalUnlock(handle);
    LocalFree(handle);
    return 0;
}

// The palette is not part of the run-length data, and the data is always read to the
// end of the file, so it is found by seeking back from the end, not by reading on.
void read_end_palette(HFILE file) {
    end_palette_found = false;
    uint8_t tail[1 + sizeof end_palette];
    const LONG at = _llseek(file, -LONG(sizeof tail), 2);
    if (at < PCX_HEADER_SIZE) return;  // a failed seek, or a file too short to hold it
    if (_lread(file, tail, sizeof tail) != sizeof tail || tail[0] != PALETTE_MARKER) return;
    memcpy(end_palette, tail + 1, sizeof end_palette);
    end_palette_found = true;
}
