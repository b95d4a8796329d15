// --join among hostile neighbours: another local user who makes the socket's folder
// first, or listens at its path, is refused before the command line (which may name
// private files) is sent, and the refused start does not become a session of its own.
// The neighbour is played by a child that drops to the unprivileged uid 65534, so the
// test needs root.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "run_launcher.h"

namespace {

constexpr uid_t kNeighbour = 65534;

// What the listener at the socket's path saw of the joining launcher.
struct Heard {
    bool ready = false;      // it listened
    bool connected = false;  // the launcher connected
    std::string received;    // and sent this
};

void drop_to(uid_t uid) {
    if (uid == geteuid()) return;
    if (setresgid(uid, uid, uid) != 0 || setresuid(uid, uid, uid) != 0) _exit(3);
}

// Listens at path in a child: bound as root, then the socket file given to socket_owner
// and the listening done as listener (whose uid the launcher sees as its peer). With
// make_folders the listener first makes the runtime directory and the socket's folder
// itself, as a neighbour who came first would. Call heard() to end it.
class Listener {
public:
    Listener(const std::string& path, uid_t socket_owner, uid_t listener, bool make_folders) {
        int ready[2], result[2], stop[2];
        if (pipe(ready) != 0 || pipe(result) != 0 || pipe(stop) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ready[0]);
            close(result[0]);
            close(stop[1]);
            serve(path, socket_owner, listener, make_folders, ready[1], result[1], stop[0]);
        }
        close(ready[1]);
        close(result[1]);
        close(stop[0]);
        ready_ = ready[0];
        result_ = result[0];
        stop_ = stop[1];
        char c = 0;
        heard_.ready = read(ready_, &c, 1) == 1 && c == 'R';
    }
    ~Listener() { heard(); }
    bool ready() const { return heard_.ready; }

