// SIGINT, SIGTERM and SIGHUP end a session cleanly: they are taken on a thread of their
// own, never inside whatever code they happen to interrupt, and the session is told to
// stop; its driver then ends it as it ends any session. A second one, while a session
// that will not stop is still ending, ends the process at once.
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace w16 {

class SignalWatch {
public:
    // Blocks the signals in this thread and in every thread it starts from now on, so
    // it must be made before the session's tasks are started. on_signal runs on the
    // watching thread.
    explicit SignalWatch(std::function<void()> on_signal);
    ~SignalWatch();
    SignalWatch(const SignalWatch&) = delete;
    SignalWatch& operator=(const SignalWatch&) = delete;

    // The signal that asked the session to end; 0 while none has.
    int received() const { return received_.load(); }

    // Ends the process by that signal, as if it had not been caught, so that a shell or
    // a parent sees which signal ended it (a shell's status is 128 plus its number).
    // Nothing is flushed: a caller that has output pending flushes it first.
    [[noreturn]] static void end_process_by(int number);

private:
    void watch();

    std::function<void()> on_signal_;
    std::atomic<int> received_{0};
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// "SIGTERM" and the like.
const char* signal_name(int signal);

}  // namespace w16
