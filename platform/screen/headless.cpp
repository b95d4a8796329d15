// The headless backend: nothing is shown and input comes from scripts; session time is
// virtual, so waiting costs nothing.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "screen/backend.h"

namespace w16 {

namespace {

class HeadlessBackend final : public Backend {
public:
    explicit HeadlessBackend(bool real_time) : real_time_(real_time) {}
    const char* name() const override { return "headless"; }
    bool real_time() const override { return real_time_; }
    void present(const Surface&, const Region&) override {}
    bool poll(InputEvent&) override { return false; }
    void wait(int timeout_ms) override {
        if (!real_time_) return;
        std::unique_lock lock(mutex_);
        auto woken = [&] { return woken_; };
        if (timeout_ms < 0) wake_.wait(lock, woken);
        else wake_.wait_for(lock, std::chrono::milliseconds(timeout_ms), woken);
        woken_ = false;
    }
    void wake() override {
        std::lock_guard lock(mutex_);
        woken_ = true;
        wake_.notify_all();
    }

private:
    bool real_time_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool woken_ = false;
};

}  // namespace

std::unique_ptr<Backend> make_headless_backend(bool real_time) {
    return std::make_unique<HeadlessBackend>(real_time);
}

}  // namespace w16
