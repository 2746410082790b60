#include "store/sql/DbWorker.h"

#include "store/sql/SqlErrors.h"
#include "store/sql/SqliteConnection.h"

#include <QMetaObject>

namespace welmora::store {

DbWorker::DbWorker(Opener opener, QObject* receiver)
    : opener_(std::move(opener)), receiver_(receiver), thread_([this] { loop(); })
{
}

DbWorker::~DbWorker()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

detail::JobAwaiter DbWorker::post(quint64 tx, Body body)
{
    auto state = std::make_shared<detail::JobState>();
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Job{tx, std::move(body), state});
    }
    wake_.notify_all();
    return detail::JobAwaiter{state};
}

void DbWorker::setActiveTransaction(quint64 tx)
{
    {
        std::lock_guard lock(mutex_);
        activeTx_ = tx;
    }
    wake_.notify_all();
}

void DbWorker::closeConnection()
{
    connection_.reset();
    closed_ = true;
}

bool DbWorker::takeNext(Job& job)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (stopping_) {
            return false;
        }
        for (auto it = queue_.begin(); it != queue_.end(); ++it) {
            // Outside a transaction every job may run (a job of a transaction
            // that has ended fails in runJob); inside one only its own jobs.
            if (activeTx_ == 0 || it->tx == activeTx_) {
                job = std::move(*it);
                queue_.erase(it);
                return true;
            }
        }
        wake_.wait(lock);
    }
}

void DbWorker::runJob(Job& job)
{
    try {
        if (closed_) {
            throw DatabaseClosedException();
        }
        if (!openTried_) {
            openTried_ = true;
            try {
                connection_ = opener_();
            } catch (...) {
                openError_ = std::current_exception();
            }
        }
        if (openError_) {
            std::rethrow_exception(openError_);
        }
        if (job.tx != 0 && job.tx != activeTx_) {
            throw DataException(QStringLiteral("Transakcja została już zakończona."));
        }
        job.body(*connection_);
    } catch (...) {
        job.state->error = std::current_exception();
    }
}

void DbWorker::loop()
{
    Job job;
    while (takeNext(job)) {
        runJob(job);
        auto state = std::move(job.state);
        job = Job{};
        QMetaObject::invokeMethod(
            receiver_, [state] { state->finish(); }, Qt::QueuedConnection);
    }
    connection_.reset();
}

}  // namespace welmora::store
