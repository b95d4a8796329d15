/*
 * Lets a second start of the program hand its work to a session that is already running.
 * JoinServer and join_session are the two ends of a line protocol over a Unix socket: the client
 * sends a START request, the server answers OK or ERR, and an EXIT line with the exit code follows
 * when the program has ended. listen() must succeed before poll() does anything, and poll() must
 * be called repeatedly, since it takes each connection only as far as it can go without blocking.
 * What a connection has reached is kept in its Client.
 */
#include "screen/join.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kernel/session.h"

namespace w16 {

namespace {

// An empty XDG_RUNTIME_DIR counts as unset. The fallback carries the user id, so users do not
// share a directory: /tmp/w16-1000 for user 1000.
std::string runtime_dir() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && *xdg) return xdg;
    return "/tmp/w16-" + std::to_string(getuid());
}

bool fill_address(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // The path must fit with its terminating zero, hence >= and not >; a longer one is refused, as
    // cutting it would name another socket.
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Asks the kernel who is at the other end, so the answer does not rest on anything the client
// sends. A failed query counts as another user.
bool same_user(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.uid == getuid();
}

bool send_all(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        // send() may take only part of the data, so the loop goes on from where it stopped.
        // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE would end the
        // process.
        ssize_t n = ::send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

std::string join_socket_path() {
    std::string display = "headless";
    if (const char* d = std::getenv("DISPLAY"); d && *d) display = d;
    // The display becomes part of one file name, so separators are replaced: ":0" gives
    // session_0.sock.
    for (char& c : display)
        if (c == '/' || c == ':') c = '_';
    return runtime_dir() + "/w16/session" + display + ".sock";
}

JoinServer::~JoinServer() {
    for (Client& c : clients_) ::close(c.fd);
    // fd_ is set only once listen() has succeeded, so a server that failed to claim the path does
    // not remove another session's socket.
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
}

bool JoinServer::listen(const std::string& path, std::string& error) {
    std::string dir = path.substr(0, path.rfind('/'));
    // Both levels may be new, as /tmp/w16-1000 and its w16 folder are. A failure to make the
    // parent is not checked here, since making dir then fails and reports it.
    std::string parent = dir.substr(0, dir.rfind('/'));
    ::mkdir(parent.c_str(), 0700);
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make " + dir + ": " + std::strerror(errno);
        return false;
    }
    struct stat st{};
    // lstat does not follow a link, so a symbolic link in place of the directory is refused. Any
    // permission for group or others is refused too: mode 0755 leaves 055 under the mask.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
        (st.st_mode & 077)) {
        error = dir + " is not a private directory of this user";
        return false;
    }
    sockaddr_un addr;
    if (!fill_address(path, addr)) {
        error = "socket path too long: " + path;
        return false;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // A socket left by a session that is gone is taken over; a live one is not.
        int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        bool alive = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        if (probe >= 0) ::close(probe);
        if (alive || ::unlink(path.c_str()) != 0 ||
            ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            error = alive ? "another session is running" : std::strerror(errno);
            ::close(fd);
            return false;
        }
    }
    if (::listen(fd, 8) != 0) {
        error = std::strerror(errno);
        ::close(fd);
        return false;
    }
    // Stored last, so that a failure above leaves the object not listening.
    fd_ = fd;
    path_ = path;
    return true;
}

void JoinServer::poll(Session& session) {
    if (fd_ < 0) return;
    // Takes in the connections waiting now; the listening socket does not block, so accept4 fails
    // once none is left.
    for (;;) {
        int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c < 0) break;
        if (!same_user(c)) {
            ::close(c);
            continue;
        }
        clients_.push_back({c, {}, 0});
    }
    // The iterator advances only when the client stays, because erase() already returns the next
    // one.
    for (auto it = clients_.begin(); it != clients_.end();) {
        Client& c = *it;
        bool drop = false;
        if (!c.task) {
            char buf[1024];
            // One read per call: a request may arrive in pieces over several polls and collects in
            // input. EAGAIN only means that nothing has come yet, while 0 means the client has
            // closed.
            ssize_t n = ::recv(c.fd, buf, sizeof buf, 0);
            if (n > 0) c.input.append(buf, size_t(n));
            else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) drop = true;
            // Bounds what a client can make the session store without completing a request.
            if (c.input.size() > 8192) drop = true;
            // A request is "START\n<program>\n<command line>\n".
            size_t a = c.input.find('\n');
            size_t b = a == std::string::npos ? a : c.input.find('\n', a + 1);
            // A missing newline carries npos through the later searches, so e is found only when
            // three lines are complete. For "START\nA.EXE\nx y\n" a is 5, b is 11 and e is 15,
            // which cuts out A.EXE and "x y".
            size_t e = b == std::string::npos ? b : c.input.find('\n', b + 1);
            if (!drop && e != std::string::npos) {
                std::string verb = c.input.substr(0, a);
                std::string program = c.input.substr(a + 1, b - a - 1);
                std::string args = c.input.substr(b + 1, e - b - 1);
                std::string error;
                HTASK t = verb == "START" ? session.start_module(program, args, error) : 0;
                if (verb != "START") error = "unknown request";
                if (!t) {
                    send_all(c.fd, "ERR " + error + "\n");
                    drop = true;
                } else {
                    // From here on the connection is no longer read; it waits for the task to end,
                    // and a client that leaves does not stop the program.
                    c.task = t;
                    send_all(c.fd, "OK\n");
                }
            }
        } else if (session.task_ended(c.task)) {
            send_all(c.fd, "EXIT " + std::to_string(session.exit_code_of(c.task)) + "\n");
            drop = true;
        }
        if (drop) {
            ::close(c.fd);
            it = clients_.erase(it);
        } else {
            ++it;
        }
    }
}

int join_session(const std::string& path, const std::string& program, const std::string& command_line,
                 std::string& error, bool& connected) {
    // connected separates the two kinds of failure: while it is false no session was reached and
    // the caller can start its own; once true, the error concerns a session that did answer the
    // connection.
    connected = false;
    sockaddr_un addr;
    if (!fill_address(path, addr)) {
        error = "socket path too long";
        return -1;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (fd >= 0) ::close(fd);
        error = "no session is running";
        return -1;
    }
    connected = true;
    // A newline inside a field would shift the fields after it, so such a request is not sent.
    if (program.find('\n') != std::string::npos || command_line.find('\n') != std::string::npos ||
        !send_all(fd, "START\n" + program + "\n" + command_line + "\n")) {
        error = "cannot send the request";
        ::close(fd);
        return -1;
    }
    std::string reply;
    char buf[512];
    int code = -1;
    for (;;) {
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        reply.append(buf, size_t(n));
        size_t nl;
        // One read may hold several lines or part of one, so complete lines are cut off and the
        // rest is kept. OK matches neither test and is passed over; the blocking recv then waits
        // until the program ends.
        while ((nl = reply.find('\n')) != std::string::npos) {
            std::string line = reply.substr(0, nl);
            reply.erase(0, nl + 1);
            if (line.rfind("ERR ", 0) == 0) {
                error = line.substr(4);
                ::close(fd);
                return -1;
            }
            if (line.rfind("EXIT ", 0) == 0) {
                code = std::atoi(line.c_str() + 5);
                ::close(fd);
                return code;
            }
        }
    }
    ::close(fd);
    error = "the session ended before the program did";
    return -1;
}

}  // namespace w16
