// wait(): blocks on the connection and the wake-up descriptor, never longer than asked.
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "x11/backend_fixture.h"

namespace w16 {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using WaitTest = testing::BackendTest;

TEST_F(WaitTest, TimesOutWhenNothingHappens) {
    auto start = Clock::now();
    backend_->wait(150);
    EXPECT_GE(Clock::now() - start, 140ms);
    EXPECT_TRUE(drain().empty());
}

// How long a long wait lasts when another thread does this 50 ms into it.
Clock::duration wait_while(Backend& backend, const std::function<void()>& act) {
    std::thread actor([&] {
        std::this_thread::sleep_for(50ms);
        act();
    });
    auto start = Clock::now();
    backend.wait(20000);
    auto elapsed = Clock::now() - start;
    actor.join();
    return elapsed;
}

TEST_F(WaitTest, ReturnsOnWakeFromAnotherThread) {
    auto elapsed = wait_while(*backend_, [this] { backend_->wake(); });
    EXPECT_GE(elapsed, 40ms);
    EXPECT_LT(elapsed, 10s);
}

TEST_F(WaitTest, AWakeBeforeTheWaitIsKept) {
    backend_->wake();
    auto start = Clock::now();
    backend_->wait(20000);
    EXPECT_LT(Clock::now() - start, 10s);
    // ...and used up: the next wait blocks again.
    start = Clock::now();
    backend_->wait(100);
    EXPECT_GE(Clock::now() - start, 90ms);
}

// A key typed 100 ms into a long wait ends it, with or without a caret blinking (every
// 20 ms, each blink sent from inside the wait) meanwhile.
class WaitOnInputTest : public testing::BackendTest, public ::testing::WithParamInterface<bool> {};

TEST_P(WaitOnInputTest, ReturnsOnInput) {
    if (GetParam()) backend_->set_caret(Region(Rect{4, 4, 6, 20}), backend_->clock_ms(), 20);
    xdotool({"windowfocus", "--sync", window_id()});
    drain();
    std::thread typist([this] {
        std::this_thread::sleep_for(100ms);
        testing::run_program({"xdotool", "key", "a"});
    });
    auto start = Clock::now();
    backend_->wait(20000);
    auto elapsed = Clock::now() - start;
    typist.join();
    EXPECT_LT(elapsed, 10s);
    std::vector<InputEvent> events = drain();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().kind, InputEvent::Kind::key);
    EXPECT_EQ(events.front().vk, 'A');
}

INSTANTIATE_TEST_SUITE_P(Caret, WaitOnInputTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Blinking" : "None";
                         });

// After a round trip the events sit in the client library's queue, not on the socket;
// wait() must see them there.
TEST_F(WaitTest, ReturnsAtOnceWhenEventsAreQueued) {
    xdotool({"windowfocus", "--sync", window_id()});
    drain();
    xdotool({"key", "b"});
    backend_->sync();
    auto start = Clock::now();
    backend_->wait(20000);
    EXPECT_LT(Clock::now() - start, 10s);
    InputEvent e;
    ASSERT_TRUE(backend_->poll(e));
    EXPECT_EQ(e.vk, 'B');
}

// A wait that found nothing lets the poll after it skip reading the connection; what
// comes next is not lost but ends the next wait.
TEST_F(WaitTest, InputAfterAQuietWaitEndsTheNextWait) {
    xdotool({"windowfocus", "--sync", window_id()});
    drain();
    backend_->wait(50);
    xdotool({"key", "c"});
    InputEvent e;
    while (backend_->poll(e)) {
    }
    auto start = Clock::now();
    backend_->wait(20000);
    EXPECT_LT(Clock::now() - start, 10s);
    std::vector<InputEvent> events = drain();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().vk, 'C');
}

// Sending a present may take in what the server had sent meanwhile, from the socket
// into the client library: the wait after it must look there and not only at the socket.
TEST_F(WaitTest, InputTakenInWhileSendingEndsTheNextWait) {
    xdotool({"windowfocus", "--sync", window_id()});
    drain();
    backend_->wait(50);
    xdotool({"key", "d"});
    std::this_thread::sleep_for(100ms);  // for the key's event to reach the socket
    Surface screen(kWidth, kHeight);
    backend_->present(screen, Region(Rect{0, 0, 8, 8}));
    backend_->flush();
    auto start = Clock::now();
    backend_->wait(20000);
    EXPECT_LT(Clock::now() - start, 10s);
    std::vector<InputEvent> events = drain();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.front().vk, 'D');
}

TEST_F(WaitTest, ReturnsWhenAWatchedDescriptorHasInput) {
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    backend_->watch_input(pipe_fds[0]);
    auto elapsed = wait_while(*backend_, [&] { ASSERT_EQ(write(pipe_fds[1], "x", 1), 1); });
    EXPECT_GE(elapsed, 40ms);
    EXPECT_LT(elapsed, 10s);
    // Once no longer watched, it ends no wait.
    backend_->watch_input(-1);
    auto start = Clock::now();
    backend_->wait(100);
    EXPECT_GE(Clock::now() - start, 90ms);
    close(pipe_fds[0]);
    close(pipe_fds[1]);
}

}  // namespace
}  // namespace w16
