// Any file, shown as a paint shows it: header check, decode, conversion, bitmap info
// and StretchDIBits (the platform's DIB code) over the fake Windows calls. Whatever
// the file, nothing may be read or written outside a buffer, nothing may be left
// allocated, locked or open after the paint, and the x86 loops must draw what the
// portable ones draw, from the same bitmap bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fake_windows.h"
#include "pcx.h"
#include "pcx_simd.h"
#include "vormic.h"

static void check(bool ok) {
    if (!ok) std::abort();
}

// One paint of the file; its result, with what it drew left on fake::screen().
static INT paint(const uint8_t* data, size_t size) {
    fake::reset();
    fake::add_file("f", std::vector<uint8_t>(data, data + size));
    main_window = fake::window_handle;

    // Drawn 1:1 when the picture is small, so that every pixel is looked at, and
    // stretched otherwise.
    int width = 48, height = 32;
    if (size >= sizeof(PcxHeader)) {
        std::memcpy(&pcx_header, data, sizeof(PcxHeader));
        if (pcx_width() >= 1 && pcx_width() <= 256 && pcx_height() >= 1 && pcx_height() <= 256) {
            width = pcx_width();
            height = pcx_height();
        }
    }
    fake::set_client_size(width - 1, height - 1);

    const INT result = show_pcx_file("f");
    check(result == 0 || result == -2 || result == -3);
    check(fake::live_global_blocks() == 0 && fake::live_local_blocks() == 0);
    check(fake::live_dcs() == 0 && fake::open_files() == 0);
    check(image_bits == nullptr && bitmap_info == nullptr);
    // The run-length reader leaves its buffer empty for the next file.
    check(read_count == 0 && read_index == 0);
    if (result == 0) check(fake::stretches().size() == 1);
    return result;
}

// The bitmap the paint handed to StretchDIBits, padding included; empty without one.
static std::vector<uint8_t> result_bits() {
    return fake::stretches().empty() ? std::vector<uint8_t>() : fake::stretches()[0].bits;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const PcxLoops best = pcx_best_loops();
    pcx_loops = PCX_LOOPS_PORTABLE;
    const INT portable = paint(data, size);
    if (best == PCX_LOOPS_PORTABLE) return 0;
    const w16::Surface drawn = fake::screen();
    const std::vector<uint8_t> bits = result_bits();
    // Each level of the x86 loops must draw exactly what the portable ones draw.
    for (int loops = PCX_LOOPS_SSSE3; loops <= best; ++loops) {
        pcx_loops = PcxLoops(loops);
        check(paint(data, size) == portable);
        const w16::Surface& fast = fake::screen();
        check(fast.width() == drawn.width() && fast.height() == drawn.height());
        check(std::memcmp(fast.pixels(), drawn.pixels(),
                          sizeof(w16::Pixel) * size_t(drawn.width()) * drawn.height()) == 0);
        check(result_bits() == bits);
    }
    return 0;
}
