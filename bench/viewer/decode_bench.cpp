// Decoding and converting a PCX file as a paint does it (open, header, bitmap memory,
// run-length decode, planes to packed pixels, bitmap info, free), against Pillow
// loading the same file and pcxtoppm converting it, measured side by side; prints the
// ratios. Usage: bench_viewer_decode FILE.pcx [REPEATS]
#include "pillow_timer.h"

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pcx.h"
#include "vormic.h"

namespace {

using Clock = std::chrono::steady_clock;

// The best of several runs: what the code costs, with the least of what else the
// machine was doing at the time.
// Failed measurements (negative) are left out; -1 when none is left.
double best(const std::vector<double>& v) {
    double b = -1;
    for (double x : v)
        if (x > 0 && (b < 0 || x < b)) b = x;
    return b;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// pcxtoppm converting the file, the whole process timed.
double pcxtoppm_seconds(const std::string& path, int repeats) {
    std::vector<double> times;
    const std::string command = "pcxtoppm '" + path + "' > /dev/null 2>&1";
    for (int i = 0; i < repeats; ++i) {
        const auto start = Clock::now();
        if (std::system(command.c_str()) != 0) return -1;
        times.push_back(seconds_since(start));
    }
    return best(times);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE.pcx [REPEATS]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 9;

    // Rounds of each in turn, so that all three see the machine alike.
    std::vector<double> ours, pillow, netpbm;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < repeats; ++i) {
            const auto start = Clock::now();
            const INT result = show_pcx_file(path.c_str());
            ours.push_back(seconds_since(start));
            if (result != 0) {
                std::fprintf(stderr, "the viewer refuses %s: %d\n", path.c_str(), result);
                return 1;
            }
        }
        pillow.push_back(pillow_seconds(path, repeats));
        netpbm.push_back(pcxtoppm_seconds(path, 1));
    }
    const double mine = best(ours);
    const double theirs = best(pillow);
    const double converter = best(netpbm);

    std::printf("decode and convert %s (%d x %d, %d planes of %d bits), best of %d: %.2f ms\n",
                path.c_str(), int(pcx_width()), int(pcx_height()), pcx_header.planes,
                pcx_header.bits_per_pixel, 3 * repeats, mine * 1e3);
    if (theirs > 0)
        std::printf("  Pillow Image.open().load() / VORMIC: %.1fx  (target: at least 8x; Pillow %.2f ms)\n",
                    theirs / mine, theirs * 1e3);
    else
        std::printf("  Pillow: not available (Debian's python3-pil)\n");
    if (converter > 0)
        std::printf("  pcxtoppm / VORMIC:                   %.1fx\n", converter / mine);
    else
        std::printf("  pcxtoppm: not available (Debian's netpbm)\n");
    return 0;
}
