// A session with a display and nothing to do: how often it wakes, what it presents, and
// that its programs see no difference. The display is the test's own, with a clock that
// only its waits move, so every count is exact.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kernel/scheduler.h"
#include "screen/backend.h"
#include "system/driver.h"
#include "system/session.h"
#include "user/window_manager.h"

namespace {

class TestDisplay final : public w16::Backend {
public:
    const char* name() const override { return "test display"; }
    bool real_time() const override { return true; }
    uint64_t clock_ms() const override { return clock; }
    void present(const w16::Surface&, const w16::Region& damage) override {
        presents.push_back(damage.rects());
    }
    bool poll(w16::InputEvent&) override { return false; }
    void wait(int timeout_ms) override {
        ++waits;
        // Every wait in these tests has an end: the stretch's.
        ASSERT_GE(timeout_ms, 0) << "a sleep without end";
        clock += uint64_t(timeout_ms);
    }
    void wake() override {}

    uint64_t clock = 0;
    int waits = 0;
    std::vector<std::vector<w16::Rect>> presents;
};

// What the program does: the console's loop, polling PeekMessage without end.
struct Program {
    bool caret = false;
    bool timer = false;
};
Program program;
HWND window = 0;
int polls = 0;  // PeekMessage calls that found nothing
int ticks = 0;

constexpr int kCaretX = 8, kCaretY = 24, kCaretWidth = 2, kCaretHeight = 16;

LRESULT proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_TIMER) ++ticks;
    if (m == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProc(h, m, w, l);
}

INT poller(HINSTANCE inst, HINSTANCE, LPSTR, INT) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = inst;
    wc.hbrBackground = GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = "idle";
    RegisterClass(&wc);
    window = CreateWindow("idle", "Idle", WS_OVERLAPPEDWINDOW, 40, 30, 300, 200, 0, 0, inst, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    if (program.caret) {
        CreateCaret(window, 0, kCaretWidth, kCaretHeight);
        SetCaretPos(kCaretX, kCaretY);
        ShowCaret(window);
    }
    if (program.timer) SetTimer(window, 1, 1000, nullptr);
    MSG msg;
    for (;;) {
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) return 0;
            DispatchMessage(&msg);
        }
        ++polls;
    }
}

struct Stretch {
    int waits = 0;
    std::vector<std::vector<w16::Rect>> presents;
    int polls = 0;
    int ticks = 0;
    w16::Rect caret;  // the caret's cell on the screen
};

// Starts the program at session time 0, lets it settle, then runs 10 s of session time
// as the launcher does with --time and counts what the session did meanwhile.
Stretch idle_for_ten_seconds(Program p) {
    program = p;
    auto owned = std::make_unique<TestDisplay>();
    TestDisplay& display = *owned;
    w16::SessionOptions so;
    so.backend = std::move(owned);
    w16::Session session(std::move(so));
    w16::Scheduler& s = session.scheduler();
    s.start_function(poller, "");
    s.run_until_idle();
    const int polls_before = polls;
    Stretch r;
    const uint64_t end = s.now() + 10000;
    while (s.now() < end) s.pump_real_time(int(end - s.now()));
    r.waits = display.waits;
    // The first present is the first frame, made before the stretch's first sleep.
    EXPECT_FALSE(display.presents.empty());
    if (!display.presents.empty()) r.presents.assign(display.presents.begin() + 1, display.presents.end());
    r.polls = polls - polls_before;
    r.ticks = ticks;
    const w16::Rect client = session.wm().window(window)->client;
    r.caret = w16::Rect{kCaretX, kCaretY, kCaretX + kCaretWidth, kCaretY + kCaretHeight}.offset(
        client.left, client.top);
    EXPECT_TRUE(w16::Driver(session).close_all());
    return r;
}

std::string text(const std::vector<w16::Rect>& rects) {
    std::string s;
    for (const w16::Rect& r : rects)
        s += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
             std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
    return s;
}

