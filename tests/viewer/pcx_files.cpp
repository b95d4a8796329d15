/*
 * Makes the input and the expected results for the viewer's tests without needing a PCX file on
 * disk. A test builds a header, run-length encodes its pixels and joins the two into file bytes,
 * while expected pictures are parsed from PPM files. Decoded lines gather in one shared vector
 * that grows with each line delivered, so a test clears it before each decode it wants to look at
 * alone.
 */
#include "pcx_files.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace pcx_test {

PcxHeader make_header(int bits_per_pixel, int planes, int width, int height, int bytes_per_line) {
    PcxHeader h;
    // Zeroing leaves x_min and y_min at 0 and the colour map black until a test writes them.
    std::memset(&h, 0, sizeof h);
    h.manufacturer = 10;
    h.version = 5;
    h.encoding = 1;
    h.bits_per_pixel = uint8_t(bits_per_pixel);
    h.x_max = int16_t(width - 1);
    h.y_max = int16_t(height - 1);
    h.planes = uint8_t(planes);
    // The length is for one plane and rounds up to whole bytes: 13 pixels of 1 bit give (13 + 7) /
    // 8 = 2.
    h.bytes_per_line =
        uint16_t(bytes_per_line ? bytes_per_line : (width * bits_per_pixel + 7) / 8);
    return h;
}

std::vector<uint8_t> encode_runs(const std::vector<uint8_t>& data) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < data.size();) {
        size_t n = 1;
        while (i + n < data.size() && n < 63 && data[i + n] == data[i]) ++n;
        // The limit of 63 keeps n within the six low bits. A lone 0x05 goes out bare, but a lone
        // 0xC8 becomes 0xC1 0xC8, since a reader would take it for a marker.
        if (n > 1 || data[i] >= 0xC0) out.push_back(uint8_t(0xC0 | n));
        out.push_back(data[i]);
        i += n;
    }
    return out;
}

std::vector<uint8_t> file_bytes(const PcxHeader& header, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> out(sizeof header + body.size());
    std::memcpy(out.data(), &header, sizeof header);
    if (!body.empty()) std::memcpy(out.data() + sizeof header, body.data(), body.size());
    return out;
}

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool read_ppm(const std::string& path, Rgb& image) {
    const std::vector<uint8_t> bytes = read_file(path);
    size_t at = 0;
    auto skip_space = [&] {
        while (at < bytes.size()) {
            if (bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n') ++at;
            } else if (std::isspace(bytes[at])) {
                ++at;
            } else {
                break;
            }
        }
    };
    auto number = [&](int& n) {
        skip_space();
        if (at >= bytes.size() || !std::isdigit(bytes[at])) return false;
        n = 0;
        while (at < bytes.size() && std::isdigit(bytes[at])) n = n * 10 + (bytes[at++] - '0');
        return true;
    };
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '6' && bytes[1] != '3')) return false;
    const bool binary = bytes[1] == '6';
    at = 2;
    int maxval = 0;
    if (!number(image.width) || !number(image.height) || !number(maxval) || maxval != 255)
        return false;
    const size_t count = size_t(image.width) * image.height * 3;
    image.pixels.resize(count);
    if (binary) {
        ++at;  // the one whitespace byte after maxval
        if (bytes.size() - at < count) return false;
        std::memcpy(image.pixels.data(), bytes.data() + at, count);
        return true;
    }
    for (size_t i = 0; i < count; ++i) {
        int v;
        if (!number(v)) return false;
        image.pixels[i] = uint8_t(v);
    }
    return true;
}

std::vector<Line> collected_lines;

void collect_line(const uint8_t* line, int16_t row) {
    // The length comes from the current pcx_header, which must still be the header of the picture
    // being decoded.
    collected_lines.push_back({row, std::vector<uint8_t>(line, line + pcx_line_length())});
}

std::vector<Loops> runnable_loops() {
    const Loops all[] = {{PCX_LOOPS_PORTABLE, "portable loops"},
                         {PCX_LOOPS_SSSE3, "SSSE3 loops"},
                         {PCX_LOOPS_AVX512, "AVX-512 loops"}};
    std::vector<Loops> runnable;
    // The comparison relies on the values of PcxLoops rising from portable to AVX-512.
    for (const Loops& l : all)
        if (l.loops <= pcx_best_loops()) runnable.push_back(l);
    return runnable;
}

}  // namespace pcx_test
