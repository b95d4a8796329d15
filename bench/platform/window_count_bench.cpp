// How window operations scale with the number of windows: one task creates N cascaded
// text windows, showing and painting each as it comes, then moves each, brings each to
// the top, and destroys them all, for N = 100, 200, 400 and 800. The task reads its
// messages without yielding, so that what is timed is the window manager's work. Prints each run's time
// as a ratio to the 100-window run; costs linear in N give 2, 4 and 8.
#include <w16/testapi.h>
#include <w16/windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "call_timer.h"

namespace {

int window_count = 0;

LRESULT proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        TextOut(dc, 0, 0, "a window among many", 19);
        EndPaint(hwnd, &ps);
        return 0;
    }
    return DefWindowProc(hwnd, msg, wp, lp);
}

void pump() {
    MSG msg;
    while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE | PM_NOYIELD)) DispatchMessage(&msg);
}

INT many_main(HINSTANCE inst, HINSTANCE, LPSTR, INT) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = inst;
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "many";
    RegisterClass(&wc);
    std::vector<HWND> windows;
    for (int i = 0; i < window_count; ++i) {
        HWND w = CreateWindow("many", "Many", WS_OVERLAPPEDWINDOW | WS_VSCROLL, CW_USEDEFAULT, 0, 300, 200, 0, 0,
                              inst, nullptr);
        ShowWindow(w, SW_SHOWNORMAL);
        windows.push_back(w);
        pump();
    }
    for (size_t i = 0; i < windows.size(); ++i) {
        MoveWindow(windows[i], INT(i % 37 * 5), INT(i % 23 * 7), 300, 200, TRUE);
        pump();
    }
    for (HWND w : windows) {
        ShowWindow(w, SW_SHOWNORMAL);  // a shown window is activated: brought to the top
        pump();
    }
    for (HWND w : windows) {
        DestroyWindow(w);
        pump();
    }
    return 0;
}

double run(int n) {
    window_count = n;
    w16::test::TestSession s;
    s.start(many_main);
    return bench::seconds_per_call([&] { s.run_until_idle(); }, 1);
}

}  // namespace

int main(int argc, char** argv) {
    // One count alone, for a profiler.
    if (argc > 1) {
        int n = std::atoi(argv[1]);
        std::printf("%d windows: %.3f s\n", n, run(n));
        return 0;
    }
    const int counts[] = {100, 200, 400, 800};
    double best[4] = {1e9, 1e9, 1e9, 1e9};
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 4; ++i) best[i] = std::min(best[i], run(counts[i]));
    for (int i = 0; i < 4; ++i)
        std::printf("%4d windows: %7.3f s, %5.2f x the 100-window run (linear: %d)\n", counts[i], best[i],
                    best[i] / best[0], counts[i] / 100);
    std::printf("800 / 100 windows: %.2f x (target <= 8: %s)\n", best[3] / best[0], best[3] / best[0] <= 8 ? "met" : "MISSED");
    return 0;
}
