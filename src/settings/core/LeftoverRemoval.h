#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

namespace welmora::settings {

// The removal of what a restore left behind (the replaced data, work copies),
// on a thread of its own, so that nobody waits for it: it starts once a
// restore has answered and at start-up. At most one runs at a time in the
// process. It stops between two files when the application quits, and what
// it has not removed yet is removed at the next start.
class LeftoverRemoval {
public:
    using Work = std::function<void(const std::atomic_bool& stop)>;

    // The one removal of the process (never destroyed: it may still run while
    // the process ends without quitting the application).
    static LeftoverRemoval& instance();

    // Runs `work` on the removal's thread, after the one that runs now has
    // ended. Failures of `work` are swallowed: what is left goes next time.
    void start(Work work);
    // Waits until the removal that runs now, if any, has ended.
    void wait();
    // Asks the running removal to stop and waits for it.
    void stop();
    // Whether the removal has been asked to stop (since its start).
    bool stopping() const { return stop_; }

private:
    LeftoverRemoval() = default;
    void joinLocked();

    std::mutex mutex_;
    std::thread thread_;
    std::atomic_bool stop_{false};
    bool hookedToQuit_ = false;
};

}  // namespace welmora::settings
