// Measures the x11 backend side by side with other work on one private Xvfb:
//  - CPU used while waiting idle, against an idle xterm over the same seconds;
//  - a stream of small presents (a console redrawing cell by cell), coalesced against
//    sent one by one: wall time, and CPU of this process plus the server's.
// Prints ratios only.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "screen/surface.h"
#include "screen/x11/x11_backend.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

pid_t spawn(std::vector<std::string> argv, posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], actions, nullptr, args.data(), environ) != 0) return -1;
    return pid;
}

void stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
}

// Xvfb on a display number of its own choosing; DISPLAY is set to it. -1 on failure.
pid_t start_xvfb() {
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // -noreset: a server that resets when its last client leaves refuses the next one
    // for a moment.
    pid_t pid = spawn({"Xvfb", "-displayfd", "3", "-screen", "0", "1024x768x24", "-nolisten",
                       "tcp", "-noreset"},
                      &actions);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (pid < 0 || number.empty()) {
        stop(pid);
        return -1;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
    return pid;
}

// CPU seconds a process has used so far; -1 when it cannot be read.
double cpu_seconds(pid_t pid) {
    clockid_t clock;
    timespec ts;
    if (clock_getcpuclockid(pid, &clock) != 0 || clock_gettime(clock, &ts) != 0) return -1;
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double self_cpu_seconds() {
    rusage u;
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

std::unique_ptr<w16::X11Backend> open_backend(bool coalesce) {
    std::string error;
    w16::X11Backend::Tuning tuning;
    tuning.coalesce = coalesce;
    auto backend = w16::X11Backend::open({640, 480, 1}, error, tuning);
    if (!backend) std::fprintf(stderr, "x11_bench: %s\n", error.c_str());
    return backend;
}

// Lets the backend take in its window's first exposure.
void settle(w16::X11Backend& backend) {
    for (int i = 0; i < 10; ++i) {
        backend.sync();
        backend.wait(10);
        w16::InputEvent e;
        while (backend.poll(e)) {}
    }
}

void idle_against_xterm(double seconds) {
    pid_t xterm = spawn({"xterm", "-geometry", "80x24+0+0"});
    if (xterm < 0) {
        std::printf("idle: skipped, xterm is not installed\n");
        return;
    }
    auto backend = open_backend(true);
    if (!backend) {
        stop(xterm);
        return;
    }
    w16::Surface screen(640, 480);
    backend->present(screen, w16::Region(screen.bounds()));
    settle(*backend);
    std::this_thread::sleep_for(1s);  // xterm starts up meanwhile

    const double ours0 = self_cpu_seconds(), theirs0 = cpu_seconds(xterm);
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    for (auto now = Clock::now(); now < end; now = Clock::now())
        backend->wait(int(std::chrono::ceil<std::chrono::milliseconds>(end - now).count()));
    const double ours = self_cpu_seconds() - ours0, theirs = cpu_seconds(xterm) - theirs0;
    stop(xterm);

    const double wall = seconds;
    std::printf("idle %.0f s, CPU / wall time: x11 backend waiting %.2e, idle xterm %.2e\n",
                seconds, ours / wall, theirs0 < 0 ? -1.0 : theirs / wall);
    std::printf("  CPU of the backend / CPU of xterm = ");
    if (theirs0 < 0)
        std::printf("n/a (xterm's CPU clock cannot be read)\n");
    else if (theirs <= 0)
        std::printf("n/a (xterm used no CPU at all)\n");
    else
        std::printf("%.3f\n", ours / theirs);
}

struct Cost {
    bool ran = false;
    double wall = 0;
    double cpu = 0;  // this process and the server
    uint64_t requests = 0;
};

// Frames of a console redrawing all its 8x16 cells one present at a time.
Cost cell_stream(pid_t server, bool coalesce, int frames) {
    auto backend = open_backend(coalesce);
    if (!backend) return {};
    w16::Surface screen(640, 480);
    settle(*backend);
    const uint64_t requests0 = backend->image_requests();
    const double cpu0 = self_cpu_seconds() + cpu_seconds(server);
    const auto start = Clock::now();
    for (int f = 0; f < frames; ++f)
        for (int y = 0; y < 480; y += 16)
            for (int x = 0; x < 640; x += 8) {
                w16::Pixel ink = w16::make_pixel(x + f * 40, y + f * 20, (x ^ y) + f);
                for (int row = y; row < y + 16; ++row)
                    std::fill_n(screen.pixels() + size_t(row) * 640 + size_t(x), 8, ink);
                backend->present(screen, w16::Region(w16::Rect{x, y, x + 8, y + 16}));
            }
    backend->wait(0);  // idle: everything shown
    backend->sync();
    Cost c;
    c.ran = true;
    c.wall = std::chrono::duration<double>(Clock::now() - start).count();
    c.cpu = self_cpu_seconds() + cpu_seconds(server) - cpu0;
    c.requests = backend->image_requests() - requests0;
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    double idle_seconds = 10;
    int frames = 20;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--idle-seconds") && i + 1 < argc) idle_seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) frames = std::atoi(argv[++i]);
        else {
            std::fprintf(stderr, "usage: x11_bench [--idle-seconds S] [--frames N]\n");
            return 2;
        }
    }
    pid_t server = start_xvfb();
    if (server < 0) {
        std::printf("x11_bench: skipped, Xvfb is not installed or did not start\n");
        return 0;
    }
    std::printf("x11 backend on a private Xvfb (%s)\n", std::getenv("DISPLAY"));

    const int cells = frames * (640 / 8) * (480 / 16);
    Cost one_by_one = cell_stream(server, false, frames);
    Cost coalesced = cell_stream(server, true, frames);
    if (!one_by_one.ran || !coalesced.ran) {
        stop(server);
        return 1;
    }
    std::printf("%d presents of one 8x16 cell: image requests sent one by one / coalesced = "
                "%llu / %llu\n",
                cells, static_cast<unsigned long long>(one_by_one.requests),
                static_cast<unsigned long long>(coalesced.requests));
    std::printf("  wall time, one by one / coalesced = %.2f\n", one_by_one.wall / coalesced.wall);
    std::printf("  CPU (client + server), one by one / coalesced = %.2f\n",
                one_by_one.cpu / coalesced.cpu);

    if (idle_seconds > 0) idle_against_xterm(idle_seconds);
    stop(server);
    return 0;
}
