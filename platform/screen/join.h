// Joining a running session: `w16 --join PROGRAM` starts the program in the session
// that already runs for this user and display, as a second start of a program joins the
// running system. The session listens on a Unix socket in the user's runtime directory;
// only connections from the same user are served.
#pragma once

#include <string>
#include <vector>

namespace w16 {

class Session;

// The socket of the sessions of this user on this display.
std::string join_socket_path();

class JoinServer {
public:
    JoinServer() = default;
    ~JoinServer();
    JoinServer(const JoinServer&) = delete;
    JoinServer& operator=(const JoinServer&) = delete;

    // Claims the socket; false with error when it cannot (another session holds it).
    bool listen(const std::string& path, std::string& error);
    // Accepts and serves requests without blocking: starts the programs asked for and
    // reports the exit codes of those that ended.
    void poll(Session& session);
    bool listening() const { return fd_ >= 0; }

private:
    struct Client {
        int fd = -1;
        std::string input;
        uint16_t task = 0;
    };
    int fd_ = -1;
    std::string path_;
    std::vector<Client> clients_;
};

// Asks the session listening at path to start a program; returns its exit code, or -1
// with error set when no session answers (then the caller starts one itself).
int join_session(const std::string& path, const std::string& program, const std::string& command_line,
                 std::string& error, bool& connected);

}  // namespace w16
