// The baton: only its holder runs. Tasks live on host threads of their own, but the
// session passes control between them (and its own driver thread) explicitly, so that
// from a program's point of view there is exactly one thread, as on Windows 3.0.
#pragma once

#include <condition_variable>
#include <mutex>

namespace w16 {

class Baton {
public:
    using Holder = const void*;

    // Gives the baton to next and returns at once (the caller must then wait or end).
    void pass(Holder next) {
        std::lock_guard lock(mutex_);
        holder_ = next;
        changed_.notify_all();
    }
    // Gives the baton to next and blocks until it comes back to self.
    void pass_and_wait(Holder self, Holder next) {
        std::unique_lock lock(mutex_);
        holder_ = next;
        changed_.notify_all();
        changed_.wait(lock, [&] { return holder_ == self; });
    }
    void wait_for(Holder self) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return holder_ == self; });
    }
    Holder holder() const {
        std::lock_guard lock(mutex_);
        return holder_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Holder holder_ = nullptr;
};

}  // namespace w16