    Heard heard() {
        if (pid_ <= 0) return heard_;
        close(stop_);
        std::string out;
        char buf[512];
        ssize_t n;
        while ((n = read(result_, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
        waitpid(pid_, nullptr, 0);
        close(ready_);
        close(result_);
        pid_ = -1;
        heard_.connected = !out.empty() && out[0] == 'C';
        if (heard_.connected) heard_.received = out.substr(1);
        return heard_;
    }

private:
    [[noreturn]] static void serve(const std::string& path, uid_t socket_owner, uid_t listener,
                                   bool make_folders, int ready, int result, int stop) {
        if (make_folders) {
            drop_to(listener);
            std::string folder = path.substr(0, path.rfind('/'));
            if (mkdir(folder.substr(0, folder.rfind('/')).c_str(), 0700) != 0 ||
                mkdir(folder.c_str(), 0700) != 0)
                _exit(4);
        }
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) _exit(5);
        if (!make_folders) {
            if (chown(path.c_str(), socket_owner, socket_owner) != 0) _exit(6);
            drop_to(listener);
        }
        if (listen(fd, 4) != 0) _exit(7);
        if (write(ready, "R", 1) != 1) _exit(8);
        // Takes one connection and everything sent on it, until the test is done.
        pollfd fds[2] = {{fd, POLLIN, 0}, {stop, POLLIN, 0}};
        if (poll(fds, 2, 10000) > 0 && (fds[0].revents & POLLIN)) {
            int c = accept(fd, nullptr, nullptr);
            std::string got = "C";
            char buf[512];
            pollfd in[2] = {{c, POLLIN, 0}, {stop, POLLIN, 0}};
            while (poll(in, 2, 10000) > 0 && (in[0].revents & (POLLIN | POLLHUP))) {
                ssize_t n = read(c, buf, sizeof buf);
                if (n <= 0) break;
                got.append(buf, size_t(n));
            }
            if (write(result, got.data(), got.size()) < 0) _exit(9);
        }
        _exit(0);
    }

    pid_t pid_ = -1;
    int ready_ = -1, result_ = -1, stop_ = -1;
    Heard heard_;
};

struct TrustCase {
    const char* name;
    // Prepares the runtime directory run (absent when it returns) and gives the socket's
    // path inside it; makes the listener.
    std::function<void(const std::string& run)> prepare;
    uid_t socket_owner;
    uid_t listener;
    bool neighbour_makes_folders;
    bool connects;     // the launcher gets as far as connecting before it refuses
    const char* says;  // in the refusal
};

void make(const std::string& dir, mode_t mode, uid_t owner = 0) {
    ASSERT_EQ(mkdir(dir.c_str(), 0700), 0) << dir << ": " << std::strerror(errno);
    ASSERT_EQ(chmod(dir.c_str(), mode), 0);
    ASSERT_EQ(chown(dir.c_str(), owner, owner), 0);
}

TEST(JoinTrust, RefusesWhatIsNotThisUsersAlone) {
    if (geteuid() != 0) GTEST_SKIP() << "playing another user needs root";
    const TrustCase cases[] = {
        {"a neighbour made the runtime directory, the folder and the socket",
         [](const std::string&) {}, kNeighbour, kNeighbour, true, false, "belongs to uid 65534"},
        {"a neighbour's folder in our runtime directory",
         [](const std::string& run) {
             make(run, 0700);
             make(run + "/w16", 0700, kNeighbour);
         },
         kNeighbour, kNeighbour, false, false, "belongs to uid 65534"},
        {"our folder, open to others",
         [](const std::string& run) {
             make(run, 0700);
             make(run + "/w16", 0777);
         },
         0, 0, false, false, "open to other users (mode 0777)"},
        {"our runtime directory, open to others",
         [](const std::string& run) {
             make(run, 0755);
             make(run + "/w16", 0700);
         },
         0, 0, false, false, "open to other users (mode 0755)"},
        {"the folder a symbolic link to one of ours",
         [](const std::string& run) {
             make(run, 0700);
             make(run + "/elsewhere", 0700);
             ASSERT_EQ(symlink("elsewhere", (run + "/w16").c_str()), 0);
         },
         0, 0, false, false, "is a symbolic link"},
        {"a socket of another uid in our folder",
         [](const std::string& run) {
             make(run, 0700);
             make(run + "/w16", 0700);
         },
         kNeighbour, kNeighbour, false, true, "it runs as uid 65534"},
    };
    // Where the neighbour may make folders, as in /tmp: the shared folder itself, since
    // this process's own temporary folder is closed to other users.
    std::string base = "/tmp/w16-trust-XXXXXX";
    ASSERT_NE(mkdtemp(base.data()), nullptr);
    for (const TrustCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(base);
        ASSERT_NO_FATAL_FAILURE(make(base, 01777));
        std::string run = base + "/run";
        ASSERT_NO_FATAL_FAILURE(c.prepare(run));
        setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
        unsetenv("DISPLAY");
        std::string path = run + "/w16/sessionheadless.sock";
        Listener listener(path, c.socket_owner, c.listener, c.neighbour_makes_folders);
        ASSERT_TRUE(listener.ready()) << "the neighbour could not listen";

        LauncherResult r = run_w16("--join --time 300 --text tamble2 private-notes.txt");
        Heard heard = listener.heard();
        EXPECT_EQ(r.status, 2) << r.out;
        EXPECT_NE(r.out.find("w16: will not join the session at " + path), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("=="), std::string::npos) << "a session of its own ran:\n" << r.out;
        EXPECT_EQ(heard.connected, c.connects);
        EXPECT_EQ(heard.received, "") << "sent to the neighbour";
        // What stands at the path is left to its owner.
        struct stat st{};
        EXPECT_EQ(lstat(path.c_str(), &st), 0);
        EXPECT_TRUE(S_ISSOCK(st.st_mode));
    }
    std::filesystem::remove_all(base);
}

}  // namespace
