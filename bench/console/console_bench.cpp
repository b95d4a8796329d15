// Console output, repaint and scroll costs, as ratios measured side by side in one run,
// in a headless session of the platform:
//   - 100,000 lines of 80 characters through vexlo_printf, with immediate update off
//     and on (one write per line, and in pieces of 1000 bytes as vcat writes), against
//     only appending the same bytes to the text buffer;
//   - one write per line with a 64,000-byte buffer against an 8 KB one, per byte;
//   - one full repaint of a full 8 KB buffer against one of a full 64,000-byte buffer
//     (the walk starts at the first visible line, so the size should not matter);
//   - a scroll by one line against a scroll by a page.
// Usage: console_bench [--screen WxH]  (default 640x480)
#include <stdio.h>
#include <string.h>

#include <chrono>
#include <string>

#include <w16/testapi.h>

#include "state.h"

namespace {

constexpr int LINES = 100000;
constexpr int PER_LINE_LINES = 100000;
constexpr int REPAINTS = 300;
constexpr int SCROLLS = 400;
constexpr size_t PIECE = 1000;  // vcat's piece

double append_only_seconds = 0;
double painting_off_seconds = 0;
double painting_on_seconds = 0;
double pieces_seconds = 0;
double repaint_seconds[2] = {0, 0};   // the best seen, per buffer size
double per_line_seconds[2] = {0, 0};  // likewise
double line_scroll_seconds = 0;
double page_scroll_seconds = 0;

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

void keep_best(double& best, double seconds) {
    if (seconds < best) best = seconds;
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

// The text as vcat writes it: pieces of PIECE bytes, cut anywhere in a line.
void write_in_pieces(const std::string& text) {
    for (size_t at = 0; at < text.size(); at += PIECE) {
        size_t n = text.size() - at < PIECE ? text.size() - at : PIECE;
        vexlo_printf("%.*s", int(n), text.data() + at);
    }
}

INT output_main(HINSTANCE instance, HINSTANCE previous, LPSTR, INT) {
    if (!vexlo_init(instance, previous, SW_SHOWNORMAL, 0)) return 1;
    std::string line = line80() + "\n";
    uint16_t count = static_cast<uint16_t>(line.size());
    std::string all;
    for (int i = 0; i < LINES; ++i) all += line;
    // Alternated, so that a change in the machine's load hits all alike.
    append_only_seconds = painting_off_seconds = painting_on_seconds = pieces_seconds = 1e300;
    for (int round = 0; round < 5; ++round) {
        keep_best(append_only_seconds, seconds_of([&] {
            vexlo_clear();
            for (int i = 0; i < LINES; ++i) {
                buffer_make_room(count);
                buffer_append(line.data(), count);
            }
        }));
        keep_best(painting_off_seconds, seconds_of([&] {
            vexlo_clear();
            vexlo_set_paint(0);
            for (int i = 0; i < LINES; ++i) vexlo_printf("%s\n", line80().c_str());
            vexlo_set_paint(1);
        }));
        keep_best(painting_on_seconds, seconds_of([&] {
            vexlo_clear();
            for (int i = 0; i < LINES; ++i) vexlo_printf("%s\n", line80().c_str());
        }));
        keep_best(pieces_seconds, seconds_of([&] {
            vexlo_clear();
            write_in_pieces(all);
        }));
    }
    vexlo_close();
    return 0;
}

// One write per line with painting on, in a buffer that is full from the start.
double time_per_line() {
    return seconds_of([] {
        for (int i = 0; i < PER_LINE_LINES; ++i) vexlo_printf("%s\n", line80().c_str());
    });
}

// A task that fills a buffer of BUFFER_SIZE and keeps the best time of MEASURE in
// BEST[SLOT].
template <uint16_t BUFFER_SIZE, double (*MEASURE)(), double (&BEST)[2], int SLOT>
INT full_buffer_main(HINSTANCE instance, HINSTANCE previous, LPSTR, INT) {
    if (!vexlo_init(instance, previous, SW_SHOWNORMAL, BUFFER_SIZE)) return 1;
    fill_buffer();
    keep_best(BEST[SLOT], MEASURE());
    vexlo_close();
    return 0;
}

// Scrolls down and back up by one code, SCROLLS times each, from the middle of a full
// buffer, each scroll painted at once as a user's key press is.
double time_scrolls(HWND window, WPARAM down, WPARAM up) {
    return best_of(5, [&] {
        for (int i = 0; i < SCROLLS; ++i) {
            SendMessage(window, WM_VSCROLL, down, 0);
            SendMessage(window, WM_VSCROLL, up, 0);
        }
    });
}

INT scroll_main(HINSTANCE instance, HINSTANCE previous, LPSTR, INT) {
    if (!vexlo_init(instance, previous, SW_SHOWNORMAL, 64000)) return 1;
    fill_buffer();
    HWND window = vexlo_window();
    SendMessage(window, WM_VSCROLL, SB_THUMBPOSITION, MAKELONG(console_state.cursor_line / 2, 0));
    for (int round = 0; round < 3; ++round) {
        keep_best(line_scroll_seconds, time_scrolls(window, SB_LINEDOWN, SB_LINEUP));
        keep_best(page_scroll_seconds, time_scrolls(window, SB_PAGEDOWN, SB_PAGEUP));
    }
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

const char* verdict(double ratio, double target) { return ratio <= target ? "" : "  MISSED"; }

}  // namespace

int main(int argc, char** argv) {
    w16::test::Options options;
    if (argc == 3 && strcmp(argv[1], "--screen") == 0 &&
        sscanf(argv[2], "%dx%d", &options.width, &options.height) == 2 && options.width >= 320 &&
        options.height >= 200 && options.width <= 8192 && options.height <= 8192) {
    } else if (argc != 1) {
        fprintf(stderr, "usage: console_bench [--screen WxH]\n");
        return 2;
    }
    w16::test::TestSession session(options);
    if (!run(session, output_main, "BENCHOUT")) return 1;
    // Rounds of one task per buffer size, alternated. Each task is a module of its own,
    // which registers the console class for itself.
    repaint_seconds[0] = repaint_seconds[1] = 1e300;
    per_line_seconds[0] = per_line_seconds[1] = 1e300;
    for (int round = 0; round < 6; ++round) {
        std::string suffix = std::to_string(round);
        if (!run(session, full_buffer_main<8192, time_repaints, repaint_seconds, 0>, "BENCH8K" + suffix) ||
            !run(session, full_buffer_main<64000, time_repaints, repaint_seconds, 1>, "BENCH64K" + suffix) ||
            !run(session, full_buffer_main<8192, time_per_line, per_line_seconds, 0>, "LINE8K" + suffix) ||
            !run(session, full_buffer_main<64000, time_per_line, per_line_seconds, 1>, "LINE64K" + suffix)) {
            return 1;
        }
    }
    line_scroll_seconds = page_scroll_seconds = 1e300;
    if (!run(session, scroll_main, "BENCHSCR")) return 1;

    double off = painting_off_seconds / append_only_seconds;
    double on = painting_on_seconds / append_only_seconds;
    double pieces = pieces_seconds / append_only_seconds;
    double repaint = repaint_seconds[1] / repaint_seconds[0];
    double per_line = per_line_seconds[1] / per_line_seconds[0];
    double scroll = line_scroll_seconds / page_scroll_seconds;
    printf("console at %dx%d, headless\n", options.width, options.height);
    printf("output of %d lines of 80 characters (ratios to appending only):\n", LINES);
    printf("  painting off / append only:                  %6.2f  (target at most 3)%s\n", off,
           verdict(off, 3));
    printf("  painting on, a write per line / append only: %6.2f  (target at most 4)%s\n", on,
           verdict(on, 4));
    printf("  painting on, %zu-byte writes / append only:  %6.2f\n", PIECE, pieces);
    printf("a write per line, painting on, 64,000-byte buffer / 8 KB: %6.2f  (target at most 1.2)%s\n",
           per_line, verdict(per_line, 1.2));
    printf("full repaint, 64,000-byte buffer / 8 KB buffer:           %6.2f  (target at most 1.2)%s\n",
           repaint, verdict(repaint, 1.2));
    printf("scroll by one line / scroll by a page:                    %6.2f  (target at most 1.0)%s\n",
           scroll, verdict(scroll, 1.0));
    return 0;
}
