#pragma once

#include <QObject>
#include <QPointer>

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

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
class DbWorker {
public:
    using Opener = std::function<std::unique_ptr<SqliteConnection>()>;
    using Body = std::function<void(SqliteConnection&)>;

    // `receiver` lives on the waiting thread; completions are delivered through it.
    DbWorker(Opener opener, QObject* receiver);
    ~DbWorker();
    DbWorker(const DbWorker&) = delete;
    DbWorker& operator=(const DbWorker&) = delete;

    // Queues `body` for transaction `tx` (0: none) and returns what to co_await.
    detail::JobAwaiter post(quint64 tx, Body body);

    // Called from inside a job: from now on only jobs of `tx` run, until 0 is set.
    void setActiveTransaction(quint64 tx);
    // Called from inside a job: closes the connection; later jobs fail.
    void closeConnection();

private:
    struct Job {
        quint64 tx;
        Body body;
        std::shared_ptr<detail::JobState> state;
    };

    void loop();
    bool takeNext(Job& job);
    void runJob(Job& job);

    Opener opener_;
    QObject* receiver_;  // outlives the thread: its owner joins it first
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    quint64 activeTx_ = 0;
    bool stopping_ = false;

    // Touched only on the worker thread.
    std::unique_ptr<SqliteConnection> connection_;
    bool openTried_ = false;
    bool closed_ = false;
    std::exception_ptr openError_;

    std::thread thread_;
};

}  // namespace welmora::store
