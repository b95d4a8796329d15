// A wake-up that a poll() can wait on beside other descriptors: signal() from any
// thread makes the descriptor readable until clear().
#pragma once

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace w16 {

class EventFd {
public:
    EventFd() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~EventFd() {
        if (fd_ >= 0) close(fd_);
    }
    EventFd(const EventFd&) = delete;
    EventFd& operator=(const EventFd&) = delete;
    int fd() const { return fd_; }
    void signal() const {
        uint64_t one = 1;
        // Only a counter at its limit refuses, and then a wake-up is pending anyway.
        [[maybe_unused]] ssize_t n = write(fd_, &one, sizeof one);
    }
    void clear() const {
        uint64_t count;
        [[maybe_unused]] ssize_t n = read(fd_, &count, sizeof count);
    }

private:
    int fd_;
};

}  // namespace w16
