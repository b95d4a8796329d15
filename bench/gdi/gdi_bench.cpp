// How fast the screen's two busiest drawing kernels are, as ratios to plain memory
// operations over the same pixels, measured side by side in this run:
//   text: a 640 x 480 screen of 8 x 16 characters drawn with TextOut (through a DC,
//         recording text cells, replacing the cells of the previous frame), against
//         memset-filling the same pixels;
//   dib:  StretchDIBits of a 640 x 480 4-bit DIB onto 1920 x 1080, against memcpy of
//         the destination's bytes.
// Each kernel runs in alternation with its reference; the best of several rounds
// counts, so that a busy machine hurts both sides alike.
#include <w16/windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "gdi/dib.h"
#include "gdi/gdi.h"

#include "call_timer.h"

namespace {

using bench::keep;
using bench::seconds_per_call;

// The best ratio of kernel to reference time over rounds of alternating runs.
double best_ratio(const std::function<void()>& kernel, const std::function<void()>& reference, int calls) {
    double best_kernel = 1e9, best_reference = 1e9;
    kernel();
    reference();
    for (int round = 0; round < 15; ++round) {
        best_kernel = std::min(best_kernel, seconds_per_call(kernel, calls));
        best_reference = std::min(best_reference, seconds_per_call(reference, calls));
    }
    return best_kernel / best_reference;
}

void report(const char* what, double ratio, double target) {
    std::printf("%-58s %6.2f x  (target <= %.0f: %s)\n", what, ratio, target, ratio <= target ? "met" : "MISSED");
}

}  // namespace

int main() {
    using namespace w16;

    {
        Surface screen(640, 480);
        Gdi gdi(screen);
        HDC hdc = gdi.create_dc(1, {0, 0}, Region(screen.bounds()));
        gdi.select_object(hdc, gdi.stock_object(SYSTEM_FIXED_FONT));
        const int cols = 640 / 8, rows = 480 / 16;
        std::vector<std::vector<char>> lines(rows, std::vector<char>(cols));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) lines[r][c] = char(0x21 + (r * 7 + c) % 94);
        std::vector<uint8_t> bytes(size_t(640) * 480 * sizeof(Pixel));
        auto text = [&] {
            for (int r = 0; r < rows; ++r) gdi.text_out(hdc, 0, r * 16, lines[r].data(), cols);
            screen.clear_damage();
            keep(screen.pixels());
        };
        auto fill = [&] {
            std::memset(bytes.data(), 0x5A, bytes.size());
            keep(bytes.data());
        };
        report("text: TextOut 80 x 30 cells of 8 x 16 / memset same pixels", best_ratio(text, fill, 20), 8);
    }

    {
        Surface screen(1920, 1080);
        const int w = 640, h = 480;
        std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 16 * sizeof(RGBQUAD));
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = w;
        header.biHeight = h;
        header.biPlanes = 1;
        header.biBitCount = 4;
        header.biCompression = BI_RGB;
        std::memcpy(info.data(), &header, sizeof header);
        for (int i = 0; i < 16; ++i) {
            uint8_t* q = info.data() + sizeof header + 4 * i;
            q[0] = uint8_t(i * 16), q[1] = uint8_t(255 - i * 16), q[2] = uint8_t(i * 5), q[3] = 0;
        }
        std::vector<uint8_t> bits(size_t(w / 2) * h);
        for (size_t i = 0; i < bits.size(); ++i) bits[i] = uint8_t(i * 37 + (i >> 9));
        const Region clip(screen.bounds());
        auto* bmi = reinterpret_cast<const BITMAPINFO*>(info.data());
        std::vector<Pixel> from(size_t(1920) * 1080, 0x123456), to(size_t(1920) * 1080);
        auto stretch = [&] {
            stretch_dib(screen, clip, {0, 0, 1920, 1080}, {0, 0, w, h}, bmi, bits.data(), bits.size(), info.size());
            screen.clear_damage();
            keep(screen.pixels());
        };
        auto copy = [&] {
            std::memcpy(to.data(), from.data(), to.size() * sizeof(Pixel));
            keep(to.data());
        };
        report("dib: StretchDIBits 640x480x4 onto 1920x1080 / memcpy dest", best_ratio(stretch, copy, 5), 3);
    }
    return 0;
}
