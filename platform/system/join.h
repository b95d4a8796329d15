// Joining a running session: `w16 --join PROGRAM` starts the program in the session
// that already runs for this user and display, as a second start of a program joins the
// running system. The session listens on a Unix socket in a folder of the user's runtime
// directory. Both sides trust only what is this user's alone: the runtime directory and
// the socket's folder must be real folders (no symbolic links) of this user that nobody
// else may enter, and the other end of a connection must run as this user. The joining
// side checks all of it before it sends the command line, which may name private files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace w16 {

class Session;

// A file descriptor that is closed with its owner.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// The socket of the sessions of this user on this display.
std::string join_socket_path();

class JoinServer {
public:
    JoinServer() = default;
    ~JoinServer() { close(); }
    JoinServer(const JoinServer&) = delete;
    JoinServer& operator=(const JoinServer&) = delete;

    // Claims the socket, making its folders when they are missing; false with error when
    // it cannot (another session holds it, or a folder is not this user's alone).
    bool listen(const std::string& path, std::string& error);
    // Accepts and serves requests without blocking: starts the programs asked for and
    // reports the exit codes of those that ended.
    void poll(Session& session);
    bool listening() const { return bool(socket_); }
    // A descriptor that is readable while poll() has something to do: a connection to
    // accept or a request to read. A session waits on it, not wakes up to look. -1 when
    // not listening.
    int ready_fd() const { return ready_.get(); }
    // Stops listening and removes the socket; connections already made are closed.
    void close();

private:
    struct Client {
        UniqueFd fd;
        std::string input;
        uint16_t task = 0;
    };
    UniqueFd socket_;
    UniqueFd ready_;  // an epoll set of the socket and the clients not yet given a task
    bool listen_paused_ = false;  // the socket is out of the set after a failed accept
    std::string path_;
    std::vector<Client> clients_;
};

struct JoinResult {
    enum class Outcome {
        no_session,  // nothing listens: the caller may start the session itself
        refused,     // what is at the path is not this user's alone; nothing was sent
        failed,      // the session did not run the program
        ended,       // the program ran in the session and ended with exit_code
    };
    Outcome outcome = Outcome::no_session;
    int exit_code = 0;
    std::string error;  // why, for every outcome but ended
};

// Asks the session listening at path to start a program and waits until it ends.
JoinResult join_session(const std::string& path, const std::string& program,
                        const std::string& command_line);

}  // namespace w16
