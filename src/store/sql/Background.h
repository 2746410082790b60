#pragma once

// Include from .cpp files only: it brings in QtConcurrent.

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace welmora::store {

namespace detail {

template <class R>
struct BackgroundOutcome {
    std::optional<R> value;
    std::exception_ptr error;
};

template <>
struct BackgroundOutcome<void> {
    std::exception_ptr error;
};

}  // namespace detail

// Runs `fn` on a thread of Qt's global pool and resumes the caller on its own
// thread with the result. An exception thrown by `fn` reaches the caller with
// its own type (QFuture alone would wrap it). `fn` must own what it uses: pass
// values, not references to the caller's frame.
template <class F>
QCoro::Task<std::invoke_result_t<F>> runInBackground(F fn)
{
    using R = std::invoke_result_t<F>;
    using Outcome = detail::BackgroundOutcome<R>;
    // The result travels as a share: a QFuture hands out only copies of its
    // result, and for a large value that copy (and freeing the one it keeps)
    // would be work on the caller's thread. `fn`, with what it captured, ends
    // on the pool thread with the task.
    QFuture<std::shared_ptr<Outcome>> future = QtConcurrent::run([work = std::move(fn)]() mutable {
        auto outcome = std::make_shared<Outcome>();
        try {
            if constexpr (std::is_void_v<R>) {
                work();
            } else {
                outcome->value.emplace(work());
            }
        } catch (...) {
            outcome->error = std::current_exception();
        }
        return outcome;
    });
    const std::shared_ptr<Outcome> outcome = co_await future;
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    if constexpr (!std::is_void_v<R>) {
        co_return std::move(*outcome->value);
    }
}

}  // namespace welmora::store
