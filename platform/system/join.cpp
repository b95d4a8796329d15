/*
 * Lets a second process start a program in a session that is already running, over a Unix-domain
 * socket, and learn its exit code. The session calls listen() once and then poll() repeatedly;
 * poll() accepts connections, reads requests, starts programs and later reports their end.
 * join_session() is the other side and blocks until that report arrives. Both sides first check
 * that the socket's folders belong to this user alone, and each checks the uid of its peer. The
 * epoll set ready_ gathers the listening socket and the clients whose request is still being read.
 */
#include "system/join.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "system/session.h"

namespace w16 {

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

namespace {

// Requests and replies are a few short lines; anything longer is not ours.
constexpr size_t kMaxMessage = 8192;

// An empty XDG_RUNTIME_DIR counts as unset. The fallback name holds the user id, so that users
// sharing /tmp get separate folders.
std::string runtime_dir() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    if (xdg && *xdg) return xdg;
    return "/tmp/w16-" + std::to_string(geteuid());
}

// "/run/a" gives "/run", "/a" gives "/", and a bare "a" gives ".".
std::string parent_of(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// missing is kept apart from unsafe because join_session() reports the first as no session running
// and the second as a refusal.
enum class Folder { private_to_user, missing, unsafe };

// Opens the folder itself, never what a symbolic link there points at, and checks on
// what was opened that it is this user's alone.
Folder check_folder(const std::string& path, std::string& why) {
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st{};
    if (!fd) {
        // errno is saved before lstat() can overwrite it. The open can fail with the same error
        // for a symbolic link and for a plain file, so lstat() is what tells them apart for the
        // message.
        int err = errno;
        if (err == ENOENT) return Folder::missing;
        if ((err == ENOTDIR || err == ELOOP) && ::lstat(path.c_str(), &st) == 0)
            why = path + (S_ISLNK(st.st_mode) ? " is a symbolic link" : " is not a folder");
        else
            why = "cannot open " + path + ": " + std::strerror(err);
        return Folder::unsafe;
    }
    if (::fstat(fd.get(), &st) != 0) {
        why = "cannot look at " + path + ": " + std::strerror(errno);
        return Folder::unsafe;
    }
    if (st.st_uid != geteuid()) {
        why = path + " belongs to uid " + std::to_string(st.st_uid) + ", not to this user";
        return Folder::unsafe;
    }
    // Any permission bit for group or others fails the check: 0750 leaves 050 under the mask,
    // while 0700 leaves 0.
    if (st.st_mode & 077) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
        why = path + " is open to other users (mode " + mode + ")";
        return Folder::unsafe;
    }
    return Folder::private_to_user;
}

// The runtime directory and the socket's folder in it, made first when asked. With both
// this user's alone, nobody else can put or replace anything at the socket's path.
Folder check_folders(const std::string& socket_path, bool make, std::string& why) {
    std::string folder = parent_of(socket_path);
    // The outer folder goes first, since mkdir() makes only one level. EEXIST is accepted because
    // check_folder() then judges whatever is there. For /run/user/1000/w16/session_0.sock the two
    // are /run/user/1000 and /run/user/1000/w16.
    for (const std::string& dir : {parent_of(folder), folder}) {
        if (make && ::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
            why = "cannot make " + dir + ": " + std::strerror(errno);
            return Folder::unsafe;
        }
        if (Folder f = check_folder(dir, why); f != Folder::private_to_user) {
            // check_folder() leaves why empty for a missing folder, so the text for one that
            // vanished after mkdir() is set here.
            if (f == Folder::missing && make) why = dir + " went away while it was made";
            return make ? Folder::unsafe : f;
        }
    }
    return Folder::private_to_user;
}

bool fill_address(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // The size must stay below that of sun_path, not equal it, to leave room for the closing zero
    // byte.
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Adds fd to the epoll set: it makes the set readable when it has something to read.
bool watch(int set, int fd) {
    epoll_event e{};
    e.events = EPOLLIN;
    e.data.fd = fd;
    return ::epoll_ctl(set, EPOLL_CTL_ADD, fd, &e) == 0;
}

// The user the process at the other end of a connection runs as, or -1 when it cannot
// be told.
long peer_uid(int fd) {
    ucred cred{};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 || len != sizeof cred) return -1;
    return long(cred.uid);
}

// send() may take only part of the data, hence the loop. MSG_NOSIGNAL makes a closed peer show up
// as a false return instead of a SIGPIPE that would end the process.
bool send_all(int fd, const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t n = ::send(fd, s.data() + done, s.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace

// A DISPLAY of ":0" gives "session_0.sock". Replacing slashes keeps the name a single path
// component; both sides must see the same DISPLAY and runtime directory to meet.
std::string join_socket_path() {
    std::string display = "headless";
    if (const char* d = std::getenv("DISPLAY"); d && *d) display = d;
    for (char& c : display)
        if (c == '/' || c == ':') c = '_';
    return runtime_dir() + "/w16/session" + display + ".sock";
}

// The path is unlinked only while a socket is held, so a server whose listen() failed does not
// remove another session's socket. Clients still waiting see their connection end and report that
// the session ended first.
void JoinServer::close() {
    clients_.clear();
    ready_.reset();
    if (socket_) {
        socket_.reset();
        ::unlink(path_.c_str());
    }
}

bool JoinServer::listen(const std::string& path, std::string& error) {
    if (check_folders(path, true, error) != Folder::private_to_user) return false;
    sockaddr_un addr;
    if (!fill_address(path, addr)) {
        error = "socket path too long: " + path;
        return false;
    }
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!fd) {
        error = std::strerror(errno);
        return false;
    }
    if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // A socket left by a session that is gone is taken over; a live one is not.
        UniqueFd probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        // Connecting tells the two cases apart: it succeeds only if a process is still listening,
        // while a leftover socket file refuses.
        bool alive = probe && ::connect(probe.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        if (alive || ::unlink(path.c_str()) != 0 ||
            ::bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            error = alive ? "another session is running" : std::strerror(errno);
            return false;
        }
    }
    if (::listen(fd.get(), 8) != 0) {
        error = std::strerror(errno);
        return false;
    }
    UniqueFd ready(::epoll_create1(EPOLL_CLOEXEC));
    if (!ready || !watch(ready.get(), fd.get())) {
        error = std::strerror(errno);
        return false;
    }
    // The members are set only after every step has succeeded; on an early return the local
    // descriptors close themselves.
    socket_ = std::move(fd);
    ready_ = std::move(ready);
    path_ = path;
    return true;
}

// Does one turn without blocking: accepts all that is queued, then visits each client. A client
// with task 0 is still sending its request; one with a task is waiting for it to end, so poll()
// must keep being called after the program ends for the exit code to go out.
void JoinServer::poll(Session& session) {
    if (!socket_) return;
    if (listen_paused_ && watch(ready_.get(), socket_.get())) listen_paused_ = false;
    for (;;) {
        UniqueFd c(::accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!c) {
            // Out of descriptors, say: the socket stays readable and would end every wait
            // at once. It leaves the set until the next turn that something else brings.
            if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED &&
                !listen_paused_)
                listen_paused_ = ::epoll_ctl(ready_.get(), EPOLL_CTL_DEL, socket_.get(), nullptr) == 0;
            break;
        }
        if (peer_uid(c.get()) == long(geteuid()) && watch(ready_.get(), c.get()))
            clients_.push_back({std::move(c), {}, 0});
    }
    for (auto it = clients_.begin(); it != clients_.end();) {
        Client& c = *it;
        bool drop = false;
        if (!c.task) {
            char buf[1024];
            // Reads at most 1024 bytes a turn. What remains keeps the level-triggered set
            // readable, so a later turn picks it up.
            ssize_t n = ::recv(c.fd.get(), buf, sizeof buf, 0);
            if (n > 0) c.input.append(buf, size_t(n));
            else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) drop = true;
            if (c.input.size() > kMaxMessage) drop = true;
            // A request is "START\n<program>\n<command line>\n".
            size_t a = c.input.find('\n');
            // Each search runs only if the one before found something, since npos + 1 would wrap
            // to 0 and search from the start. "START\nedit\na.txt\n" gives a = 5, b = 10, e = 16,
            // hence program "edit" and args "a.txt".
            size_t b = a == std::string::npos ? a : c.input.find('\n', a + 1);
            size_t e = b == std::string::npos ? b : c.input.find('\n', b + 1);
            if (!drop && e != std::string::npos) {
                std::string verb = c.input.substr(0, a);
                std::string program = c.input.substr(a + 1, b - a - 1);
                std::string args = c.input.substr(b + 1, e - b - 1);
                std::string error;
                HTASK t = verb == "START" ? session.scheduler().start_module(program, args, error) : 0;
                if (verb != "START") error = "unknown request";
                if (!t) {
                    send_all(c.fd.get(), "ERR " + error + "\n");
                    drop = true;
                } else {
                    c.task = t;
                    send_all(c.fd.get(), "OK\n");
                    // Nothing more is read from it, and a hang-up must not keep the set
                    // readable: its program's end is looked for after every turn.
                    ::epoll_ctl(ready_.get(), EPOLL_CTL_DEL, c.fd.get(), nullptr);
                }
            }
        } else if (session.scheduler().task_ended(c.task)) {
            send_all(c.fd.get(), "EXIT " + std::to_string(session.scheduler().exit_code_of(c.task)) + "\n");
            drop = true;
        }
        // Erasing the client closes its descriptor, which also takes it out of the epoll set. c
        // must not be used after this.
        it = drop ? clients_.erase(it) : it + 1;
    }
}

