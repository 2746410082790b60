#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <memory>

namespace welmora::sync {

// co_await waitForSignal(object, &Class::signal, timeout): resumes after the
// signal or after the timeout, whichever comes first, always from the event
// loop (never inside the code that emits or inside the timer), and also when
// the object is deleted meanwhile (then at the timeout). Unlike an awaiter
// that owns its timer, nothing it uses can be freed while it resumes.
template <class T, class Signal>
class SignalWait {
public:
    SignalWait(T* object, Signal signal, std::chrono::milliseconds timeout)
        : object_(object), signal_(signal), timeout_(timeout)
    {
    }

    bool await_ready() const { return false; }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        struct State {
            std::coroutine_handle<> waiter;
            bool resumed = false;
            QMetaObject::Connection connection;
        };
        auto state = std::make_shared<State>();
        state->waiter = waiter;
        auto resume = [state]() {
            if (state->resumed) {
                return;
            }
            state->resumed = true;
            QObject::disconnect(state->connection);
            const std::coroutine_handle<> handle = state->waiter;
            QTimer::singleShot(0, [handle]() { handle.resume(); });
        };
        if (object_) {
            state->connection = QObject::connect(object_.data(), signal_, resume);
        }
        QTimer::singleShot(timeout_, resume);
    }

    void await_resume() const {}

private:
    QPointer<T> object_;
    Signal signal_;
    std::chrono::milliseconds timeout_;
};

template <class T, class Signal>
SignalWait<T, Signal> waitForSignal(T* object, Signal signal, std::chrono::milliseconds timeout)
{
    return SignalWait<T, Signal>(object, signal, timeout);
}

}  // namespace welmora::sync