// A program that computes between polls, showing nothing until it is done, is at work:
// it runs to its end without input or a timer to wake it, as Windows lets it.
int steps_computed = 0;
INT computer(HINSTANCE inst, HINSTANCE, LPSTR, INT) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = inst;
    wc.lpszClassName = "computer";
    RegisterClass(&wc);
    window = CreateWindow("computer", "Computer", WS_OVERLAPPEDWINDOW, 40, 30, 300, 200, 0, 0, inst, nullptr);
    ShowWindow(window, SW_SHOWNORMAL);
    MSG msg;
    for (steps_computed = 0; steps_computed < 10; ++steps_computed) {
        timespec start{}, now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
        do clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        while ((now.tv_sec - start.tv_sec) * 1000000000L + (now.tv_nsec - start.tv_nsec) < 5000000L);
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
    return 0;
}

TEST(Idle, AProgramComputingBetweenPollsRunsOn) {
    auto owned = std::make_unique<TestDisplay>();
    w16::SessionOptions so;
    so.backend = std::move(owned);
    w16::Session session(std::move(so));
    w16::Scheduler& s = session.scheduler();
    HTASK t = s.start_function(computer, "");
    s.run_until_idle();
    for (int turn = 0; turn < 100 && s.task(t); ++turn) s.pump_real_time(1000);
    EXPECT_EQ(steps_computed, 10);
    EXPECT_EQ(s.task(t), nullptr) << "the program ended";
}

TEST(Idle, WithoutACaretTheSessionSleepsThroughAndPresentsNothing) {
    Stretch r = idle_for_ten_seconds({});
    EXPECT_EQ(r.waits, 1);  // one sleep, to the stretch's end
    EXPECT_TRUE(r.presents.empty());
    EXPECT_EQ(r.polls, 0);
}

TEST(Idle, ABlinkWakesTheSessionOnlyToPresentTheCaretsCell) {
    Stretch r = idle_for_ten_seconds({.caret = true});
    // The caret turns on or off every 500 ms: 20 times in the stretch, the last at its end.
    EXPECT_EQ(r.waits, 20);
    ASSERT_EQ(r.presents.size(), 19u);
    for (const auto& p : r.presents) EXPECT_EQ(text(p), text({r.caret}));
    // A blink is the screen's own: the program is not run for it.
    EXPECT_EQ(r.polls, 0);
}

TEST(Idle, TimersStillFallDueAndWakeTheirProgram) {
    Stretch r = idle_for_ten_seconds({.caret = true, .timer = true});
    EXPECT_EQ(r.ticks, 10);
    // Ticks fall on blinks, so they cost no wake-up of their own.
    EXPECT_EQ(r.waits, 20);
    for (const auto& p : r.presents) EXPECT_EQ(text(p), text({r.caret}));
    // Each tick gives the program its message and then one "no message" answer.
    EXPECT_EQ(r.polls, 10);
}

// Without a display, a session on the wall clock (one that others may join) sleeps the
// same way: until a wake-up, its time, or input on the descriptor it watches.
TEST(Idle, AWallClockHeadlessWaitEndsOnItsWatchedDescriptorOrAWake) {
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    auto backend = w16::make_headless_backend(true);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    struct Case {
        const char* what;
        bool watch;
        std::function<void()> act;
    };
    const Case cases[] = {
        {"input on the watched descriptor", true, [&] { ASSERT_EQ(write(pipe_fds[1], "x", 1), 1); }},
        {"a wake-up", false, [&] { backend->wake(); }},
    };
    for (const Case& c : cases) {
        backend->watch_input(c.watch ? pipe_fds[0] : -1);
        std::thread actor([&] {
            std::this_thread::sleep_for(50ms);
            c.act();
        });
        auto start = Clock::now();
        backend->wait(-1);
        auto elapsed = Clock::now() - start;
        actor.join();
        EXPECT_GE(elapsed, 40ms) << c.what;
        EXPECT_LT(elapsed, 10s) << c.what;
    }
    // The byte still waiting on the descriptor ends no wait once it is not watched.
    backend->watch_input(-1);
    auto start = Clock::now();
    backend->wait(100);
    EXPECT_GE(Clock::now() - start, 90ms);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
}

}  // namespace
