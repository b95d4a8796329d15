// An X server that goes away under the backend: Xlib must not end the process, and the
// loss comes to the session once, as a quit with a reason.
#include <chrono>

#include "x11/backend_fixture.h"

namespace w16::testing {
namespace {

// With or without a caret blinking (every 20 ms, sent from inside the waits).
class ServerLostTest : public BackendTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ServerLostTest, IsOneQuitWithAReasonAndNothingAfter) {
    EXPECT_EQ(backend_->lost_reason(), "");
    if (GetParam()) backend_->set_caret(Region(Rect{4, 4, 6, 20}), backend_->clock_ms(), 20);
    probe_.reset();  // Xlib would end the test process over the probe's broken connection
    server_->kill_now();

    std::vector<InputEvent> events;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (events.empty() && std::chrono::steady_clock::now() < deadline) {
        backend_->wait(100);
        InputEvent e;
        while (backend_->poll(e)) events.push_back(e);
    }
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, InputEvent::Kind::quit);
    EXPECT_NE(backend_->lost_reason().find("went away"), std::string::npos) << backend_->lost_reason();

    // Whatever the session still does goes nowhere, and waits still end.
    Surface screen(kWidth, kHeight);
    Region all;
    all.add(Rect{0, 0, kWidth, kHeight});
    backend_->present(screen, all);
    backend_->set_title("after");
    backend_->set_cursor(CursorImage{});
    backend_->set_caret(Region(Rect{8, 8, 10, 24}), backend_->clock_ms(), 20);
    backend_->flush();
    backend_->sync();
    auto before = std::chrono::steady_clock::now();
    backend_->wait(50);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(40));
    InputEvent e;
    EXPECT_FALSE(backend_->poll(e));
    backend_.reset();  // closing the broken connection keeps the process too
}

INSTANTIATE_TEST_SUITE_P(Caret, ServerLostTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Blinking" : "None";
                         });

}  // namespace
}  // namespace w16::testing
