#include "settings/core/LeftoverRemoval.h"

#include <QCoreApplication>

namespace welmora::settings {

LeftoverRemoval& LeftoverRemoval::instance()
{
    static auto* removal = new LeftoverRemoval;
    return *removal;
}

void LeftoverRemoval::start(Work work)
{
    std::lock_guard lock(mutex_);
    joinLocked();
    if (!hookedToQuit_ && QCoreApplication::instance()) {
        // Quitting must not wait for gigabytes to go, nor leave the removal
        // running while the application's objects are torn down.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit,
                         QCoreApplication::instance(), [] { LeftoverRemoval::instance().stop(); });
        hookedToQuit_ = true;
    }
    stop_ = false;
    thread_ = std::thread([this, work = std::move(work)] {
        try {
            work(stop_);
        } catch (...) {
            // What could not be removed now is removed at the next start.
        }
    });
}

void LeftoverRemoval::wait()
{
    std::lock_guard lock(mutex_);
    joinLocked();
}

void LeftoverRemoval::stop()
{
    std::lock_guard lock(mutex_);
    stop_ = true;
    joinLocked();
}

void LeftoverRemoval::joinLocked()
{
    if (thread_.joinable()) {
        thread_.join();
    }
}

}  // namespace welmora::settings
