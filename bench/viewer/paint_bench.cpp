// Whole paints of VORMIC inside a running session: a 640 x 480 file painted over a
// 1920 x 1080 client area, each paint timed from the invalidation through WM_PAINT
// (open, decode, convert, StretchDIBits) to the end of the turn, where the session
// presents (headless: the backend shows nothing). Against it, Pillow in its own process
// opening, loading and resizing the same file to the same size with nearest neighbour.
// And the peak memory of a session that paints a 4096 x 4096 file against one that
// paints a tiny file, through the launcher.
// Usage: bench_viewer_paint FILE_640x480.pcx FILE_4096x4096.pcx TINY.pcx [PAINTS]
#include "pillow_timer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <w16/testapi.h>

#include "launcher_run.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int client_width = 1920, client_height = 1080;

// Seconds of each of paints paints, or nothing when VORMIC could not be run.
std::vector<double> paint_seconds(const std::string& picture, int paints) {
    w16::test::Options options;
    options.width = client_width + 20;
    options.height = client_height + 40;
    options.module_dirs = {W16_MODULE_DIR};
    w16::test::TestSession session(options);
    std::string error;
    const HTASK task = session.start_module("VORMIC", picture, error);
    if (!task) {
        std::fprintf(stderr, "bench_viewer_paint: %s\n", error.c_str());
        return {};
    }
    session.run_until_idle();
    const HWND window = session.active_window();
    RECT client{};
    session.in_task(task, [&] {
        // The outer size that gives the client area wanted.
        RECT outer;
        GetWindowRect(window, &outer);
        GetClientRect(window, &client);
        MoveWindow(window, 0, 0, outer.right - outer.left + client_width - client.right,
                   outer.bottom - outer.top + client_height - client.bottom, TRUE);
        GetClientRect(window, &client);
    });
    if (client.right != client_width || client.bottom != client_height) {
        std::fprintf(stderr, "bench_viewer_paint: the client area is %d x %d\n", int(client.right),
                     int(client.bottom));
        return {};
    }
    std::vector<double> times;
    for (int i = 0; i < paints; ++i) {
        const auto start = Clock::now();
        session.in_task(task, [&] { InvalidateRect(window, nullptr, TRUE); });
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    return times;
}

double best(const std::vector<double>& v) {
    double b = -1;
    for (double x : v)
        if (x > 0 && (b < 0 || x < b)) b = x;
    return b;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s FILE_640x480.pcx FILE_4096x4096.pcx TINY.pcx [PAINTS]\n", argv[0]);
        return 2;
    }
    const std::string picture = argv[1], big = argv[2], tiny = argv[3];
    const int paints = argc > 4 ? std::max(10, std::atoi(argv[4])) : 100;

    // Peak memory: a 4096 x 4096 paint against a tiny one, same session otherwise. Measured
    // first: a child's peak counts what this process held when it forked.
    auto session = [&](const std::string& file) {
        return bench::run_launcher(W16_LAUNCHER, {"--backend", "headless", "--time", "100", "VORMIC", file});
    };
    const bench::LauncherRun idle = session(tiny), heavy = session(big);
    const double bitmap_kb = 4096.0 * 4096 / 2 / 1024;
    if (idle.ok && heavy.ok) {
        const double over_kb = double(heavy.peak_kb - idle.peak_kb);
        std::printf("peak memory of a 4096 x 4096 paint over a tiny one: %.2f x the bitmap, the bitmap + %.1f MB"
                    "  (target: at most the bitmap + 4 MB)\n",
                    over_kb / bitmap_kb, (over_kb - bitmap_kb) / 1024);
    } else {
        std::printf("peak memory: not measured (the launcher failed)\n");
    }

    // Rounds of each in turn, so that both see the machine alike.
    std::vector<double> ours, pillow;
    for (int round = 0; round < 3; ++round) {
        const std::vector<double> times = paint_seconds(picture, paints);
        if (times.empty()) return 1;
        ours.insert(ours.end(), times.begin(), times.end());
        pillow.push_back(pillow_seconds(picture, paints, "im.resize((" + std::to_string(client_width) + ", " +
                                                             std::to_string(client_height) + "), Image.NEAREST)"));
    }
    const double mine = best(ours), theirs = best(pillow);
    std::printf("one paint of %s over a %d x %d client area, best of %d\n", picture.c_str(), client_width,
                client_height, 3 * paints);
    std::printf("  VORMIC paint %.2f ms, Pillow open, load, resize %.2f ms\n", mine * 1e3, theirs * 1e3);
    if (theirs > 0)
        std::printf("  Pillow / VORMIC: %.1fx  (target: at least 5x)\n", theirs / mine);
    else
        std::printf("  Pillow: not available (Debian's python3-pil)\n");
    return 0;
}
