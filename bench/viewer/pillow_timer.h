// Times Pillow inside its own Python process: the best of repeats runs of
// Image.open(path).load() followed by `then` (a Python statement on `im`, or empty).
#pragma once

#include <cstdio>
#include <string>

inline double pillow_seconds(const std::string& path, int repeats, const std::string& then = "") {
    // The path goes to the shell in single quotes; a quote inside it is closed and escaped.
    std::string quoted = "'";
    for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    const std::string command =
        "/usr/bin/python3 -c \"import sys, time\n"
        "from PIL import Image\n"
        "best = []\n"
        "for _ in range(" + std::to_string(repeats) + "):\n"
        "    t = time.perf_counter(); im = Image.open(sys.argv[1]); im.load(); " +
        (then.empty() ? "" : then + "; ") +
        "best.append(time.perf_counter() - t)\n"
        "print(min(best))\" " + quoted;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    double s = -1;
    if (std::fscanf(p, "%lf", &s) != 1) s = -1;
    return pclose(p) == 0 ? s : -1;
}
