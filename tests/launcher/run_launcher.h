// Runs the w16 launcher as a user would and collects what it prints.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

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

// A private runtime directory, so that no other session on the machine is joined, and
// no display, so that sessions are headless.
struct PrivateRuntimeDir {
    PrivateRuntimeDir() : dir(::testing::TempDir() + "w16-join-" + std::to_string(getpid())) {
        mkdir(dir.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        unsetenv("DISPLAY");
    }
    ~PrivateRuntimeDir() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    PrivateRuntimeDir(const PrivateRuntimeDir&) = delete;
    PrivateRuntimeDir& operator=(const PrivateRuntimeDir&) = delete;
    // Where a headless session offers itself to --join.
    static std::string socket() {
        return std::string(std::getenv("XDG_RUNTIME_DIR")) + "/w16/sessionheadless.sock";
    }
    const std::string dir;
};

// Waits up to timeout_ms for something to appear at path.
inline bool wait_for_path(const std::string& path, int timeout_ms = 5000) {
    struct stat st{};
    for (int waited = 0; stat(path.c_str(), &st) != 0; waited += 20) {
        if (waited >= timeout_ms) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}
