#pragma once

#include "store/sql/Database.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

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
//
// The query, the mapper and the comparison with the previous value all run on
// the database worker; this thread only receives a finished value that
// differs from the last one. So a mapper touches no QObject and no window
// state: it turns rows into values and nothing else. The value replaced by a
// newer one is freed on the worker as well.
//
// Several panels of one screen share one watch through a WatchShare.
template <class T>
class Watch final : public WatchBase {
public:
    // Runs on the database worker (see above).
    using Mapper = std::function<T(const SqlRows&)>;
    // The same over the rows as the query hands them over (streamRows<R>),
    // which spares building every row first; also on the worker.
    using StreamMapper = std::function<T(SqlRowStream&)>;
    // The same given the current value (null when there is none), which
    // returns none when the rows give exactly that value again
    // (streamRowsAgain<R>); so an unchanged result is neither built nor
    // compared again. Also on the worker.
    using RefreshMapper = std::function<std::optional<T>(SqlRowStream&, const T* previous)>;

    // The whole run given the connection and the current value (null when
    // there is none), which returns none when the value stays exactly as it
    // is: for a mapper that reads only the rows that changed
    // (ChangedRowsList). Also on the worker.
    using ConnectionMapper = std::function<std::optional<T>(SqliteConnection&, const T* previous)>;

    Watch(Database& db, QString sql, SqlArgs args, QSet<QString> tables, Mapper map, QObject* owner)
        : Watch(db, std::move(sql), std::move(args), std::move(tables),
                StreamMapper(
                    [map = std::move(map)](SqlRowStream& rows) { return map(rows.readAll()); }),
                owner)
    {
    }

    Watch(Database& db, QString sql, SqlArgs args, QSet<QString> tables, StreamMapper map,
          QObject* owner)
        : Watch(db, std::move(sql), std::move(args), std::move(tables),
                RefreshMapper([map = std::move(map)](SqlRowStream& rows,
                                                     const T* previous) -> std::optional<T> {
                    T value = map(rows);
                    if constexpr (std::equality_comparable<T>) {
                        if (previous && *previous == value) {
                            return std::nullopt;
                        }
                    }
                    return value;
                }),
                owner)
    {
    }

    Watch(Database& db, QString sql, SqlArgs args, QSet<QString> tables, RefreshMapper map,
          QObject* owner)
        : Watch(db, sql, std::move(tables),
                ConnectionMapper([sql, args = std::move(args), map = std::move(map)](
                                     SqliteConnection& c, const T* previous) {
                    return c.stream(sql, args, [&map, previous](SqlRowStream& rows) {
                        return map(rows, previous);
                    });
                }),
                owner)
    {
    }

    // `label` names the run in a report of a stall (the SQL it runs).
    Watch(Database& db, QString label, QSet<QString> tables, ConnectionMapper map, QObject* owner)
        : WatchBase(db, std::move(tables), owner),
          label_(std::move(label)),
          map_(std::make_shared<const ConnectionMapper>(std::move(map)))
    {
        start();
    }

    // The latest data; only valid while hasData(), and until the next change.
    const T& value() const { return *value_; }
    // The same data as a share that outlives the next change: for keeping the
    // value without copying it.
    std::shared_ptr<const T> sharedValue() const { return value_; }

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
        std::shared_ptr<const T> previous = status_ == Status::Data ? value_ : nullptr;
        Outcome outcome;
        std::exception_ptr error;
        // Named, not temporaries of the co_await: GCC 12 may destroy those twice.
        MapAndCompare work{map_, std::move(previous)};
        std::function<Outcome(SqliteConnection&)> job = std::move(work);
        QString label = label_;
        try {
            Outcome done = co_await db_->template run<Outcome>(std::move(job), std::move(label));
            outcome = std::move(done);
        } catch (...) {
            error = std::current_exception();
        }
        if (!self) {
            co_return;
        }
        if (error) {
            status_ = Status::Error;
            error_ = error;
            db_->releaseOnWorker(std::exchange(value_, nullptr));
            emit changed();
            co_return;
        }
        if (outcome.same) {
            co_return;
        }
        std::shared_ptr<const T> replaced = std::exchange(value_, std::move(outcome.value));
        status_ = Status::Data;
        error_ = nullptr;
        emit changed();
        db_->releaseOnWorker(std::move(replaced));
    }

private:
    // What a run hands back: a new value, or word that it equals the previous one.
    struct Outcome {
        std::shared_ptr<const T> value;
        bool same = false;
    };

    // The work of one run on the worker. It lets go of the previous value
    // there, so that only the watch itself still holds it.
    struct MapAndCompare {
        std::shared_ptr<const ConnectionMapper> map;
        std::shared_ptr<const T> previous;

        Outcome operator()(SqliteConnection& c)
        {
            const std::shared_ptr<const T> before = std::move(previous);
            std::optional<T> mapped = (*map)(c, before.get());
            if (!mapped) {
                if (!before) {
                    throw std::logic_error("a watch mapper gave no value without a previous one");
                }
                return Outcome{nullptr, true};
            }
            return Outcome{std::make_shared<const T>(std::move(*mapped)), false};
        }
    };

    QString label_;
    std::shared_ptr<const ConnectionMapper> map_;
    std::shared_ptr<const T> value_;
};

}  // namespace welmora::store
