#pragma once

#include <thread>

namespace welmora::app {

// Loads the desktop's font configuration on a thread of its own while the
// program starts, so that the first text of the first window does not wait
// for all of it (reading the configuration and the font caches takes some
// milliseconds). Made first thing in main, before the application object;
// waits for the thread when it ends.
class FontConfigWarmUp {
public:
    FontConfigWarmUp();
    ~FontConfigWarmUp();
    FontConfigWarmUp(const FontConfigWarmUp&) = delete;
    FontConfigWarmUp& operator=(const FontConfigWarmUp&) = delete;

    // Returns once no warm-up of this process is loading the configuration
    // (at once when none was started or it is done). Called before the first
    // font is asked for: fontconfig does not wait for a load in progress,
    // it starts a second one of its own for a caller that comes meanwhile,
    // so the window thread would load the whole configuration again.
    static void waitUntilLoaded();

private:
    std::thread thread_;
};

}  // namespace welmora::app
