#pragma once

#include <QObject>

#include <utility>

namespace welmora::store {

// The signal of a Notifier; moc cannot handle the template itself.
class NotifierBase : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    // Sent synchronously by set() when the value has changed.
    void changed();
};

// A value that tells its listeners when it changes. set() with an equal value
// does nothing; otherwise the listeners run inside set(), before it returns,
// and may call set() again (a listener that takes a request and clears it).
template <class T>
class Notifier : public NotifierBase {
public:
    explicit Notifier(T initial = T{}, QObject* parent = nullptr)
        : NotifierBase(parent), value_(std::move(initial))
    {
    }

    const T& value() const { return value_; }

    void set(T value)
    {
        if (value == value_) {
            return;
        }
        value_ = std::move(value);
        emit changed();
    }

    // Runs fn() after every change until `context` is destroyed or the
    // connection is broken. fn reads value() itself.
    template <class F>
    QMetaObject::Connection listen(const QObject* context, F fn)
    {
        return QObject::connect(this, &NotifierBase::changed, context, std::move(fn));
    }

private:
    T value_;
};

}  // namespace welmora::store
