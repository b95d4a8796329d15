// What a call into program code costs now that each lands a fault back in the platform:
// SendMessage to a window of the same task (through the window manager and that guard)
// and the guard alone, each against calling the window procedure directly, in a task of
// a headless session. Best of several alternating rounds, so that a busy machine hurts
// both sides alike.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include <w16/testapi.h>

#include "kernel/fault.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCalls = 200000;
constexpr int kRounds = 15;

HWND window = 0;
volatile LRESULT sink = 0;

__attribute__((noinline)) LRESULT proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_USER) return LRESULT(w) + l;
    return DefWindowProc(h, m, w, l);
}

template <class Fn>
double ns_per_call(Fn&& fn) {
    auto start = Clock::now();
    for (int i = 0; i < kCalls; ++i) sink = fn(i);
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() / kCalls;
}

struct Result {
    double send = 1e9, guard = 1e9, direct = 1e9;
} result;

INT bench_task(HINSTANCE inst, HINSTANCE, LPSTR, INT) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = inst;
    wc.lpszClassName = "dispatch";
    RegisterClass(&wc);
    window = CreateWindow("dispatch", "Dispatch", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, 0, 0, inst, nullptr);
    LRESULT (*volatile direct)(HWND, UINT, WPARAM, LPARAM) = proc;
    for (int round = 0; round < kRounds; ++round) {
        result.send = std::min(result.send, ns_per_call([](int i) { return SendMessage(window, WM_USER, WPARAM(i), 1); }));
        result.guard = std::min(result.guard, ns_per_call([&](int i) {
            return w16::call_program([&] { return direct(window, WM_USER, WPARAM(i), 1); });
        }));
        result.direct = std::min(result.direct, ns_per_call([&](int i) { return direct(window, WM_USER, WPARAM(i), 1); }));
    }
    return 0;
}

}  // namespace

int main() {
    {
        w16::test::TestSession s;
        s.start(bench_task);
        s.run_until_idle();
    }
    std::printf("SendMessage to the task's own window: %7.1f ns, %6.1f x a direct call\n", result.send,
                result.send / result.direct);
    std::printf("the fault guard around a direct call:  %7.1f ns, %6.1f x a direct call\n", result.guard,
                result.guard / result.direct);
    std::printf("a direct call of the window procedure: %7.1f ns\n", result.direct);
    return 0;
}
