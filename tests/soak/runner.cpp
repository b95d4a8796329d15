/*
 * Plays a session in a forked child and brings its outcome back to the parent. play() runs a given
 * script, while soak() makes one as it goes, with the generator looking at the live session inside
 * the child. Both drive a Player, which stops at the first fault, and write each line to a Report
 * before running it. in_child() reads the report once the child has ended, so the lines survive a
 * crash or a hang.
 */
#include "soak/runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <utility>

#include <w16/testapi.h>

#include "soak/oracle.h"
#include "system/driver.h"
#include "system/script.h"
#include "system/session.h"

namespace w16::soak {

namespace {

// One line of the child's report: no line breaks inside.
std::string one_line(std::string text) {
    // in_child() reads the report line by line, so a break inside a message would cut it short.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

// write may take only part of the text, so the loop goes on from what is done, and repeats a call
// that a signal interrupted. A return of 0 counts as failure, which keeps the loop from spinning.
bool write_all(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

// Reads by position from 0. Parent and child share one file offset across fork, and the child's
// writes have left it at the end, where a plain read would find nothing.
std::string read_all(int fd) {
    std::string out;
    char buffer[4096];
    off_t at = 0;
    for (;;) {
        ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        out.append(buffer, size_t(n));
        at += n;
    }
    return out;
}

// What the child tells its parent, a line at a time as it goes, so that what it played
// survives a crash: "L line" for each script line before it runs, and "R kind line
// message" once at the end.
class Report {
public:
    explicit Report(int fd) : fd_(fd) {}
    void line(const std::string& text) { write_all(fd_, "L " + text + "\n"); }
    void result(const Outcome& o) {
        write_all(fd_, "R " + std::to_string(int(o.kind)) + " " + std::to_string(o.line) + " " +
                           one_line(o.message) + "\n");
    }

private:
    // Borrowed: in_child() opens and closes it.
    int fd_;
};

// Lists at most four: six rectangles give four in brackets and then "and 2 more".
std::string rect_list(const std::vector<Rect>& rects) {
    std::string out;
    const size_t shown = std::min<size_t>(rects.size(), 4);
    for (size_t i = 0; i < shown; ++i) {
        const Rect& r = rects[i];
        out += (i ? " " : "") + std::string("(") + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
               std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
    }
    if (rects.size() > shown) out += " and " + std::to_string(rects.size() - shown) + " more";
    return out;
}

// A session that plays lines and checks after each; the first fault is kept.
class Player {
    static constexpr int kWaitSlice = 250;  // ms

public:
    explicit Player(const RunOptions& o)
        : ts_(session_options(o)), driver_(ts_.session()), check_screen_(o.check_screen) {}

    Outcome& outcome() { return outcome_; }
    Session& session() { return ts_.session(); }

    bool start_first(const Program& p) {
        if (!start(p.name, p.args, 0)) return false;
        return check(0);
    }

    // Runs one script line as the launcher would, then checks the screen.
    bool run(const std::string& text, int line) {
        std::istringstream in(text);
        std::vector<ScriptCommand> commands;
        std::string error;
        if (!parse_script(in, commands, error)) return fail(Outcome::Kind::command, line, error);
        for (const ScriptCommand& c : commands) {
            // Not left to the driver: start() notes the task in tasks_, and finish() asks for the
            // exit status of the tasks noted there.
            if (c.kind == ScriptCommand::Kind::start) {
                if (!start(c.text, c.args, line)) return false;
            } else if (c.kind == ScriptCommand::Kind::wait && !c.numbers.empty()) {
                // A long wait is let pass in slices, each an idle point of its own: the
                // timers that fall due in it (tamble3's ticks) each repaint something.
                for (int left = c.numbers[0]; left > 0; left -= kWaitSlice) {
                    // wait 600 passes as 250, 250 and 100, with a check after each of the first
                    // two. The check that ends run() covers the last slice.
                    session().scheduler().advance(uint64_t(std::min(left, kWaitSlice)));
                    if (left > kWaitSlice && !check(line)) return false;
                }
            } else if (!driver_.run(c, error)) {
                return fail(Outcome::Kind::command, line, error);
            }
        }
        return check(line);
    }

    // The end of a session as the launcher ends it.
    void finish() {
        // The screen is checked before ended is looked at, so a wrong picture is reported ahead of
        // tasks that would not end.
        bool ended = driver_.close_all();
        if (!check(-1)) return;
        if (!ended) {
            std::string left;
            for (const auto& t : session().scheduler().tasks()) left += " " + name_of(t->handle);
            fail(Outcome::Kind::not_ended, -1, "still running after their windows were closed:" + left);
            return;
        }
        // Goes by the order of starting, so the first task started that ended non-zero gives the
        // outcome.
        for (const auto& [task, name] : tasks_) {
            int status = session().scheduler().exit_code_of(task);
            if (status != 0) {
                fail(Outcome::Kind::status, -1, name + " ended with status " + std::to_string(status));
                return;
            }
        }
    }

private:
    static test::Options session_options(const RunOptions& o) {
        test::Options so;
        so.width = o.width;
        so.height = o.height;
        // An empty module_dir leaves module_dirs as test::Options sets it.
        if (!o.module_dir.empty()) so.module_dirs = {o.module_dir};
        return so;
    }

    bool start(const std::string& name, const std::string& args, int line) {
        std::string why;
        HTASK task = ts_.start_module(name, args, why);
        if (!task) return fail(Outcome::Kind::command, line, why);
        // The handle tells apart two runs of the same program in a message; 0x1A2 is written as
        // 01A2.
        char handle[16];
        std::snprintf(handle, sizeof handle, "%04X", unsigned(task));
        tasks_.emplace_back(task, name + " (task " + handle + ")");
        // The new task settles before the caller checks the screen.
        ts_.run_until_idle();
        return true;
    }

    std::string name_of(HTASK task) const {
        for (const auto& [t, name] : tasks_)
            if (t == task) return name;
        return "task " + std::to_string(task);
    }

    // With checking off this answers true, and the run still finds failed commands, bad exit
    // statuses, crashes and hangs.
    bool check(int line) {
        if (!check_screen_) return true;
        std::vector<Rect> differ = screen_differences(ts_);
        if (differ.empty()) return true;
        return fail(Outcome::Kind::oracle, line, rect_list(differ));
    }

    // Returns false so that a caller can record the fault and stop in one statement. It overwrites
    // outcome_, so the first fault is kept only because the callers go no further after a false.
    bool fail(Outcome::Kind kind, int line, const std::string& message) {
        outcome_ = {kind, line, message};
        return false;
    }

    // Must stay above driver_: members are built in the order of declaration, and driver_ is built
    // from this session.
    test::TestSession ts_;
    Driver driver_;
    bool check_screen_;
    std::vector<std::pair<HTASK, std::string>> tasks_;  // every task started, in order
    Outcome outcome_;
};

struct ChildResult {
    // The lines begun, in order; after a crash the last is the one that was being played, unless
    // the session was already ending.
    std::vector<std::string> lines;
    Outcome outcome;
};

// Runs body in a child process with its output kept aside, and reads back its report.
ChildResult in_child(const RunOptions& options, const std::function<void(Report&)>& body) {
    const int timeout_seconds = options.timeout_seconds;
    ChildResult result;
    // Files in memory, not pipes: a full pipe would block the child until somebody read it, while
    // these grow and can be read after the child has ended.
    int report_fd = memfd_create("w16-soak-report", MFD_CLOEXEC);
    int output_fd = memfd_create("w16-soak-output", MFD_CLOEXEC);
    if (report_fd < 0 || output_fd < 0) {
        result.outcome = {Outcome::Kind::crash, 0, std::string("memfd_create: ") + std::strerror(errno)};
        if (report_fd >= 0) ::close(report_fd);
        if (output_fd >= 0) ::close(output_fd);
        return result;
    }
    // Output still buffered at the fork would be copied into the child and written a second time,
    // into its output file.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        ::dup2(output_fd, STDOUT_FILENO);
        ::dup2(output_fd, STDERR_FILENO);
        // SIGALRM's default action ends the child, and the parent reads that signal as a timeout.
        // A timeout of 0 sets no alarm.
        alarm(unsigned(timeout_seconds));
        {
            Report report(report_fd);
            // The body's own objects, the Player among them, are gone when it returns, so the leak
            // checker does not see them as still in use.
            body(report);
        }
        std::fflush(nullptr);
        // exit, not _exit: the leak checker runs at exit and ends the child non-zero.
        std::exit(0);
    }
    int status = 0;
    // A signal to the parent can interrupt the wait, which is then taken up again. After a failed
    // fork status stays 0, and the pid test below gives the outcome.
    if (pid > 0)
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    std::string report = read_all(report_fd);
    std::string output = read_all(output_fd);
    ::close(report_fd);
    ::close(output_fd);
    if (options.show_output) std::fputs(output.c_str(), stderr);

    bool reported = false;
    std::istringstream in(report);
    std::string line;
    while (std::getline(in, line)) {
        // The prefix keeps the two sorts apart: a script line that itself begins with "R " is
        // written as "L R ".
        if (line.rfind("L ", 0) == 0) {
            result.lines.push_back(line.substr(2));
        } else if (line.rfind("R ", 0) == 0) {
            std::istringstream fields(line.substr(2));
            int kind = 0;
            fields >> kind >> result.outcome.line;
            fields.get();
            std::getline(fields, result.outcome.message);
            result.outcome.kind = Outcome::Kind(kind);
            reported = true;
        }
    }
    // How the child ended outweighs what it reported: a pass already written still becomes a crash
    // if the leak checker then makes the exit status non-zero. SIGALRM has to be tested before the
    // general case, which would take it for a crash.
    if (pid < 0) {
        result.outcome = {Outcome::Kind::crash, 0, std::string("fork: ") + std::strerror(errno)};
    } else if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
        result.outcome = {Outcome::Kind::timeout, int(result.lines.size()),
                          "no end after " + std::to_string(timeout_seconds) + " s"};
    } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !reported) {
        // A crash or a sanitizer's report: its summary line says what it was.
        std::string what = WIFSIGNALED(status) ? std::string("signal ") + strsignal(WTERMSIG(status))
                                               : "exit status " + std::to_string(WEXITSTATUS(status));
        std::istringstream out(output);
        std::string first_error, summary;
        // Reads to the end, since a sanitizer's summary comes after its error line. Only the first
        // of each is kept.
        while (std::getline(out, line)) {
            if (summary.empty() && line.rfind("SUMMARY:", 0) == 0) summary = line;
            if (first_error.empty() && (line.find("ERROR:") != std::string::npos ||
                                        line.find("runtime error:") != std::string::npos ||
                                        line.rfind("w16:", 0) == 0))
                first_error = line;
        }
        result.outcome = {Outcome::Kind::crash, int(result.lines.size()),
                          what + (summary.empty() ? "" : "; " + summary) +
                              (first_error.empty() ? "" : "; " + first_error)};
    }
    return result;
}

}  // namespace

