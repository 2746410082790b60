#include "store/sql/CombinedWatch.h"

#include "store/records/ErrorText.h"

#include <QThreadPool>

namespace welmora::store {

void detail::releaseInBackground(std::shared_ptr<const void> value)
{
    if (!value) {
        return;
    }
    // The task drops its share when it runs; the thread pool ends its tasks
    // before the program does.
    QThreadPool* pool = QThreadPool::globalInstance();
    if (!pool) {
        return;  // the program is ending: freed here
    }
    pool->start([value = std::move(value)]() mutable { value.reset(); });
}

QString CombinedWatchBase::errorText() const
{
    return store::errorText(error_);
}

void CombinedWatchBase::inputChanged()
{
    if (!allDelivered()) {
        return;
    }
    if (running_) {
        dirty_ = true;
        return;
    }
    runLoop();
}

void CombinedWatchBase::inputFailed(std::exception_ptr error)
{
    fail(std::move(error));
}

void CombinedWatchBase::published()
{
    status_ = Status::Data;
    error_ = nullptr;
    emit changed();
}

void CombinedWatchBase::fail(std::exception_ptr error)
{
    status_ = Status::Error;
    error_ = std::move(error);
    emit changed();
}

QCoro::Task<void> CombinedWatchBase::runLoop()
{
    QPointer<CombinedWatchBase> self(this);
    running_ = true;
    do {
        dirty_ = false;
        co_await combineOnce();
        if (!self) {
            co_return;
        }
    } while (dirty_);
    running_ = false;
}

}  // namespace welmora::store
