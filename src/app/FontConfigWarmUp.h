#pragma once

#include <thread>

namespace welmora::app {

// Loads the desktop's font configuration on a thread of its own while the
// program starts, so that the first text of the first window does not wait
// for it (reading the configuration and the font caches takes some
// milliseconds). Fontconfig may load on any thread, also while another
// thread loads it; whichever finishes first is kept. Made first thing in
// main, before the application object; waits for the thread when it ends.
class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

private:
    std::thread thread_;
};

}  // namespace welmora::app
