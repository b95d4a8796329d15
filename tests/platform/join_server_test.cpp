// The serving side of --join: it makes the socket's folders private when they are
// missing, refuses folders that are not this user's alone, takes over a socket that a
// session left behind but not a live one, and removes its socket when it stops.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>

#include "system/join.h"
#include "system/session.h"

namespace w16 {
namespace {

bool exists(const std::string& path) {
    struct stat st{};
    return lstat(path.c_str(), &st) == 0;
}

mode_t mode_of(const std::string& path) {
    struct stat st{};
    lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// A socket listening at path, as another session's.
UniqueFd listening_socket(const std::string& path) {
    UniqueFd fd(socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    if (bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) return UniqueFd();
    if (::listen(fd.get(), 1) != 0) return UniqueFd();
    return fd;
}

struct ListenCase {
    const char* name;
    std::function<void(const std::string& run)> prepare;
    bool listens;
    const char* error;  // part of the error when it does not
};

TEST(JoinServer, ListensOnlyInFoldersOfThisUserAlone) {
    auto folders = [](mode_t run_mode, mode_t folder_mode) {
        return [=](const std::string& run) {
            mkdir(run.c_str(), 0700);
            chmod(run.c_str(), run_mode);
            mkdir((run + "/w16").c_str(), 0700);
            chmod((run + "/w16").c_str(), folder_mode);
        };
    };
    const ListenCase cases[] = {
        {"nothing there yet", [](const std::string&) {}, true, ""},
        {"private folders", folders(0700, 0700), true, ""},
        {"the folder open to others", folders(0700, 0777), false, "open to other users (mode 0777)"},
        {"the runtime directory open to others", folders(0750, 0700), false,
         "open to other users (mode 0750)"},
        {"the folder a symbolic link",
         [](const std::string& run) {
             mkdir(run.c_str(), 0700);
             mkdir((run + "/elsewhere").c_str(), 0700);
             symlink("elsewhere", (run + "/w16").c_str());
         },
         false, "is a symbolic link"},
        {"the folder a file",
         [](const std::string& run) {
             mkdir(run.c_str(), 0700);
             close(creat((run + "/w16").c_str(), 0600));
         },
         false, "is not a folder"},
    };
    std::string base = ::testing::TempDir() + "w16-join-server-" + std::to_string(getpid());
    for (const ListenCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(base);
        ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
        std::string run = base + "/run";
        c.prepare(run);
        std::string path = run + "/w16/session.sock";
        JoinServer server;
        std::string error;
        EXPECT_EQ(server.listen(path, error), c.listens) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        EXPECT_EQ(exists(path), c.listens);
        if (c.listens) {
            EXPECT_EQ(mode_of(run), 0700u);
            EXPECT_EQ(mode_of(run + "/w16"), 0700u);
            server.close();
            EXPECT_FALSE(exists(path)) << "the socket was left behind";
        }
    }
    std::filesystem::remove_all(base);
}

TEST(JoinServer, TakesOverALeftSocketButNotALiveOne) {
    std::string run = ::testing::TempDir() + "w16-join-takeover-" + std::to_string(getpid());
    std::filesystem::remove_all(run);
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((run + "/w16").c_str(), 0700), 0);
    std::string path = run + "/w16/session.sock";
    std::string error;
    {
        UniqueFd live = listening_socket(path);
        ASSERT_TRUE(live);
        JoinServer second;
        EXPECT_FALSE(second.listen(path, error));
        EXPECT_EQ(error, "another session is running");
        EXPECT_TRUE(exists(path)) << "the live session's socket was removed";
    }
    // The live one has gone without removing its socket, as a killed session does.
    ASSERT_TRUE(exists(path));
    JoinServer server;
    EXPECT_TRUE(server.listen(path, error)) << error;
    std::filesystem::remove_all(run);
}

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1;
}

// A session waits on the server's descriptor instead of waking to look: it is readable
// while a connection or a request waits, and not once they are served, even for a client
// that is only connected or that hung up while its program runs.
TEST(JoinServer, ItsDescriptorIsReadableWhileSomethingWaits) {
    std::string run = ::testing::TempDir() + "w16-join-ready-" + std::to_string(getpid());
    std::filesystem::remove_all(run);
    ASSERT_EQ(mkdir(run.c_str(), 0700), 0);
    std::string path = run + "/w16/session.sock";
    std::string error;
    JoinServer server;
    ASSERT_TRUE(server.listen(path, error)) << error;
    ASSERT_GE(server.ready_fd(), 0);
    SessionOptions options;
    options.module_dirs = {W16_MODULE_DIR};
    Session session(std::move(options));
    EXPECT_FALSE(readable(server.ready_fd()));

    UniqueFd client(socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(connect(client.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    EXPECT_TRUE(readable(server.ready_fd())) << "a connection waits";
    server.poll(session);
    EXPECT_FALSE(readable(server.ready_fd())) << "accepted, nothing sent yet";

    ASSERT_EQ(write(client.get(), "START\n", 6), 6);
    EXPECT_TRUE(readable(server.ready_fd())) << "part of a request";
    server.poll(session);
    EXPECT_FALSE(readable(server.ready_fd()));
    const std::string rest = "NO-SUCH-PROGRAM\n\n";
    ASSERT_EQ(write(client.get(), rest.data(), rest.size()), ssize_t(rest.size()));
    server.poll(session);  // refused and dropped
    EXPECT_FALSE(readable(server.ready_fd()));
    char reply[256];
    EXPECT_GT(read(client.get(), reply, sizeof reply), 0);

    // One whose program runs is not read until the program ends, and its hang-up waits.
    UniqueFd starter(socket(AF_UNIX, SOCK_STREAM, 0));
    ASSERT_EQ(connect(starter.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string start = "START\ntamble2\n\n";
    ASSERT_EQ(write(starter.get(), start.data(), start.size()), ssize_t(start.size()));
    server.poll(session);
    server.poll(session);
    ASSERT_GT(read(starter.get(), reply, sizeof reply), 0);
    EXPECT_EQ(std::string(reply, 3), "OK\n");
    starter.reset();
    EXPECT_FALSE(readable(server.ready_fd()));

    server.close();
    EXPECT_EQ(server.ready_fd(), -1);
    std::filesystem::remove_all(run);
}

}  // namespace
}  // namespace w16
