// What the full-repaint check costs per call, so that a random session can run it after
// every step: a session of four overlapping text windows repainted from nothing and
// compared, against one memcpy of the screen's pixels, measured side by side on a
// 640 x 480 and a 1920 x 1080 screen. The best of several rounds counts.
#include <w16/testapi.h>
#include <w16/windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "system/session.h"
#include "user/window_manager.h"

#include "call_timer.h"

namespace {

using bench::keep;
using bench::seconds_per_call;

// Paints only the rows that touch the invalid rectangle, and ends the task's message loop once its
// window is destroyed.
LRESULT text_proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        SelectObject(dc, GetStockObject(OEM_FIXED_FONT));
        static const char line[] = "The quick brown fox jumps over the lazy dog; 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ "
                                   "abcdefghijklmnopqrstuvwxyz 0123456789 ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        // Rounding down to a multiple of 16 keeps rows on one grid whatever part is repainted: a
        // top of 37 starts at 32, so the row cut by the edge is drawn whole.
        for (int y = ps.rcPaint.top / 16 * 16; y < ps.rcPaint.bottom; y += 16)
            TextOut(dc, 0, y, line, INT(sizeof line - 1));
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProc(hwnd, msg, wp, lp);
}

INT text_main(HINSTANCE inst, HINSTANCE prev, LPSTR, INT show) {
    // Tasks started under one module name share the window class, so only the first instance
    // registers it.
    if (!prev) {
        WNDCLASS wc{};
        wc.lpfnWndProc = text_proc;
        wc.hInstance = inst;
        wc.hbrBackground = GetStockObject(WHITE_BRUSH);
        wc.lpszClassName = "benchtext";
        RegisterClass(&wc);
    }
    HWND w = CreateWindow("benchtext", "Text", WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL, CW_USEDEFAULT, 0,
                          CW_USEDEFAULT, 0, 0, 0, inst, nullptr);
    ShowWindow(w, show);
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) DispatchMessage(&msg);
    return 0;
}

void measure(int width, int height) {
    w16::test::Options o;
    o.width = width;
    o.height = height;
    w16::test::TestSession s(o);
    for (int i = 0; i < 4; ++i) s.start(text_main, "", "BENCHTXT");
    // All four windows must be up and painted before timing; their tasks then wait in GetMessage,
    // which keeps the windows open.
    s.run_until_idle();
    if (!s.repaint_differences().empty()) std::printf("the check found differences on a true screen\n");
    w16::WindowManager& wm = s.session().wm();
    const w16::Surface& screen = s.session().screen();
    // The copy's length also sets the memcpy size, so it must match the screen's pixel count,
    // 307,200 at 640 x 480.
    std::vector<w16::Pixel> copy(size_t(width) * size_t(height));
    auto check = [&] { keep(wm.repaint_differences().data()); };
    auto memcpy_screen = [&] {
        std::memcpy(copy.data(), screen.pixels(), copy.size() * sizeof(w16::Pixel));
        keep(copy.data());
    };
    double best_check = 1e9, best_copy = 1e9;
    for (int round = 0; round < 7; ++round) {
        // Both figures are seconds per call, so the differing counts, 5 and 50, don't skew the
        // ratio. Each minimum is kept separately and may come from different rounds.
        best_check = std::min(best_check, seconds_per_call(check, 5));
        best_copy = std::min(best_copy, seconds_per_call(memcpy_screen, 50));
    }
    // A best check of 0.004 s against a copy of 0.0002 s prints 20.0 x and 4.00 ms.
    std::printf("full-repaint check, %4d x %-4d, 4 windows: %8.1f x one memcpy of the screen (%.2f ms a call)\n",
                width, height, best_check / best_copy, best_check * 1e3);
}

}  // namespace

int main() {
    measure(640, 480);
    measure(1920, 1080);
    return 0;
}
