// Idle cost: a task that polls PeekMessage (as the console library's message loop does)
// through 60 s of session time, headless, with and without a one-second timer. Prints
// host CPU time over session time; the target is below 0.001.
#include <sys/resource.h>

#include <cstdio>

#include <w16/testapi.h>

namespace {

HWND window = 0;
bool with_timer = false;

LRESULT proc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

INT poller(HINSTANCE inst, HINSTANCE, LPSTR, INT) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = inst;
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "idle";
    RegisterClass(&wc);
    window = CreateWindow("idle", "Idle", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0, inst, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    if (with_timer) SetTimer(window, 1, 1000, nullptr);
    MSG msg;
    while (GetTickCount() < 60000) {
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
    return 0;
}

double cpu_seconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double run(bool timer) {
    with_timer = timer;
    double before = cpu_seconds();
    {
        w16::test::TestSession s;
        s.start(poller);
        s.advance(60000);
    }
    return (cpu_seconds() - before) / 60.0;
}

}  // namespace

int main() {
    double plain = run(false);
    double timed = run(true);
    std::printf("idle polling, host CPU s / session s: %.6f (target < 0.001)\n", plain);
    std::printf("idle polling with a 1 s timer:        %.6f (target < 0.001)\n", timed);
    return 0;
}
