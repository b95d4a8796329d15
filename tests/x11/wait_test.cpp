// wait(): blocks on the connection and the wake-up descriptor, never longer than asked.
#include <chrono>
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

TEST_F(WaitTest, ReturnsOnWakeFromAnotherThread) {
    std::thread waker([this] {
        std::this_thread::sleep_for(50ms);
        backend_->wake();
    });
    auto start = Clock::now();
    backend_->wait(20000);
    auto elapsed = Clock::now() - start;
    waker.join();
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

TEST_F(WaitTest, ReturnsOnInput) {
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

}  // namespace
}  // namespace w16
