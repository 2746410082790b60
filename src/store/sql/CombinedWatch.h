#pragma once

#include "store/sql/Watch.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

namespace welmora::store {

namespace detail {
// Lets go of `value` on a thread of Qt's global pool, so that freeing a large
// value that nothing here refers to any more costs this thread nothing.
void releaseInBackground(std::shared_ptr<const void> value);
}  // namespace detail

// The part of a combined watch that does not depend on its types: its state
// and the one-at-a-time runs of the combiner. While a run is under way, new
// input only marks it stale: its result is dropped and one more run follows
// with the latest values, so a burst of changes gives one announcement.
class CombinedWatchBase : public QObject {
    Q_OBJECT

public:
    using Status = WatchBase::Status;

    Status status() const { return status_; }
    bool hasData() const { return status_ == Status::Data; }
    bool hasError() const { return status_ == Status::Error; }
    std::exception_ptr error() const { return error_; }
    // The error's text ("" when there is none).
    QString errorText() const;

    // Combines the latest values again although no input changed (for a
    // result that depends on the time as well). Nothing before every input
    // has delivered.
    void refresh() { inputChanged(); }

signals:
    // The state changed (new data, or an error).
    void changed();

protected:
    explicit CombinedWatchBase(QObject* owner) : QObject(owner) {}

    virtual bool allDelivered() const = 0;
    // One run of the combiner; it calls publish() or fail() unless isStale().
    virtual QCoro::Task<void> combineOnce() = 0;

    void inputChanged();
    void inputFailed(std::exception_ptr error);
    bool isStale() const { return dirty_; }
    void published();
    void fail(std::exception_ptr error);

private:
    QCoro::Task<void> runLoop();

    Status status_ = Status::Waiting;
    std::exception_ptr error_;
    bool running_ = false;
    bool dirty_ = false;
};

// The latest values of several watch queries combined into one value, again
// whenever any of them delivers: the first result once all have delivered,
// then one after every change. An error of an input is the combined watch's
// error until the next data of any input; an error thrown by the combiner is
// its error too. The combiner is asynchronous, so a heavy one can run off the
// window thread: it gets the latest values as shared immutable copies, which
// it may hand to another thread. A result that a newer one replaces, and an
// input value that only this watch still held, are freed on a pool thread.
// A combiner may also take the current result and answer none when its new
// one would equal it: then nothing is announced, so listeners do no work for
// a change of the inputs that changed nothing they show.
//
// It takes its input watches over (they end with it) and belongs to `owner`.
// Listeners get the current state at once and every later one, as with Watch.
template <class R, class... Ts>
class CombinedWatch final : public CombinedWatchBase {
public:
    using Inputs = std::tuple<std::shared_ptr<const Ts>...>;
    using Combiner = std::function<QCoro::Task<R>(Inputs)>;
    // Handed the current result too (none before the first, and then it must
    // answer a value); none means "equal to the current one".
    using ChangeCombiner =
        std::function<QCoro::Task<std::optional<R>>(Inputs, std::shared_ptr<const R>)>;

    CombinedWatch(std::tuple<Watch<Ts>*...> inputs, Combiner combine, QObject* owner)
        : CombinedWatchBase(owner), combine_(std::move(combine))
    {
        subscribe(inputs, std::index_sequence_for<Ts...>{});
    }

    CombinedWatch(std::tuple<Watch<Ts>*...> inputs, ChangeCombiner combine, QObject* owner)
        : CombinedWatchBase(owner), combineChange_(std::move(combine))
    {
        subscribe(inputs, std::index_sequence_for<Ts...>{});
    }

    // The latest result; only valid while hasData(), and until the next change.
    const R& value() const { return *value_; }

    // Calls fn(*this) now when there is a state to show, and on every change.
    template <class F>
    QMetaObject::Connection listen(QObject* context, F fn)
    {
        if (status() != Status::Waiting) {
            fn(*this);
        }
        return QObject::connect(this, &CombinedWatchBase::changed, context,
                                [this, fn] { fn(*this); });
    }

protected:
    bool allDelivered() const override
    {
        return std::apply([](const auto&... latest) { return (static_cast<bool>(latest) && ...); },
                          latest_);
    }

    QCoro::Task<void> combineOnce() override
    {
        QPointer<CombinedWatchBase> self(this);
        Inputs inputs = latest_;
        std::optional<R> result;
        std::exception_ptr error;
        try {
            if (combineChange_) {
                std::optional<R> combined = co_await combineChange_(std::move(inputs), value_);
                result = std::move(combined);
            } else {
                R combined = co_await combine_(std::move(inputs));
                result.emplace(std::move(combined));
            }
        } catch (...) {
            error = std::current_exception();
        }
        if (!self || isStale()) {
            co_return;
        }
        if (error) {
            fail(error);
            co_return;
        }
        if (!result) {
            // Equal to the current result: announced only when it ends an
            // error, so that listeners learn the data is good again.
            if (value_ && status() != Status::Data) {
                published();
            }
            co_return;
        }
        std::shared_ptr<const R> replaced =
            std::exchange(value_, std::make_shared<const R>(std::move(*result)));
        published();
        detail::releaseInBackground(std::move(replaced));
    }

private:
    template <size_t... I>
    void subscribe(const std::tuple<Watch<Ts>*...>& inputs, std::index_sequence<I...>)
    {
        (subscribeOne<I>(std::get<I>(inputs)), ...);
    }

    template <size_t I, class T>
    void subscribeOne(Watch<T>* input)
    {
        input->setParent(this);
        input->listen(this, [this](const Watch<T>& w) {
            if (w.hasData()) {
                std::shared_ptr<const T> replaced =
                    std::exchange(std::get<I>(latest_), w.sharedValue());
                // Usually the input watch still holds its old value and frees
                // it itself; when this was the last share, it goes here.
                if (replaced && replaced.use_count() == 1) {
                    detail::releaseInBackground(std::move(replaced));
                }
                inputChanged();
            } else if (w.hasError()) {
                inputFailed(w.error());
            }
        });
    }

    Combiner combine_;
    ChangeCombiner combineChange_;
    Inputs latest_;
    std::shared_ptr<const R> value_;
};

// combineLatest(owner, combiner, a, b, ...): a CombinedWatch over the watches.
template <class R, class... Ts>
CombinedWatch<R, Ts...>* combineLatest(QObject* owner,
                                       typename CombinedWatch<R, Ts...>::Combiner combine,
                                       Watch<Ts>*... inputs)
{
    return new CombinedWatch<R, Ts...>(std::make_tuple(inputs...), std::move(combine), owner);
}

}  // namespace welmora::store
