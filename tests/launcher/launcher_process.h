// The launcher as a child process, so that a test can act on it while it runs (signal
// it, end its X server) and wait for it with a time limit. Its standard output and
// error go to one file; its standard input is empty.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class LauncherProcess {
public:
    explicit LauncherProcess(const std::vector<std::string>& args) {
        static int serial = 0;
        output_path_ = ::testing::TempDir() + "w16_launcher_" + std::to_string(getpid()) + "_" +
                       std::to_string(serial++) + ".out";
        std::vector<std::string> argv{W16_LAUNCHER};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (std::string& a : argv) raw.push_back(a.data());
        raw.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, output_path_.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid_, raw[0], &actions, nullptr, raw.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~LauncherProcess() {
        if (pid_ > 0 && !ended()) kill_now();
        unlink(output_path_.c_str());
    }
    LauncherProcess(const LauncherProcess&) = delete;
    LauncherProcess& operator=(const LauncherProcess&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // True once the launcher has ended (reaped).
    bool ended() {
        if (pid_ <= 0) return true;
        int st = 0;
        pid_t r = waitpid(pid_, &st, WNOHANG);
        if (r == 0) return false;
        status_ = r == pid_ && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        signal_ = r == pid_ && WIFSIGNALED(st) ? WTERMSIG(st) : 0;
        pid_ = -1;
        return true;
    }
    // Waits up to timeout_ms for the end; false when it still runs.
    bool wait(int timeout_ms) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
        while (!ended()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    // Ends a launcher that would not end by itself.
    void kill_now() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        status_ = -1;
        signal_ = SIGKILL;
    }
    // The exit status; -1 while it runs or when a signal ended it.
    int status() const { return status_; }
    // The signal that ended it; 0 while it runs or when it exited.
    int end_signal() const { return signal_; }
    std::string output() const {
        std::ifstream in(output_path_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    pid_t pid_ = -1;
    int status_ = -1;
    int signal_ = 0;
    std::string output_path_;
};
