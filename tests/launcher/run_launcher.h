// Runs the w16 launcher as a user would and collects what it prints.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <string>

struct LauncherResult {
    int status = -1;
    std::string out;  // standard output and standard error, in order
};

// shell_prefix runs first in the shell that starts the launcher (limits, traps).
inline LauncherResult run_w16(const std::string& args, const std::string& shell_prefix = "") {
    LauncherResult r;
    std::string cmd = shell_prefix + std::string(W16_LAUNCHER) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int st = pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

inline std::string write_temp(const std::string& name, const std::string& text) {
    std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << text;
    return path;
}
