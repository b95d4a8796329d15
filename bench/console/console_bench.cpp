// Console output and repaint costs, as ratios measured side by side in one run, in a
// headless session of the platform:
//   - 100,000 lines of 80 characters through vexlo_printf, with immediate update off
//     and on, against only appending the same bytes to the text buffer;
//   - one full repaint of a full 8 KB buffer against one of a full 64,000-byte buffer
//     (the walk starts at the first visible line, so the size should not matter).
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <string>

#include <w16/testapi.h>

#include "state.h"

namespace {

constexpr int LINES = 100000;
constexpr int REPAINTS = 300;

double append_only_seconds = 0;
double painting_off_seconds = 0;
double painting_on_seconds = 0;
double repaint_seconds[2] = {0, 0};  // the best seen, per buffer size

template <typename F>
double seconds_of(F&& work) {
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

const std::string& line80() {
    static const std::string line = [] {
        std::string text;
        for (int i = 0; i < 80; ++i) text += char('!' + i % 90);
        return text;
    }();
    return line;
}

// The best of a few runs, to keep one scheduling hiccup out of the ratio.
template <typename F>
double best_of(int runs, F&& work) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        double s = seconds_of(work);
        if (s < best) best = s;
    }
    return best;
}

double time_repaints() {
    HWND window = vexlo_window();
    return best_of(9, [&] {
        for (int i = 0; i < REPAINTS; ++i) {
            InvalidateRect(window, NULL, TRUE);
            UpdateWindow(window);
        }
    });
}

void fill_buffer() {
    // Well past the buffer's size, so that it is full and has dropped lines.
    int lines = int(console_state.buffer_size / 81) * 3;
    vexlo_set_paint(0);
    for (int i = 0; i < lines; ++i) vexlo_printf("%s\n", line80().c_str());
    vexlo_set_paint(1);
    vexlo_printf("%s", line80().c_str());  // puts the view on the output line
}

INT output_main(HINSTANCE instance, HINSTANCE previous, LPSTR, INT) {
    if (!vexlo_init(instance, previous, SW_SHOWNORMAL, 0)) return 1;
    std::string line = line80() + "\n";
    uint16_t count = static_cast<uint16_t>(line.size());
    // Alternated, so that a change in the machine's load hits both alike.
    append_only_seconds = painting_off_seconds = 1e300;
    for (int round = 0; round < 5; ++round) {
        double append = seconds_of([&] {
            vexlo_clear();
            for (int i = 0; i < LINES; ++i) {
                buffer_make_room(count);
                buffer_append(line.data(), count);
            }
        });
        double off = seconds_of([&] {
            vexlo_clear();
            vexlo_set_paint(0);
            for (int i = 0; i < LINES; ++i) vexlo_printf("%s\n", line80().c_str());
            vexlo_set_paint(1);
        });
        if (append < append_only_seconds) append_only_seconds = append;
        if (off < painting_off_seconds) painting_off_seconds = off;
    }
    painting_on_seconds = seconds_of([&] {
        vexlo_clear();
        for (int i = 0; i < LINES; ++i) vexlo_printf("%s\n", line80().c_str());
    });
    vexlo_close();
    return 0;
}

template <uint16_t BUFFER_SIZE, int SLOT>
INT repaint_main(HINSTANCE instance, HINSTANCE previous, LPSTR, INT) {
    if (!vexlo_init(instance, previous, SW_SHOWNORMAL, BUFFER_SIZE)) return 1;
    fill_buffer();
    double seconds = time_repaints();
    if (seconds < repaint_seconds[SLOT]) repaint_seconds[SLOT] = seconds;
    vexlo_close();
    return 0;
}

bool run(w16::test::TestSession& session, W16WinMainProc main_function, const std::string& module) {
    HTASK task = session.start(main_function, "", module);
    session.run_until_idle();
    if (session.running(task)) session.close_all();
    if (session.running(task) || session.exit_code(task) != 0) {
        fprintf(stderr, "console_bench: task %s %s, exit code %d\n", module.c_str(),
                session.running(task) ? "still running" : "ended", session.exit_code(task));
        return false;
    }
    return true;
}

}  // namespace

int main() {
    w16::test::TestSession session;
    if (!run(session, output_main, "BENCHOUT")) return 1;
    // Rounds of one task per buffer size, alternated. Each task is a module of its own,
    // which registers the console class for itself.
    repaint_seconds[0] = repaint_seconds[1] = 1e300;
    for (int round = 0; round < 4; ++round) {
        std::string suffix = std::to_string(round);
        if (!run(session, repaint_main<8192, 0>, "BENCH8K" + suffix) ||
            !run(session, repaint_main<64000, 1>, "BENCH64K" + suffix)) {
            return 1;
        }
    }
    double off = painting_off_seconds / append_only_seconds;
    double on = painting_on_seconds / append_only_seconds;
    double repaint = repaint_seconds[1] / repaint_seconds[0];
    printf("console output of %d lines of 80 characters, headless (ratios to appending only):\n", LINES);
    printf("  painting off / append only: %6.2f  (target at most 3)%s\n", off, off <= 3 ? "" : "  MISSED");
    printf("  painting on  / append only: %6.2f\n", on);
    printf("full repaint, 64,000-byte buffer / 8 KB buffer: %6.2f  (target at most 1.2)%s\n", repaint,
           repaint <= 1.2 ? "" : "  MISSED");
    return 0;
}
