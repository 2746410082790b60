/*
 * Checks that fireNow triggers a timer without waiting, and that a repeating timer keeps running.
 */
#include "support/Timers.h"

#include <gtest/gtest.h>

#include <QTimer>

TEST(FireNow, FiresALongTimerAtOnceAndKeepsARepeatingOnesPeriod)
{
    QTimer autosave;
    autosave.setSingleShot(true);
    int saves = 0;
    QObject::connect(&autosave, &QTimer::timeout, [&saves] { ++saves; });
    // At fifteen minutes, the save counted below can only come from fireNow.
    autosave.start(900'000);
    welmora::test::fireNow(&autosave);
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(autosave.isActive());

    QTimer minute;
    minute.start(60'000);
    welmora::test::fireNow(&minute);
    EXPECT_TRUE(minute.isActive());
    EXPECT_EQ(minute.interval(), 60'000);
}