// Creates nothing on disk: without the folders or a listening socket the outcome is no_session.
// Otherwise it returns only when the program has ended, the request has failed or the connection
// is lost.
JoinResult join_session(const std::string& path, const std::string& program,
                        const std::string& command_line) {
    using Outcome = JoinResult::Outcome;
    JoinResult r;
    auto fail = [&r](Outcome outcome, std::string why) {
        r.outcome = outcome;
        r.error = std::move(why);
        return r;
    };
    // Line breaks separate the request's fields, so one inside a field would shift everything
    // after it.
    if (program.find('\n') != std::string::npos || command_line.find('\n') != std::string::npos)
        return fail(Outcome::failed, "a program or command line to join with holds a line break");
    std::string why;
    switch (check_folders(path, false, why)) {
    case Folder::missing: return fail(Outcome::no_session, "no session is running");
    case Folder::unsafe: return fail(Outcome::refused, "will not join the session at " + path + ": " + why);
    case Folder::private_to_user: break;
    }
    sockaddr_un addr;
    if (!fill_address(path, addr)) return fail(Outcome::failed, "socket path too long: " + path);
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd || ::connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
        return fail(Outcome::no_session, "no session is running");
    // The command line may name private files: it goes only to a session of this user.
    if (long uid = peer_uid(fd.get()); uid != long(geteuid()))
        return fail(Outcome::refused, "will not join the session at " + path + ": it runs as " +
                                          (uid < 0 ? "an unknown user" : "uid " + std::to_string(uid)) +
                                          ", not as this user");
    if (!send_all(fd.get(), "START\n" + program + "\n" + command_line + "\n"))
        return fail(Outcome::failed, "cannot send the request to the session");
    std::string reply;
    char buf[512];
    for (;;) {
        ssize_t n = ::recv(fd.get(), buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        reply.append(buf, size_t(n));
        size_t nl;
        // A reply may arrive in pieces or several lines at once, so only complete lines are taken
        // and the rest waits for the next read. "OK" is passed over; "EXIT 3" yields exit code 3.
        while ((nl = reply.find('\n')) != std::string::npos) {
            std::string line = reply.substr(0, nl);
            reply.erase(0, nl + 1);
            if (line.rfind("ERR ", 0) == 0) return fail(Outcome::failed, line.substr(4));
            if (line.rfind("EXIT ", 0) == 0) {
                r.outcome = Outcome::ended;
                r.exit_code = std::atoi(line.c_str() + 5);
                return r;
            }
        }
        // Only an unfinished line is left here, so this bounds a single line and not the whole
        // conversation.
        if (reply.size() > kMaxMessage) break;
    }
    return fail(Outcome::failed, "the session ended before the program did");
}

}  // namespace w16
