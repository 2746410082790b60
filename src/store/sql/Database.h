#pragma once

#include "store/sql/DbWorker.h"
#include "store/sql/Executor.h"
#include "store/sql/SqliteConnection.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeindex>
#include <unordered_map>

namespace welmora::store {

class WatchBase;

// How a transaction begins. `write` takes the write lock at once (BEGIN
// IMMEDIATE); `read` takes no lock until its first statement and then only a
// reader's (BEGIN DEFERRED), so it neither waits for nor holds up writers
// elsewhere. A body that writes must use `write`.
enum class TransactionMode { write, read };

namespace detail {
template <class T>
struct TaskValue;
template <class T>
struct TaskValue<QCoro::Task<T>> {
    using type = T;
};
}  // namespace detail

// One open transaction. Its statements run in order; statements from outside
// wait until it has ended. Changes are announced after the commit only.
//
// A body must send every statement through this object (or an Executor& it
// was given), never to the Database: such a statement waits for the end of
// the transaction, which waits for the body, so neither ever ends.
class Transaction final : public Executor {
public:
    QCoro::Task<SqlRows> select(QString sql, SqlArgs args = {}) override;
    QCoro::Task<qint64> execute(QString sql, SqlArgs args, QStringList tables) override;
    Database& database() override { return db_; }
    Transaction* transaction() override { return this; }

    // Runs `fn` on the worker inside this transaction.
    template <class R>
    QCoro::Task<R> run(std::function<R(SqliteConnection&)> fn);

private:
    friend class Database;
    Transaction(Database& db, quint64 id) : db_(db), id_(id) {}

    Database& db_;
    quint64 id_;
    QSet<QString> changed_;
};

// The program's database: one SQLite file whose only connection lives on a
// worker thread. Nothing is opened until the first statement; the opener hook
// then runs on the worker (schema creation, migrations, triggers).
//
// When the object is destroyed, the worker finishes its running job, rolls
// back a transaction whose body can no longer run, runs the jobs still
// queued and closes the file; see DbWorker.
class Database : public QObject, public Executor {
    Q_OBJECT

public:
    using OpenHook = std::function<void(SqliteConnection&)>;
    // Adds the tables that a statement changes besides those it names.
    using ChangeExpander = std::function<void(const QString& sql, QSet<QString>& tables)>;
    // Receives, on this object's thread, the text of a stall report.
    using StallReporter = std::function<void(const QString& message)>;

    // How long a statement may wait behind an open transaction before it is reported.
    static constexpr std::chrono::milliseconds kStallLimit{2000};

    explicit Database(QString filePath, OpenHook onOpen = {}, QObject* parent = nullptr);
    ~Database() override;

    const QString& filePath() const { return filePath_; }
    void setChangeExpander(ChangeExpander expander) { expander_ = std::move(expander); }

    // Every statement that waits longer than `limit` behind an open
    // transaction is reported once, with its SQL. A statement sent to the
    // database from inside a transaction's body is the usual cause.
    void setStallReporter(StallReporter reporter, std::chrono::milliseconds limit = kStallLimit);
    // The text of such a report.
    static QString stallMessage(const QString& sql, std::chrono::milliseconds waited);

    QCoro::Task<SqlRows> select(QString sql, SqlArgs args = {}) override;
    QCoro::Task<qint64> execute(QString sql, SqlArgs args, QStringList tables) override;
    Database& database() override { return *this; }
    Transaction* transaction() override { return nullptr; }

    // Runs the query and `map` on the worker and hands back only the mapped
    // value, so that large results cost the calling thread nothing. `map`
    // runs on the database worker: it must touch no QObject and no state of
    // the calling thread.
    template <class T, class Map>
    QCoro::Task<T> selectMapped(QString sql, SqlArgs args, Map map);
    // The same with `read(SqlRowStream&)`, which takes the rows straight from
    // the running query (streamRows<Record> builds records without SqlRows).
    template <class T, class Read>
    QCoro::Task<T> selectStreamed(QString sql, SqlArgs args, Read read);

    // Runs `fn` with the connection on the worker, as a statement of its own;
    // `label` names it in a report of a stall.
    template <class R>
    QCoro::Task<R> run(std::function<R(SqliteConnection&)> fn,
                       QString label = QStringLiteral("(zadanie na połączeniu)"));

    // Runs `body(Transaction&)` (a coroutine) between BEGIN and COMMIT. When the
    // body throws, the transaction is rolled back and the error passes on
    // unchanged. The body object is kept alive until the transaction ends.
    template <class Body>
    auto transaction(Body body, TransactionMode mode = TransactionMode::write)
        -> std::invoke_result_t<Body, Transaction&>;

    // Writes the write-ahead log into the database file and empties the log,
    // so that the file alone holds everything committed.
    QCoro::Task<void> checkpoint();

    // Stops every watch and closes the connection; later statements fail.
    QCoro::Task<void> close();
    bool isClosed() const { return closed_; }

