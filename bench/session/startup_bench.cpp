// Start-up of `w16 tamble2` headless (the session, the program's first paint, its end)
// at three screen sizes, run in turn so that each sees the machine alike: the median
// time of each and their ratios to 640 x 480. A start-up that grows only with what is
// drawn grows by the desktop, which is all of the screen but costs little per pixel.
// Usage: startup_bench [RUNS]
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "launcher_run.h"

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 31;
    const std::vector<std::string> screens = {"640x480", "1920x1080", "3840x2160"};
    std::vector<std::vector<double>> wall(screens.size()), cpu(screens.size());
    for (int i = 0; i < runs; ++i)
        for (size_t s = 0; s < screens.size(); ++s) {
            const bench::LauncherRun run = bench::run_launcher(
                W16_LAUNCHER, {"--backend", "headless", "--screen", screens[s], "--time", "0", "tamble2"});
            if (!run.ok) {
                std::fprintf(stderr, "startup_bench: the launcher failed at %s\n", screens[s].c_str());
                return 1;
            }
            wall[s].push_back(run.seconds);
            cpu[s].push_back(run.cpu_seconds);
        }
    std::printf("start-up of w16 tamble2 headless, median of %d runs each\n", runs);
    const double wall0 = bench::median(wall[0]), cpu0 = bench::median(cpu[0]);
    for (size_t s = 0; s < screens.size(); ++s) {
        const double w = bench::median(wall[s]), c = bench::median(cpu[s]);
        std::printf("  %-9s  wall %6.2f ms (%.2fx)  CPU %6.2f ms (%.2fx)%s\n", screens[s].c_str(), w * 1e3,
                    w / wall0, c * 1e3, c / cpu0, s == 1 ? "  (target: at most 1.3x)" : "");
    }
    return 0;
}
