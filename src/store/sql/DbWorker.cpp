/*
 * Runs database work on a thread of its own: post() queues a job, takeNext() picks the next one
 * that may run, runJob() executes it, and loop() sends the completion to the receiver's thread,
 * where the waiting coroutine resumes. The queue, the active transaction, the garbage and the
 * stall settings are shared under mutex_. Calls from outside change them under that lock and then
 * notify, so that takeNext() looks at everything again.
 */
#include "store/sql/DbWorker.h"

#include "store/sql/SqlErrors.h"
#include "store/sql/SqliteConnection.h"

#include <QMetaObject>

namespace welmora::store {

// thread_ is declared last and so is built last: loop() starts at once and uses the mutex, the
// queue and the flags.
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
    // Joined with the mutex released, because takeNext() needs it to see stopping_; joining under
    // the lock would deadlock.
    thread_.join();
}

detail::JobAwaiter DbWorker::post(quint64 tx, Body body, QString sql)
{
    auto state = std::make_shared<detail::JobState>();
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(Job{tx, std::move(body), state, std::move(sql), Clock::now(), false});
    }
    wake_.notify_all();
    return detail::JobAwaiter{state};
}

void DbWorker::setStallReporter(std::chrono::milliseconds limit, StallReporter reporter)
{
    {
        std::lock_guard lock(mutex_);
        stallLimit_ = limit;
        stallReporter_ = std::move(reporter);
    }
    wake_.notify_all();
}

void DbWorker::releaseLater(std::shared_ptr<const void> value)
{
    {
        std::lock_guard lock(mutex_);
        garbage_.push_back(std::move(value));
    }
    wake_.notify_all();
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
    // runJob() tests this before it touches connection_, so a later job gets
    // DatabaseClosedException instead of a null connection.
    closed_ = true;
}

void DbWorker::collectStalls(Clock::time_point now, std::vector<Stall>& stalls)
{
    if (activeTx_ == 0 || !stallReporter_) {
        return;
    }
    for (Job& job : queue_) {
        if (job.tx == activeTx_ || job.reported) {
            continue;
        }
        // The cast drops fractions: with a limit of 2000 ms, a wait of 1999.9 ms counts as 1999
        // and is not reported yet.
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - job.queuedAt);
        if (waited >= stallLimit_) {
            job.reported = true;
            stalls.push_back(Stall{job.sql, waited});
        }
    }
}

std::optional<DbWorker::Clock::time_point> DbWorker::nextStallCheck() const
{
    std::optional<Clock::time_point> next;
    if (activeTx_ == 0 || !stallReporter_) {
        return next;
    }
    for (const Job& job : queue_) {
        // A reported job must be skipped: its due time has passed, so wait_until() would return at
        // once and takeNext() would spin.
        if (job.tx != activeTx_ && !job.reported) {
            const Clock::time_point due = job.queuedAt + stallLimit_;
            if (!next || due < *next) {
                next = due;
            }
        }
    }
    return next;
}

DbWorker::Job DbWorker::rollbackJob()
{
    // Runs as a job of no transaction: activeTx_ is already 0.
    Job job;
    // The job carries no state, so an error here is dropped by runJob() and loop() resumes no one.
    job.body = [](SqliteConnection& c) {
        if (c.inTransaction()) {
            c.executeScript(QStringLiteral("ROLLBACK"));
        }
    };
    return job;
}

bool DbWorker::takeNext(Job& job)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!garbage_.empty()) {
            std::vector<std::shared_ptr<const void>> dropped = std::move(garbage_);
            garbage_.clear();
            // Values are destroyed with the lock released, so freeing a large one does not hold up
            // post().
            lock.unlock();
            dropped.clear();
            lock.lock();
            continue;
        }
        std::vector<Stall> stalls;
        if (!stopping_) {
            collectStalls(Clock::now(), stalls);
        }
        if (!stalls.empty()) {
            // Copied under the lock, since setStallReporter() may replace the original while the
            // reports are made.
            const StallReporter reporter = stallReporter_;
            lock.unlock();
            for (const Stall& stall : stalls) {
                reporter(stall.sql, stall.waited);
            }
            lock.lock();
            continue;
        }
        // With transaction 7 active and jobs of 0, 7, 7 queued, the second is taken and the first
        // keeps its place at the front.
        for (auto it = queue_.begin(); it != queue_.end(); ++it) {
            // Outside a transaction every job may run (a job of a transaction
            // that has ended fails in runJob); inside one only its own jobs.
            if (activeTx_ == 0 || it->tx == activeTx_) {
                job = std::move(*it);
                queue_.erase(it);
                draining_ = stopping_;
                return true;
            }
        }
        if (stopping_) {
            draining_ = true;
            if (activeTx_ == 0) {
                return false;  // nothing is queued any more
            }
            // The open transaction has nothing queued, and its body, which
            // runs on the thread that is stopping us, will send nothing more.
            activeTx_ = 0;
            job = rollbackJob();
            return true;
        }
        if (const auto due = nextStallCheck()) {
            wake_.wait_until(lock, *due);
        } else {
            wake_.wait(lock);
        }
    }
}

void DbWorker::runJob(Job& job)
{
    try {
        if (closed_) {
            throw DatabaseClosedException();
        }
        if (!openTried_) {
            // Set before the call, so an opener that throws is not tried again; its error is kept
            // for later jobs.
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
        // A late job of transaction 7, when activeTx_ is back to 0, fails here instead of running
        // outside any transaction.
        if (job.tx != 0 && job.tx != activeTx_) {
            throw DataException(QStringLiteral("Transakcja została już zakończona."));
        }
        job.body(*connection_);
    } catch (...) {
        if (job.state) {
            job.state->error = std::current_exception();
        }
    }
}

void DbWorker::loop()
{
    Job job;
    while (takeNext(job)) {
        runJob(job);
        auto state = std::move(job.state);
        // Destroys the body and what it captured on this thread, before the caller can resume.
        job = Job{};
        // While stopping, nobody is left to resume: the receiver is going away.
        if (state && !draining_) {
            QMetaObject::invokeMethod(
                receiver_, [state] { state->finish(); }, Qt::QueuedConnection);
        }
    }
    connection_.reset();
}

}  // namespace welmora::store
