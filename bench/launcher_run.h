// Running the w16 launcher as a user does, for the benchmarks that time whole sessions:
// the wall time, CPU time and peak resident memory of one run, its output thrown away.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace bench {

struct LauncherRun {
    bool ok = false;  // ran and exited with status 0
    double seconds = 0;
    double cpu_seconds = 0;  // user and system, every thread
    long peak_kb = 0;
};

inline LauncherRun run_launcher(const std::string& launcher, const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(launcher.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    LauncherRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execv(launcher.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status) &&
        WEXITSTATUS(status) == 0) {
        run.ok = true;
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.cpu_seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                          double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
        run.peak_kb = usage.ru_maxrss;
    }
    return run;
}

// The median of the values, 0 for none: steadier than the best on a machine whose load
// comes and goes, and less hurt by an unlucky run than the mean.
inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace bench
