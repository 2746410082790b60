#pragma once

#include "store/sql/Database.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <concepts>
#include <exception>
#include <functional>
#include <optional>

namespace welmora::store {

// The part of a watch query that does not depend on its value type: the
// tables it reads, its state, and the re-run when one of them changed. A burst
// of changes while a run is under way leads to one more run, not many.
class WatchBase : public QObject {
    Q_OBJECT

public:
    enum class Status { Waiting, Data, Error };

    Status status() const { return status_; }
    bool hasData() const { return status_ == Status::Data; }
    bool hasError() const { return status_ == Status::Error; }
    std::exception_ptr error() const { return error_; }
    // The error's text ("" when there is none).
    QString errorText() const;
    const QSet<QString>& tables() const { return tables_; }

    // No more runs; the last state stays.
    void stop();
    bool isStopped() const { return stopped_; }

signals:
    // The state changed (new data, or an error).
    void changed();

protected:
    WatchBase(Database& db, QSet<QString> tables, QObject* owner);
    // Starts the first run; called by the typed watch once it is complete.
    void start();
    virtual QCoro::Task<void> runOnce() = 0;

    Database* db_;
    Status status_ = Status::Waiting;
    std::exception_ptr error_;

private:
    void onTablesChanged(const QSet<QString>& tables);
    void schedule();
    QCoro::Task<void> runLoop();

    QSet<QString> tables_;
    bool running_ = false;
    bool dirty_ = false;
    bool scheduled_ = false;
    bool stopped_ = false;
};

// A query that delivers its result at once and again whenever a table it
// reads has changed. It belongs to `owner` and ends with it. Listeners get the
// current state right away and every later one; a run whose result equals the
// previous one is not announced again.
template <class T>
class Watch final : public WatchBase {
public:
    using Mapper = std::function<T(const SqlRows&)>;

    Watch(Database& db, QString sql, SqlArgs args, QSet<QString> tables, Mapper map, QObject* owner)
        : WatchBase(db, std::move(tables), owner),
          sql_(std::move(sql)),
          args_(std::move(args)),
          map_(std::move(map))
    {
        start();
    }

    // The latest data; only valid while hasData().
    const T& value() const { return *value_; }

    // Calls fn(*this) now when there is a state to show, and on every change.
    template <class F>
    QMetaObject::Connection listen(QObject* context, F fn)
    {
        if (status_ != Status::Waiting) {
            fn(*this);
        }
        return QObject::connect(this, &WatchBase::changed, context, [this, fn] { fn(*this); });
    }

protected:
    QCoro::Task<void> runOnce() override
    {
        QPointer<WatchBase> self(this);
        std::optional<T> result;
        std::exception_ptr error;
        try {
            SqlRows rows = co_await db_->select(sql_, args_);
            if (!self) {
                co_return;
            }
            result.emplace(map_(rows));
        } catch (...) {
            error = std::current_exception();
        }
        if (!self) {
            co_return;
        }
        if (error) {
            status_ = Status::Error;
            error_ = error;
            value_.reset();
            emit changed();
            co_return;
        }
        if constexpr (std::equality_comparable<T>) {
            if (status_ == Status::Data && value_ && *value_ == *result) {
                co_return;
            }
        }
        value_ = std::move(result);
        status_ = Status::Data;
        error_ = nullptr;
        emit changed();
    }

private:
    QString sql_;
    SqlArgs args_;
    Mapper map_;
    std::optional<T> value_;
};

}  // namespace welmora::store
