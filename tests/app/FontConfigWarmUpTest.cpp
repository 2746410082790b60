#include "app/FontConfigWarmUp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <vector>

using welmora::app::FontConfigWarmUp;

// The window thread waits for the warm-ups that are loading and for nothing
// else: it comes back whether none was started, one or two are running, or
// they have ended, and a later warm-up is waited for again.
TEST(FontConfigWarmUp, TheWaitEndsWithTheLoadsInProgress)
{
    struct Case {
        const char* name;
        int running;
        int ended;
    };
    const Case cases[] = {
        {"none started", 0, 0},
        {"one running", 1, 0},
        {"two running", 2, 0},
        {"one ended", 0, 1},
        {"one ended, one running", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < c.ended; ++i) {
            const FontConfigWarmUp ended;
        }
        std::vector<std::unique_ptr<FontConfigWarmUp>> running;
        for (int i = 0; i < c.running; ++i) {
            running.push_back(std::make_unique<FontConfigWarmUp>());
        }
        std::future<void> wait = std::async(std::launch::async, &FontConfigWarmUp::waitUntilLoaded);
        // A hang is a failure here, not a stuck test program.
        ASSERT_EQ(wait.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    }
}
