#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace welmora::store {

class SqliteConnection;

namespace detail {

// What one job hands back to the coroutine that waits for it. Written on the
// worker, read and finished on the thread that waits.
struct JobState {
    std::exception_ptr error;
    bool done = false;
    std::coroutine_handle<> waiter;

    void finish()
    {
        done = true;
        if (auto h = std::exchange(waiter, {})) {
            h.resume();
        }
    }
};

struct JobAwaiter {
    std::shared_ptr<JobState> state;
    bool await_ready() const noexcept { return state->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { state->waiter = h; }
    void await_resume() const
    {
        if (state->error) {
            std::rethrow_exception(state->error);
        }
    }
};

}  // namespace detail

// The thread that owns the database connection. Jobs run one at a time in the
// order they arrive; while a transaction is open only that transaction's jobs
// run and every other job waits. The connection is opened by the first job; an
// opening that failed fails every later job with the same error.
//
// A job that has waited longer than the stall limit behind an open
// transaction is reported once, with its SQL: when the transaction's body is
// itself waiting for that job, neither ever ends.
//
// On destruction the worker finishes the job it is running, rolls back a
// transaction that has no job of its own queued (its body will not run
// again), runs the jobs still queued, and closes the connection. Their
// callers are not resumed: the object that would resume them is going away.
class DbWorker {
public:
    using Opener = std::function<std::unique_ptr<SqliteConnection>()>;
    using Body = std::function<void(SqliteConnection&)>;
    // Called on the worker thread with the SQL of a job and how long it has waited.
    using StallReporter = std::function<void(const QString& sql, std::chrono::milliseconds waited)>;

    // `receiver` lives on the waiting thread; completions are delivered through it.
    DbWorker(Opener opener, QObject* receiver);
    ~DbWorker();
    DbWorker(const DbWorker&) = delete;
    DbWorker& operator=(const DbWorker&) = delete;

    // Queues `body` for transaction `tx` (0: none) and returns what to co_await.
    // `sql` names the job in a stall report.
    detail::JobAwaiter post(quint64 tx, Body body, QString sql = {});

    void setStallReporter(std::chrono::milliseconds limit, StallReporter reporter);

    // Hands `value` to the worker, which drops it the next time it wakes: a
    // large value is then freed there instead of on the waiting thread.
    void releaseLater(std::shared_ptr<const void> value);

    // Called from inside a job: from now on only jobs of `tx` run, until 0 is set.
    void setActiveTransaction(quint64 tx);
    // Called from inside a job: closes the connection; later jobs fail.
    void closeConnection();

private:
    using Clock = std::chrono::steady_clock;

    struct Job {
        quint64 tx = 0;
        Body body;
        std::shared_ptr<detail::JobState> state;
        QString sql;
        Clock::time_point queuedAt;
        bool reported = false;
    };
    struct Stall {
        QString sql;
        std::chrono::milliseconds waited;
    };

    void loop();
    bool takeNext(Job& job);
    void collectStalls(Clock::time_point now, std::vector<Stall>& stalls);
    std::optional<Clock::time_point> nextStallCheck() const;
    void runJob(Job& job);
    Job rollbackJob();

    Opener opener_;
    QObject* receiver_;  // outlives the thread: its owner joins it first
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    std::vector<std::shared_ptr<const void>> garbage_;
    quint64 activeTx_ = 0;
    bool stopping_ = false;
    std::chrono::milliseconds stallLimit_{2000};
    StallReporter stallReporter_;

    // Touched only on the worker thread.
    std::unique_ptr<SqliteConnection> connection_;
    bool openTried_ = false;
    bool closed_ = false;
    bool draining_ = false;
    std::exception_ptr openError_;

    std::thread thread_;
};

}  // namespace welmora::store
