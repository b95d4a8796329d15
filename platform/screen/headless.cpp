// The headless backend: nothing is shown and input comes from scripts; session time is
// virtual, so waiting costs nothing.
#include <poll.h>

#include "screen/backend.h"
#include "screen/event_fd.h"

namespace w16 {

namespace {

class HeadlessBackend final : public Backend {
public:
    explicit HeadlessBackend(bool real_time) : real_time_(real_time) {}
    const char* name() const override { return "headless"; }
    bool real_time() const override { return real_time_; }
    void present(const Surface&, const Region&) override {}
    // Nothing is shown, so nothing need blink: the caret costs a session no turn.
    bool blinks_caret() const override { return true; }
    bool poll(InputEvent&) override { return false; }
    void wait(int timeout_ms) override {
        if (!real_time_) return;
        // Without its descriptor (none could be made) a wake-up would be lost: the wait
        // then looks again every tenth of a second, so that a signal still ends it.
        if (wake_.fd() < 0 && (timeout_ms < 0 || timeout_ms > 100)) timeout_ms = 100;
        pollfd fds[2] = {{wake_.fd(), POLLIN, 0}, {watched_, POLLIN, 0}};
        int n = ::poll(fds, 2, timeout_ms < 0 ? -1 : timeout_ms);
        if (n > 0 && (fds[0].revents & POLLIN)) wake_.clear();
    }
    void wake() override { wake_.signal(); }
    void watch_input(int fd) override { watched_ = fd; }

private:
    bool real_time_;
    EventFd wake_;
    int watched_ = -1;
};

}  // namespace

std::unique_ptr<Backend> make_headless_backend(bool real_time) {
    return std::make_unique<HeadlessBackend>(real_time);
}

}  // namespace w16
