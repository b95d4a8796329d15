// The baton: only its holder runs. Tasks live on host threads of their own, but the
// session passes control between them (and its own driver thread) explicitly, so that
// from a program's point of view there is exactly one thread, as on Windows 3.0.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace w16 {

class Baton {
public:
    using Holder = const void*;

    // Gives the baton to next and returns at once (the caller must then wait or end).
    void pass(Holder next) {
        std::lock_guard lock(mutex_);
        give(next);
    }
    // Gives the baton to next and blocks until it comes back to self.
    void pass_and_wait(Holder self, Holder next) {
        std::unique_lock lock(mutex_);
        give(next);
        wait_locked(lock, self);
    }
    void wait_for(Holder self) {
        std::unique_lock lock(mutex_);
        wait_locked(lock, self);
    }
    Holder holder() const {
        std::lock_guard lock(mutex_);
        return holder_;
    }

private:
    // Each waiter sleeps on a signal of its own, so that a pass wakes only the thread
    // that takes the baton: with one signal for all, every pass woke every task's
    // thread, and a session of many programs spent its time in the host's scheduler.
    struct Waiter {
        Holder self;
        std::condition_variable wake;
    };

    void give(Holder next) {
        holder_ = next;
        for (Waiter* w : waiters_)
            if (w->self == next) w->wake.notify_one();
    }
    void wait_locked(std::unique_lock<std::mutex>& lock, Holder self) {
        if (holder_ == self) return;
        Waiter me{self, {}};
        waiters_.push_back(&me);
        me.wake.wait(lock, [&] { return holder_ == self; });
        std::erase(waiters_, &me);
    }

    mutable std::mutex mutex_;
    std::vector<Waiter*> waiters_;
    Holder holder_ = nullptr;
};

}  // namespace w16