const char* kind_name(Outcome::Kind kind) {
    switch (kind) {
    case Outcome::Kind::pass: return "pass";
    case Outcome::Kind::oracle: return "oracle";
    case Outcome::Kind::command: return "command";
    case Outcome::Kind::not_ended: return "not ended";
    case Outcome::Kind::status: return "status";
    case Outcome::Kind::crash: return "crash";
    case Outcome::Kind::timeout: return "timeout";
    }
    // Reached only by a value with no case above, which the cast from the report's number can
    // produce.
    return "?";
}

std::string describe(const Outcome& o) {
    // Script lines count from 1, 0 is the start of the first program, and finish() gives -1 for
    // the end.
    std::string where = o.line > 0    ? "after line " + std::to_string(o.line)
                        : o.line == 0 ? "once the first program started"
                                      : "at the end";
    switch (o.kind) {
    case Outcome::Kind::pass: return "no fault";
    case Outcome::Kind::oracle: return "the screen differs from a full repaint " + where + ": " + o.message;
    case Outcome::Kind::command: return "a line could not be carried out " + where + ": " + o.message;
    case Outcome::Kind::not_ended: return "tasks did not end: " + o.message;
    case Outcome::Kind::status: return "a task failed: " + o.message;
    case Outcome::Kind::crash: return "the session crashed " + where + ": " + o.message;
    case Outcome::Kind::timeout: return "the session hung " + where + ": " + o.message;
    }
    return o.message;
}

