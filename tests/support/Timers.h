#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

namespace welmora::test {

// Fires a running timer of a screen now instead of after its interval (the
// wizard's autosave, the closing banner, the calendar's minute): screens
// expose such timers for tests. A timer that is not running fails the test,
// since firing it would hide that it was never started.
inline void fireNow(QTimer* timer)
{
    ASSERT_TRUE(timer);
    ASSERT_TRUE(timer->isActive()) << "the timer is not running";
    bool fired = false;
    const auto connection = QObject::connect(timer, &QTimer::timeout, [&fired] { fired = true; });
    const int interval = timer->interval();
    timer->start(0);
    for (int i = 0; i < 100 && !fired; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QObject::disconnect(connection);
    if (timer->isActive()) {
        timer->setInterval(interval);  // a repeating timer keeps its period
    }
    EXPECT_TRUE(fired);
}

}  // namespace welmora::test
