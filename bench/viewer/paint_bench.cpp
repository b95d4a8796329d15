// Whole paints in a session, through the launcher: VORMIC painting a 640 x 480 file
// over a 1920 x 1080 client area (open, decode, convert, StretchDIBits; every resize
// of the window is one such paint) against Pillow opening the file and resizing it to
// 1920 x 1080 with nearest neighbour; and the peak memory of a session that paints a
// 4096 x 4096 file against one that paints a tiny file.
// Usage: bench_viewer_paint FILE_640x480.pcx FILE_4096x4096.pcx TINY.pcx [PAINTS]
#include "pillow_timer.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
    double seconds = -1;
    long peak_kb = -1;
};

// Runs the launcher headless with a script; its time and peak resident memory.
Run run_session(const std::string& screen, const std::string& script_text, const std::string& file) {
    const std::string script = "/tmp/bench_viewer_paint_" + std::to_string(getpid()) + ".txt";
    std::ofstream(script) << script_text;
    Run run;
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execl(W16_LAUNCHER, W16_LAUNCHER, "--backend", "headless", "--screen", screen.c_str(),
              "--script", script.c_str(), "VORMIC", file.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status) &&
        WEXITSTATUS(status) == 0) {
        run.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        run.peak_kb = usage.ru_maxrss;
    }
    std::remove(script.c_str());
    return run;
}

// A window whose client area is 1920 x 1080 (the frame and caption take 8 x 28), then
// paints more paints, each by a resize between that and one pixel more.
std::string resizes(int paints) {
    std::string s = "wait 100\nresize 1928 1108\nwait 10\n";
    for (int i = 0; i < paints; ++i) s += (i % 2 ? "resize 1928 1108\nwait 10\n" : "resize 1929 1109\nwait 10\n");
    return s;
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
    const int paints = argc > 4 ? std::max(10, std::atoi(argv[4])) : 200;

    // One paint: the difference between sessions with and without the extra paints.
    std::vector<double> per_paint, pillow;
    for (int round = 0; round < 3; ++round) {
        const Run few = run_session("1940x1120", resizes(0), picture);
        const Run many = run_session("1940x1120", resizes(paints), picture);
        if (few.seconds > 0 && many.seconds > few.seconds) per_paint.push_back((many.seconds - few.seconds) / paints);
        pillow.push_back(pillow_seconds(picture, 10, "im.resize((1920, 1080), Image.NEAREST)"));
    }
    const double ours = best(per_paint), theirs = best(pillow);
    std::printf("one paint of %s over a 1920 x 1080 client area\n", picture.c_str());
    if (ours > 0 && theirs > 0)
        std::printf("  Pillow open, load, resize / VORMIC paint: %.1fx  (target: at least 5x)\n", theirs / ours);
    else
        std::printf("  not measured (the launcher or Pillow failed)\n");

    // Peak memory: a 4096 x 4096 paint against a tiny one, same session otherwise.
    const Run idle = run_session("640x480", "wait 100\n", tiny);
    const Run heavy = run_session("640x480", "wait 100\n", big);
    const double bitmap_kb = 4096.0 * 4096 / 2 / 1024;
    if (idle.peak_kb > 0 && heavy.peak_kb > 0) {
        const double over_kb = double(heavy.peak_kb - idle.peak_kb);
        std::printf("peak memory of a 4096 x 4096 paint over a tiny one: %.2f x the bitmap, the bitmap + %.1f MB"
                    "  (target: at most the bitmap + 4 MB)\n",
                    over_kb / bitmap_kb, (over_kb - bitmap_kb) / 1024);
    } else {
        std::printf("peak memory: not measured (the launcher failed)\n");
    }
    return 0;
}
