// w16: runs Windows 3.0 programs in a session, headless or in an X11 window.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "kernel/module.h"
#include "options.h"
#include "screen/output_file.h"
#include "signal_watch.h"
#include "system/driver.h"
#include "system/join.h"
#include "system/script.h"
#include "system/session.h"
#include "user/window_manager.h"

using namespace w16;

namespace {

constexpr uint64_t kDefaultHeadlessTime = 3000;

int usage_error(const std::string& message) {
    std::fputs(usage_error_line(message).c_str(), stderr);
    return 2;
}

int mode_number(const std::string& mode) {
    if (mode == "real") return 0;
    if (mode == "standard") return 1;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    LauncherOptions opt;
    std::string error;
    if (!parse_options(argc, argv, opt, error) ||
        !backend_from_environment(opt, std::getenv("W16_BACKEND"), error))
        return usage_error(error);
    if (opt.help || opt.version) {
        std::fputs((opt.help ? usage_text() : version_text()).c_str(), stdout);
        return 0;
    }

    // A snapshot that could never be written is refused before anything runs.
    if (!opt.snapshot.empty() && !output_path_writable(opt.snapshot, error)) {
        std::fprintf(stderr, "w16: cannot write the snapshot: %s\n", error.c_str());
        return 2;
    }
    // The script is opened now and read as it runs, a line at a time.
    std::unique_ptr<ScriptReader> script;
    if (!opt.script.empty() && !(script = ScriptReader::open(opt.script, error))) {
        std::fprintf(stderr, "w16: %s\n", error.c_str());
        return 2;
    }

    JoinServer join_server;
    if (opt.join) {
        if (opt.programs.size() != 1) return usage_error("--join starts exactly one program");
        JoinResult joined =
            join_session(join_socket_path(), opt.programs[0].name, opt.programs[0].command_line);
        if (joined.outcome == JoinResult::Outcome::ended) return joined.exit_code;
        if (joined.outcome != JoinResult::Outcome::no_session) {
            std::fprintf(stderr, "w16: %s\n", joined.error.c_str());
            return 2;
        }
        // No session runs yet: this one becomes it, once it knows its screen.
    }

    SessionOptions so;
    so.width = opt.width;
    so.height = opt.height;
    so.mode = mode_number(opt.mode);
    so.winver_major = opt.winver_major;
    so.winver_minor = opt.winver_minor;
    so.module_dirs = module_search_path(std::getenv("W16_PATH"));
    BackendOptions bo;
    bo.width = opt.width;
    bo.height = opt.height;
    bo.scale = opt.scale;
    const char* display = std::getenv("DISPLAY");
    if (opt.backend == "x11") {
        so.backend = make_x11_backend(bo, error);
        if (!so.backend) {
            std::fprintf(stderr, "w16: cannot use the x11 backend: %s\n", error.c_str());
            return 2;
        }
    } else if (opt.backend.empty() && display && *display && x11_backend_built()) {
        so.backend = make_x11_backend(bo, error);
        // Not asked for: the session goes on headless, but not silently.
        if (!so.backend) std::fprintf(stderr, "w16: %s; running headless\n", error.c_str());
    } else if (!opt.backend.empty() && opt.backend != "headless") {
        return usage_error("unknown backend '" + opt.backend + "' (headless or x11)");
    }
    if (!so.backend && opt.join) {
        // Headless, nobody could ever close its programs: it would run forever.
        if (opt.script.empty() && opt.time_ms < 0) {
            std::fprintf(stderr, "w16: --join without a display needs --time or --script to end "
                                 "the session it starts (or set DISPLAY to show it)\n");
            return 2;
        }
        so.backend = make_headless_backend(true);
    }
    if (opt.join && !join_server.listen(join_socket_path(), error)) {
        std::fprintf(stderr, "w16: cannot offer the session to others: %s\n", error.c_str());
        return 2;
    }

    Session session(std::move(so));
    Scheduler& scheduler = session.scheduler();
    SignalWatch signals([&scheduler] { scheduler.interrupt(); });
    Driver driver(session);
    driver.draw_cursor_in_snapshots(opt.cursor);
    bool real_time = session.backend().real_time();

    HTASK first = 0;
    for (const ProgramSpec& p : opt.programs) {
        HTASK t = scheduler.start_module(p.name, p.command_line, error);
        if (!t) {
            std::fprintf(stderr, "w16: %s\n", error.c_str());
            return 2;
        }
        if (!first) first = t;
        scheduler.run_until_idle();
    }

    // How long a turn of a display's session may sleep on the way to session time
    // `until`: until something is due (input, a timer, the caret's blink, one who joins)
    // or until comes. Where the backend does not watch for those who may join (it
    // watches a script instead), they are looked for between turns, at most 50 ms apart.
    bool join_watched = false;
    auto turn_ms = [&](uint64_t until) {
        uint64_t ms = until - std::min(until, scheduler.now());
        if (join_server.listening() && !join_watched) ms = std::min<uint64_t>(ms, 50);
        return ms > uint64_t(INT_MAX) ? -1 : int(ms);
    };
    bool ok = true;
    if (script) {
        // A bad line stops the script there; the lines before it have run, and the
        // session ends as after a script's last line. With a display the user may close
        // the screen's window meanwhile: the rest of the script is then not waited for.
        bool open = true;
        std::string where = opt.script == "-" ? "" : opt.script + ": ";
        ScriptCommand c;
        while (open && !scheduler.interrupted()) {
            // Headless too the wait for a line is cut short, so that a signal is seen.
            ScriptReader::Status status = script->next(c, error, real_time ? 0 : 100);
            if (status == ScriptReader::Status::end) break;
            if (status == ScriptReader::Status::error) {
                std::fprintf(stderr, "w16: %s%s\n", where.c_str(), error.c_str());
                ok = false;
                break;
            }
            if (status == ScriptReader::Status::waiting) {
                // The next line has not come yet: the screen goes on meanwhile, and with
                // nothing else due the session sleeps until the line comes.
                session.backend().watch_input(script->fd());
                open = scheduler.pump_real_time(turn_ms(UINT64_MAX));
                session.backend().watch_input(-1);
                join_server.poll(session);
                continue;
            }
            if (real_time && c.kind == ScriptCommand::Kind::wait) {
                // Once the last task has ended no time is waited for, as headless.
                uint64_t end = scheduler.now() + uint64_t(c.numbers.empty() ? 0 : c.numbers[0]);
                // Meanwhile the backend watches for those who join, as without a script.
                if (join_server.listening()) {
                    session.backend().watch_input(join_server.ready_fd());
                    join_watched = true;
                }
                while (open && !scheduler.interrupted() && !scheduler.all_tasks_finished() &&
                       scheduler.now() < end) {
                    open = scheduler.pump_real_time(turn_ms(end));
                    join_server.poll(session);
                }
                if (join_watched) {
                    session.backend().watch_input(-1);
                    join_watched = false;
                }
                continue;
            }
            if (!driver.run(c, error)) {
                std::fprintf(stderr, "w16: %s%s\n", where.c_str(), error.c_str());
                ok = false;
                break;
            }
            if (real_time) {
                open = scheduler.pump_real_time(0);
                join_server.poll(session);
            }
        }
    } else if (real_time) {
        // A session others may join runs until its last task ends.
        uint64_t end = opt.time_ms >= 0 ? scheduler.now() + uint64_t(opt.time_ms) : UINT64_MAX;
        if (join_server.listening()) {
            session.backend().watch_input(join_server.ready_fd());
            join_watched = true;
        }
        while (!scheduler.all_tasks_finished() && !scheduler.interrupted() && scheduler.now() < end &&
               scheduler.pump_real_time(turn_ms(end))) {
            join_server.poll(session);
        }
        session.backend().watch_input(-1);
    } else {
        scheduler.advance(opt.time_ms >= 0 ? uint64_t(opt.time_ms) : kDefaultHeadlessTime);
    }

    // A session cut short by a signal or by the loss of its display writes none of its
    // outputs: whatever stands at their paths stays, and no capture is printed.
    std::string lost = session.backend().lost_reason();
    bool cut_short = signals.received() || !lost.empty();
    if (!lost.empty()) {
        std::fprintf(stderr, "w16: %s\n", lost.c_str());
        ok = false;
    }
    if (real_time) {
        scheduler.run_until_idle();
        session.wm().present();  // the screen as it ends is shown, not a frame before
    }
    if (!cut_short && !opt.snapshot.empty() && !driver.snapshot(opt.snapshot, error)) {
        std::fprintf(stderr, "w16: cannot write the snapshot: %s\n", error.c_str());
        ok = false;
    }
    if (!cut_short && (opt.text || (!real_time && opt.snapshot.empty())))
        std::fputs(driver.text_capture().c_str(), stdout);
    std::fflush(stdout);

    bool ended = driver.close_all();
    join_server.poll(session);  // tell joined programs' starters how they ended
    join_server.close();
    int status = first ? scheduler.exit_code_of(first) : 0;
    if (!ended) std::fprintf(stderr, "w16: a program did not end after its windows were closed\n");
    if (int signal = signals.received()) {
        std::fprintf(stderr, "w16: ended by %s\n", signal_name(signal));
        std::fflush(stderr);
        SignalWatch::end_process_by(signal);
    }
    if (!ended) {
        std::fflush(stderr);
        _exit(ok ? status : 2);
    }
    return ok ? status : 2;
}