std::string script_text(const Case& c, const std::string& heading) {
    std::string text;
    // The heading must be a single line, as only its first would carry the comment mark.
    if (!heading.empty()) text += "# " + heading + "\n";
    text += "# run: w16 --backend headless --script FILE " + c.first.name +
            (c.first.args.empty() ? "" : " " + c.first.args) + "\n";
    for (const std::string& line : c.lines) text += line + "\n";
    return text;
}

Outcome play(const Case& c, const RunOptions& options) {
    return in_child(options, [&](Report& report) {
               Player player(options);
               if (player.start_first(c.first)) {
                   bool ok = true;
                   for (size_t i = 0; ok && i < c.lines.size(); ++i) {
                       report.line(c.lines[i]);
                       ok = player.run(c.lines[i], int(i + 1));
                   }
                   if (ok) player.finish();
               }
               report.result(player.outcome());
           })
        .outcome;
}

Outcome soak(uint64_t seed, int steps, const GeneratorOptions& generator, const RunOptions& options,
             Case& played) {
    Generator g(seed, generator);
    // Drawn before the fork, so parent and child agree on the program. After it only the child's
    // copy of g moves on, and the lines come back through the report.
    played = {g.first_program(), {}};
    ChildResult r = in_child(options, [&](Report& report) {
        Player player(options);
        bool ok = player.start_first(played.first);
        int line = 0;
        // steps counts lines but is tested only between calls of next(), so the last group may run
        // past it: with steps 100 and 99 lines played, a group of three ends at 102.
        while (ok && line < steps) {
            for (const std::string& text : g.next(player.session())) {
                report.line(text);
                if (!(ok = player.run(text, ++line))) break;
            }
        }
        if (ok) player.finish();
        report.result(player.outcome());
    });
    // Includes the line at fault, so played can be handed to play() as it is.
    played.lines = std::move(r.lines);
    return r.outcome;
}

bool write_large_text(const std::string& path, int lines, std::string& error) {
    // O_EXCL fails on a name that already exists, so no file is overwritten.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    // Seeded with the line count, so the same count gives the same text and a replayed script
    // meets the same file.
    Random r{uint64_t(lines)};
    for (int i = 0; i < lines; ++i) {
        text += std::to_string(i) + ":";
        for (int n = r.below(i % 7 == 0 ? 260 : 70); n > 0; --n)
            text += r.chance(4) ? '\t' : char('a' + r.below(26));
        text += '\n';
    }
    bool ok = write_all(fd, text);
    // close stands first so that it runs even after a failed write; some write errors show only
    // there.
    ok = ::close(fd) == 0 && ok;
    if (!ok) error = "cannot write " + path;
    return ok;
}

}  // namespace w16::soak
