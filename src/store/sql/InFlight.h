#pragma once

#include <QCoro/QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace welmora::store {

// Makes overlapping first calls share one run: while a run is under way,
// every further caller waits for it and gets the same value or error, so a
// value that must be made once (a device id, a key) is not made twice. Used
// on one thread; the owner must outlive the runs it starts.
template <class T>
class InFlight {
public:
    bool isRunning() const { return static_cast<bool>(run_); }

    // Awaits the run under way, or starts `start()` (which returns a
    // QCoro::Task<T>) as the new one.
    template <class Start>
    QCoro::Task<T> join(Start start);

private:
    struct Run {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;

        T result() const
        {
            if (error) {
                std::rethrow_exception(error);
            }
            return *value;
        }
        void finish()
        {
            done = true;
            for (std::coroutine_handle<> h : std::exchange(waiters, {})) {
                h.resume();
            }
        }
    };

    // Holds a plain pointer: GCC 12 may destroy the temporary awaiter of a
    // co_await twice, so it must have nothing to release. The caller's frame
    // keeps the run alive.
    struct Wait {
        Run* run;
        bool await_ready() const noexcept { return run->done; }
        void await_suspend(std::coroutine_handle<> h) { run->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };

    std::shared_ptr<Run> run_;
};

template <class T>
template <class Start>
QCoro::Task<T> InFlight<T>::join(Start start)
{
    std::shared_ptr<Run> run = run_;
    if (run) {
        co_await Wait{run.get()};
        co_return run->result();
    }
    run = std::make_shared<Run>();
    run_ = run;
    try {
        T value = co_await start();
        run->value.emplace(std::move(value));
    } catch (...) {
        run->error = std::current_exception();
    }
    run_.reset();
    run->finish();
    co_return run->result();
}

}  // namespace welmora::store
