#pragma once

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <optional>
#include <stdexcept>

namespace welmora::test {

namespace detail {

template <class T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::optional<T>& out, std::exception_ptr& error,
                        bool& done, QEventLoop& loop)
{
    try {
        T value = co_await std::move(task);
        out.emplace(std::move(value));
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline QCoro::Task<void> driveVoid(QCoro::Task<void> task, std::exception_ptr& error, bool& done,
                                   QEventLoop& loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        error = std::current_exception();
    }
    done = true;
    loop.quit();
}

inline void spin(bool& done, QEventLoop& loop, int timeoutMs)
{
    if (done) {
        return;
    }
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    loop.exec();
    if (!done) {
        throw std::runtime_error("task did not finish in time");
    }
}

}  // namespace detail

// Runs the event loop until the task has finished; returns its value or
// rethrows its error. Only for tests: the program itself never blocks.
template <class T>
T await(QCoro::Task<T> task, int timeoutMs = 30000)
{
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        detail::driveVoid(std::move(task), error, done, loop);
        detail::spin(done, loop, timeoutMs);
        if (error) {
            std::rethrow_exception(error);
        }
    } else {
        std::optional<T> out;
        detail::drive(std::move(task), out, error, done, loop);
        detail::spin(done, loop, timeoutMs);
        if (error) {
            std::rethrow_exception(error);
        }
        return std::move(*out);
    }
}

// Processes events until `condition` holds or the time is up; returns whether it holds.
template <class F>
bool waitUntil(F condition, int timeoutMs = 10000)
{
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + timeoutMs;
    while (!condition()) {
        if (QDateTime::currentMSecsSinceEpoch() > deadline) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Delivers what is already posted, and what that posts in turn (the layout
// requests after a resize, the relayouts they ask for), without waiting for
// anything new to arrive.
inline void deliverPosted()
{
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

}  // namespace welmora::test
