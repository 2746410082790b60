#include "shell/WindowPlacement.h"

#include <gtest/gtest.h>

using welmora::shell::defaultPlacement;
using welmora::shell::fitsAScreen;
using welmora::shell::Placement;

namespace {

TEST(WindowPlacement, TheDefaultSizeIsCentredOrTheWholeScreenWhenItDoesNotFit)
{
    const QSize size(1280, 800);
    struct Case {
        QRect available;
        QRect geometry;
        bool maximized;
    };
    const Case cases[] = {
        // A screen smaller in one direction only: the whole of it.
        {{0, 0, 1366, 768}, {0, 0, 1366, 768}, true},
        {{0, 0, 1100, 900}, {0, 0, 1100, 900}, true},
        // A panel at the top of a second screen on the right.
        {{1920, 32, 1366, 736}, {1920, 32, 1366, 736}, true},
        {{0, 0, 1920, 1080}, {320, 140, 1280, 800}, false},
        {{0, 0, 1280, 800}, {0, 0, 1280, 800}, false},
        {{2560, 0, 1920, 1050}, {2880, 125, 1280, 800}, false},
    };
    for (const Case& c : cases) {
        const Placement placement = defaultPlacement(c.available, size);
        EXPECT_EQ(placement.geometry, c.geometry) << c.available.x() << "," << c.available.width();
        EXPECT_EQ(placement.maximized, c.maximized) << c.available.width();
    }
}

TEST(WindowPlacement, ARememberedPlaceFitsOnlyWhollyInsideOneScreen)
{
    const QList<QRect> screens{{0, 0, 1920, 1050}, {1920, 0, 1366, 768}};
    struct Case {
        QRect geometry;
        bool fits;
    };
    const Case cases[] = {
        {{100, 80, 1280, 800}, true},
        {{1920, 0, 1366, 768}, true},
        // Across the two screens, below the smaller one, past the left edge.
        {{1500, 80, 1280, 800}, false},
        {{1950, 20, 1200, 760}, false},
        {{-40, 80, 1280, 800}, false},
        // A screen that is no longer connected.
        {{3400, 0, 1280, 800}, false},
        {{}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fitsAScreen(c.geometry, screens), c.fits) << c.geometry.x() << "," << c.geometry.y();
    }
}

}  // namespace
