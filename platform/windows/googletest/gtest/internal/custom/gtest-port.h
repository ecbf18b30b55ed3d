// googletest's own hook for a port, taken before its copy of this header
// when googletest is built for Windows with the compilers of the win32
// thread model. They have no std::mutex, which googletest's Notification
// takes; it is used only by the threads of googletest's own tests, and the
// host tests start none, so here it is a flag.
#pragma once

#include <atomic>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

class Notification {
public:
    Notification() = default;
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify() { notified_.store(true, std::memory_order_release); }
    void WaitForNotification() {
        while (!notified_.load(std::memory_order_acquire)) {
        }
    }

private:
    std::atomic<bool> notified_{false};
};

}  // namespace internal
}  // namespace testing