    // Tells the watches of these tables, as after a commit.
    void notifyChanged(QSet<QString> tables);
    void registerWatch(WatchBase* watch);

    // Moves on whenever what a helper may remember of the stored data can
    // have become wrong: after every rollback and when the database closes.
    // A helper that carries a value read from the database keeps the epoch
    // it read it in, and reads it again once the epoch has moved on.
    quint64 memoryEpoch() const { return memoryEpoch_; }

    // One T per database, made on first use: state that helpers without
    // state of their own share, so that any number of them act as one.
    template <class T>
    T& sharedState();

    // Drops `value` on the worker thread rather than here.
    void releaseOnWorker(std::shared_ptr<const void> value);

signals:
    void tablesChanged(const QSet<QString>& tables);

private:
    friend class Transaction;

    QCoro::Task<void> runJob(quint64 tx, std::function<void(SqliteConnection&)> fn, QString sql);
    QCoro::Task<std::unique_ptr<Transaction>> begin(TransactionMode mode);
    QCoro::Task<void> commit(Transaction& tx);
    QCoro::Task<void> rollback(Transaction& tx);
    void expand(const QString& sql, QSet<QString>& tables) const;

    QString filePath_;
    OpenHook onOpen_;
    ChangeExpander expander_;
    std::atomic<quint64> nextTx_{1};
    bool closed_ = false;
    quint64 memoryEpoch_ = 0;
    QList<QPointer<WatchBase>> watches_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> shared_;
    std::unique_ptr<DbWorker> worker_;
};

// Runs `body` inside the executor's transaction, or in a new one of its own.
// A coroutine itself, so that `body` (with whatever it captured) lives in
// this frame until it has finished.
template <class Body>
auto inTransaction(Executor& executor, Body body) -> std::invoke_result_t<Body, Transaction&>
{
    using R = typename detail::TaskValue<std::invoke_result_t<Body, Transaction&>>::type;
    Transaction* tx = executor.transaction();
    if constexpr (std::is_void_v<R>) {
        if (tx) {
            co_await body(*tx);
        } else {
            co_await executor.database().transaction(std::move(body));
        }
    } else {
        if (tx) {
            R value = co_await body(*tx);
            co_return value;
        }
        R value = co_await executor.database().transaction(std::move(body));
        co_return value;
    }
}

template <class R>
QCoro::Task<R> Database::run(std::function<R(SqliteConnection&)> fn, QString label)
{
    if constexpr (std::is_void_v<R>) {
        co_await runJob(0, std::move(fn), label);
    } else {
        std::optional<R> result;
        co_await runJob(
            0, [&result, &fn](SqliteConnection& c) { result.emplace(fn(c)); }, label);
        co_return std::move(*result);
    }
}

template <class T, class Map>
QCoro::Task<T> Database::selectMapped(QString sql, SqlArgs args, Map map)
{
    std::optional<T> result;
    co_await runJob(
        0,
        [&result, &map, &sql, &args](SqliteConnection& c) {
            const SqlRows rows = c.query(sql, args);
            result.emplace(map(rows));
        },
        sql);
    co_return std::move(*result);
}

template <class T, class Read>
QCoro::Task<T> Database::selectStreamed(QString sql, SqlArgs args, Read read)
{
    std::optional<T> result;
    co_await runJob(
        0,
        [&result, &read, &sql, &args](SqliteConnection& c) {
            result.emplace(c.stream(sql, args, read));
        },
        sql);
    co_return std::move(*result);
}

template <class R>
QCoro::Task<R> Transaction::run(std::function<R(SqliteConnection&)> fn)
{
    const QString label = QStringLiteral("(zadanie w transakcji)");
    if constexpr (std::is_void_v<R>) {
        co_await db_.runJob(id_, std::move(fn), label);
    } else {
        std::optional<R> result;
        co_await db_.runJob(
            id_, [&result, &fn](SqliteConnection& c) { result.emplace(fn(c)); }, label);
        co_return std::move(*result);
    }
}

template <class T>
T& Database::sharedState()
{
    std::shared_ptr<void>& slot = shared_[std::type_index(typeid(T))];
    if (!slot) {
        slot = std::make_shared<T>();
    }
    return *static_cast<T*>(slot.get());
}

template <class Body>
auto Database::transaction(Body body, TransactionMode mode)
    -> std::invoke_result_t<Body, Transaction&>
{
    using R = typename detail::TaskValue<std::invoke_result_t<Body, Transaction&>>::type;
    std::unique_ptr<Transaction> tx = co_await begin(mode);
    std::exception_ptr error;
    if constexpr (std::is_void_v<R>) {
        try {
            co_await body(*tx);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            co_await rollback(*tx);
            std::rethrow_exception(error);
        }
        co_await commit(*tx);
    } else {
        std::optional<R> result;
        try {
            R value = co_await body(*tx);
            result.emplace(std::move(value));
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            co_await rollback(*tx);
            std::rethrow_exception(error);
        }
        co_await commit(*tx);
        co_return std::move(*result);
    }
}

}  // namespace welmora::store
