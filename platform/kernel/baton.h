// The baton: only its holder runs. Tasks live on host threads of their own, but the
// session passes control between them (and its own driver thread) explicitly, so that
// from a program's point of view there is exactly one thread, as on Windows 3.0.
#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <semaphore>
#include <vector>

namespace w16 {

class Baton {
public:
    using Holder = const void*;

    // Gives the baton to next and returns at once (the caller must then wait or end).
    void pass(Holder next) {
        std::unique_lock lock(mutex_);
        Waiter* taker = give(next);
        lock.unlock();
        if (taker) taker->wake.release();
    }
    // Gives the baton to next and blocks until it comes back to self.
    void pass_and_wait(Holder self, Holder next) {
        std::unique_lock lock(mutex_);
        Waiter* taker = give(next);
        // Listed before the baton can come back.
        Waiter* me = enlist(self);
        lock.unlock();
        if (taker) taker->wake.release();
        await(me);
    }
    void wait_for(Holder self) {
        std::unique_lock lock(mutex_);
        if (holder_ == self) return;
        Waiter* me = enlist(self);
        lock.unlock();
        await(me);
    }
    Holder holder() const {
        std::lock_guard lock(mutex_);
        return holder_;
    }

private:
    // Each waiter sleeps on a semaphore of its own, which the passer signals once the
    // lock is free: a pass wakes only the thread that takes the baton, and that thread
    // does not wake only to wait for the passer's lock. (A shared signal woke every
    // task's thread at every pass; a condition variable made each pass two sleeps.)
    // Waiters are kept for the baton's life, so a signal still on its way reaches a
    // live object even when its thread has already woken and gone on.
    struct Waiter {
        Holder self = nullptr;
        std::binary_semaphore wake{0};
    };

    // The waiter that takes the baton leaves the list here, so it is signalled once.
    Waiter* give(Holder next) {
        holder_ = next;
        auto it = std::find_if(waiting_.begin(), waiting_.end(),
                               [next](const Waiter* w) { return w->self == next; });
        if (it == waiting_.end()) return nullptr;
        Waiter* taker = *it;
        waiting_.erase(it);
        return taker;
    }
    Waiter* enlist(Holder self) {
        if (spare_.empty()) {
            all_.push_back(std::make_unique<Waiter>());
            spare_.push_back(all_.back().get());
        }
        Waiter* me = spare_.back();
        spare_.pop_back();
        me->self = self;
        waiting_.push_back(me);
        return me;
    }
    void await(Waiter* me) {
        me->wake.acquire();
        std::lock_guard lock(mutex_);
        spare_.push_back(me);
    }

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<Waiter>> all_;
    std::vector<Waiter*> spare_;
    std::vector<Waiter*> waiting_;
    Holder holder_ = nullptr;
};

}  // namespace w16
