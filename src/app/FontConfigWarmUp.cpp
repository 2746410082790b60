/*
 * Runs FcInit on a background thread and counts the loads in progress, so that a waiting caller
 * can block until the count is back at zero.
 */
#include "app/FontConfigWarmUp.h"

#include <fontconfig/fontconfig.h>

#include <condition_variable>
#include <mutex>

namespace welmora::app {
namespace {

std::mutex loadingMutex;
std::condition_variable loadingEnded;
int loading = 0;

}  // namespace

FontConfigWarmUp::FontConfigWarmUp()
{
    {
        // Counted before the thread starts, so that a wait right after construction cannot see
        // zero and return early.
        const std::lock_guard lock(loadingMutex);
        ++loading;
    }
    thread_ = std::thread([] {
        FcInit();
        {
            const std::lock_guard lock(loadingMutex);
            --loading;
        }
        loadingEnded.notify_all();
    });
}

FontConfigWarmUp::~FontConfigWarmUp()
{
    thread_.join();
}

void FontConfigWarmUp::waitUntilLoaded()
{
    std::unique_lock lock(loadingMutex);
    loadingEnded.wait(lock, [] { return loading == 0; });
}

}  // namespace welmora::app
