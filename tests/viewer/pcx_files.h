// Building PCX files in memory for the viewer's tests, and reading the expected images.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pcx.h"
#include "pcx_simd.h"

namespace pcx_test {

// A header for a picture of width x height at (0, 0) with the given layout; bytes per
// line are the least the width needs unless given.
PcxHeader make_header(int bits_per_pixel, int planes, int width, int height,
                      int bytes_per_line = 0);

// Run-length encodes data the way writers do: runs of up to 63, and every byte of
// 192 or more written as a run.
std::vector<uint8_t> encode_runs(const std::vector<uint8_t>& data);

std::vector<uint8_t> file_bytes(const PcxHeader& header, const std::vector<uint8_t>& body);

std::vector<uint8_t> read_file(const std::string& path);

// An RGB image, top row first.
struct Rgb {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // red, green, blue
};
// Binary (P6) or plain (P3) PPM with maxval 255; false when it is neither.
bool read_ppm(const std::string& path, Rgb& image);

// The decoded lines a test consumer collected, by row number.
struct Line {
    int16_t row;
    std::vector<uint8_t> bytes;
};
extern std::vector<Line> collected_lines;
void collect_line(const uint8_t* line, int16_t row);

// The inner loops this processor can run, portable first, each with its name; and
// pcx_loops kept for the length of a test that changes it.
struct Loops {
    PcxLoops loops;
    const char* name;
};
std::vector<Loops> runnable_loops();
struct KeepLoops {
    PcxLoops saved = pcx_loops;
    ~KeepLoops() { pcx_loops = saved; }
};

}  // namespace pcx_test
