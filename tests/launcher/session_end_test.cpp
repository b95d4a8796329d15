// How a session ends at its edges, headless: by SIGINT, SIGTERM or SIGHUP, and when
// --join has no display to show the session it would start.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "launcher_process.h"
#include "run_launcher.h"

namespace {

// Joins the session at path as `w16 --join` does, without waiting for the end.
class Joiner {
public:
    explicit Joiner(const std::string& path) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return;
        std::string request = "START\ntamble2\n\n";
        connected_ = send(fd_, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
    }
    ~Joiner() { close(fd_); }
    bool connected() const { return connected_; }
    // The next line the session sends, without its newline; empty after timeout_ms.
    std::string line(int timeout_ms = 10000) {
        std::string out;
        char c;
        pollfd p{fd_, POLLIN, 0};
        while (poll(&p, 1, timeout_ms) > 0 && read(fd_, &c, 1) == 1 && c != '\n') out += c;
        return out;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
};

// A snapshot that stood at the path before the session.
std::string existing_file(const std::string& name) { return write_temp(name, "what stood here\n"); }

std::string contents(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

TEST(SessionEnd, ASignalEndsTheSessionAsItsEndDoes) {
    const struct {
        int signal;
        const char* name;
    } cases[] = {{SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
    for (const auto& c : cases) {
        const int signal = c.signal;
        SCOPED_TRACE(c.name);
        PrivateRuntimeDir dir;
        std::string shot = existing_file("signal_shot.png");
        LauncherProcess session({"--join", "--time", "60000", "--snapshot", shot, "--text", "tamble3"});
        ASSERT_TRUE(session.started());
        ASSERT_TRUE(wait_for_path(PrivateRuntimeDir::socket())) << session.output();
        // A program joined in: once it runs, the session is taking its turns.
        Joiner joiner(PrivateRuntimeDir::socket());
        ASSERT_TRUE(joiner.connected());
        ASSERT_EQ(joiner.line(), "OK");

        ASSERT_EQ(kill(session.pid(), signal), 0);
        ASSERT_TRUE(session.wait(20000)) << "the session did not end\n" << session.output();
        std::string out = session.output();
        EXPECT_EQ(session.end_signal(), signal) << "status " << session.status() << "\n" << out;
        EXPECT_NE(out.find(std::string("w16: ended by ") + c.name + "\n"), std::string::npos) << out;
        // The joined program was closed as at any end of a session, and its starter told.
        EXPECT_EQ(joiner.line(), "EXIT 0");
        EXPECT_EQ(out.find("=="), std::string::npos) << "a capture was printed:\n" << out;
        EXPECT_EQ(contents(shot), "what stood here\n");
        struct stat st{};
        EXPECT_NE(stat(PrivateRuntimeDir::socket().c_str(), &st), 0) << "the socket was left behind";
    }
}

// Whether the process has sig in one of the signal sets of its status under /proc
// ("SigBlk:" blocked in its main thread, "ShdPnd:" sent to it and not yet taken).
bool in_signal_set(pid_t pid, const std::string& set, int sig) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(set, 0) == 0) return (std::stoull(line.substr(set.size()), nullptr, 16) >> (sig - 1)) & 1;
    return false;
}

// Waits up to timeout_ms until in_signal_set gives want.
bool wait_signal_set(pid_t pid, const std::string& set, int sig, bool want, int timeout_ms = 20000) {
    for (int waited = 0; in_signal_set(pid, set, sig) != want; waited += 10) {
        if (waited >= timeout_ms) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

TEST(SessionEnd, ASignalStopsTimeThatIsNotReal) {
    // Headless time jumps from timer to timer: over weeks of it, about a minute.
    LauncherProcess session({"--backend", "headless", "--time", "2000000000", "tamble3"});
    ASSERT_TRUE(session.started());
    // Once the launcher holds it blocked, a thread of its own takes it.
    ASSERT_TRUE(wait_signal_set(session.pid(), "SigBlk:", SIGTERM, true)) << session.output();
    ASSERT_EQ(kill(session.pid(), SIGTERM), 0);
    ASSERT_TRUE(session.wait(10000)) << "the session did not end\n" << session.output();
    EXPECT_EQ(session.end_signal(), SIGTERM) << "status " << session.status();
    EXPECT_NE(session.output().find("w16: ended by SIGTERM"), std::string::npos) << session.output();
}

TEST(SessionEnd, ASecondSignalEndsASessionThatWillNotEndAtOnce) {
    // The program swallows its close: the session would wait some seconds for it.
    PrivateRuntimeDir dir;
    LauncherProcess session({"--join", "--time", "60000", MODALPROG_MODULE, "stubborn"});
    ASSERT_TRUE(session.started());
    ASSERT_TRUE(wait_for_path(PrivateRuntimeDir::socket())) << session.output();
    ASSERT_TRUE(wait_signal_set(session.pid(), "SigBlk:", SIGTERM, true)) << session.output();
    ASSERT_EQ(kill(session.pid(), SIGTERM), 0);
    // Taken, not merged with the second one still to come.
    ASSERT_TRUE(wait_signal_set(session.pid(), "ShdPnd:", SIGTERM, false)) << session.output();
    ASSERT_EQ(kill(session.pid(), SIGTERM), 0);
    ASSERT_TRUE(session.wait(3000)) << "the second signal did not end it\n" << session.output();
    EXPECT_EQ(session.end_signal(), SIGTERM);
    EXPECT_NE(session.output().find("w16: SIGTERM while ending: ending at once\n"), std::string::npos)
        << session.output();
}

TEST(SessionEnd, JoinWithoutADisplayNeedsAnEnd) {
    // No display at all, and one that is named but cannot be had.
    for (const char* display : {"", ":31999"}) {
        SCOPED_TRACE(display);
        PrivateRuntimeDir dir;
        if (*display) setenv("DISPLAY", display, 1);
        LauncherResult r = run_w16("--join tamble2");
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find("w16: --join without a display needs --time or --script"), std::string::npos)
            << r.out;
        std::string folder = std::string(std::getenv("XDG_RUNTIME_DIR")) + "/w16";
        EXPECT_TRUE(!std::filesystem::exists(folder) || std::filesystem::is_empty(folder))
            << "a socket was offered";
    }
}

}  // namespace
