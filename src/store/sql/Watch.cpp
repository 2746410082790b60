/*
 * Decides when a watch query runs again. A change to a watched table either marks a run in
 * progress as dirty, so that runLoop repeats it, or schedules a new run through the event loop.
 */
#include "store/sql/Watch.h"

#include "store/records/ErrorText.h"

namespace welmora::store {

WatchBase::WatchBase(Database& db, QSet<QString> tables, QObject* owner)
    : QObject(owner), db_(&db), tables_(std::move(tables))
{
    db.registerWatch(this);
    connect(&db, &Database::tablesChanged, this, &WatchBase::onTablesChanged);
}

QString WatchBase::errorText() const
{
    return store::errorText(error_);
}

void WatchBase::stop()
{
    stopped_ = true;
    disconnect(db_, nullptr, this, nullptr);
}

void WatchBase::start()
{
    running_ = true;
    runLoop();
}

QCoro::Task<void> WatchBase::runLoop()
{
    QPointer<WatchBase> self(this);
    for (;;) {
        co_await runOnce();
        // The watch may be deleted while the run is suspended, so no member is touched before this
        // check.
        if (!self) {
            co_return;
        }
        if (!dirty_ || stopped_) {
            break;
        }
        // Cleared before the next run, so a change arriving during that run is not lost.
        dirty_ = false;
    }
    running_ = false;
}

void WatchBase::onTablesChanged(const QSet<QString>& tables)
{
    if (stopped_ || !tables.intersects(tables_)) {
        return;
    }
    if (running_) {
        dirty_ = true;
        return;
    }
    schedule();
}

void WatchBase::schedule()
{
    if (scheduled_) {
        return;
    }
    scheduled_ = true;
    // Changes reported before the timer fires share this one run.
    QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        if (!stopped_ && !running_) {
            start();
        }
    });
}

}  // namespace welmora::store
