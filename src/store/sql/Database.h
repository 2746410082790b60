#pragma once

#include "store/sql/DbWorker.h"
#include "store/sql/Executor.h"

#include <QObject>
#include <QSet>

#include <atomic>
#include <optional>
#include <type_traits>

namespace welmora::store {

class WatchBase;

// How a transaction begins. `write` takes the write lock at once (BEGIN
// IMMEDIATE); `read` takes no lock until its first statement and then only a
// reader's (BEGIN DEFERRED), so it neither waits for nor holds up writers
// elsewhere. A body that writes must use `write`.
enum class TransactionMode { write, read };

// One open transaction. Its statements run in order; statements from outside
// wait until it has ended. Changes are announced after the commit only.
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
class Database : public QObject, public Executor {
    Q_OBJECT

public:
    using OpenHook = std::function<void(SqliteConnection&)>;
    // Adds the tables that a statement changes besides those it names.
    using ChangeExpander = std::function<void(const QString& sql, QSet<QString>& tables)>;

    explicit Database(QString filePath, OpenHook onOpen = {}, QObject* parent = nullptr);
    ~Database() override;

    const QString& filePath() const { return filePath_; }
    void setChangeExpander(ChangeExpander expander) { expander_ = std::move(expander); }

    QCoro::Task<SqlRows> select(QString sql, SqlArgs args = {}) override;
    QCoro::Task<qint64> execute(QString sql, SqlArgs args, QStringList tables) override;
    Database& database() override { return *this; }
    Transaction* transaction() override { return nullptr; }

    // Runs `fn` with the connection on the worker, as a statement of its own.
    template <class R>
    QCoro::Task<R> run(std::function<R(SqliteConnection&)> fn);

    // Runs `body(Transaction&)` (a coroutine) between BEGIN and COMMIT. When the
    // body throws, the transaction is rolled back and the error passes on
    // unchanged. The body object is kept alive until the transaction ends.
    template <class Body>
    auto transaction(Body body, TransactionMode mode = TransactionMode::write)
        -> std::invoke_result_t<Body, Transaction&>;

    // Stops every watch and closes the connection; later statements fail.
    QCoro::Task<void> close();
    bool isClosed() const { return closed_; }

    // Tells the watches of these tables, as after a commit.
    void notifyChanged(QSet<QString> tables);
    void registerWatch(WatchBase* watch);

signals:
    void tablesChanged(const QSet<QString>& tables);

private:
    friend class Transaction;

    QCoro::Task<void> runJob(quint64 tx, std::function<void(SqliteConnection&)> fn);
    QCoro::Task<std::unique_ptr<Transaction>> begin(TransactionMode mode);
    QCoro::Task<void> commit(Transaction& tx);
    QCoro::Task<void> rollback(Transaction& tx);
    void expand(const QString& sql, QSet<QString>& tables) const;

    QString filePath_;
    OpenHook onOpen_;
    ChangeExpander expander_;
    std::atomic<quint64> nextTx_{1};
    bool closed_ = false;
    QList<QPointer<WatchBase>> watches_;
    std::unique_ptr<DbWorker> worker_;
};

// Runs `body` inside the executor's transaction, or in a new one of its own.
template <class Body>
auto inTransaction(Executor& executor, Body body) -> std::invoke_result_t<Body, Transaction&>
{
    if (Transaction* tx = executor.transaction()) {
        return body(*tx);
    }
    return executor.database().transaction(std::move(body));
}

template <class R>
QCoro::Task<R> Database::run(std::function<R(SqliteConnection&)> fn)
{
    if constexpr (std::is_void_v<R>) {
        co_await runJob(0, std::move(fn));
    } else {
        std::optional<R> result;
        co_await runJob(0, [&result, &fn](SqliteConnection& c) { result.emplace(fn(c)); });
        co_return std::move(*result);
    }
}

template <class R>
QCoro::Task<R> Transaction::run(std::function<R(SqliteConnection&)> fn)
{
    if constexpr (std::is_void_v<R>) {
        co_await db_.runJob(id_, std::move(fn));
    } else {
        std::optional<R> result;
        co_await db_.runJob(id_, [&result, &fn](SqliteConnection& c) { result.emplace(fn(c)); });
        co_return std::move(*result);
    }
}

namespace detail {
template <class T>
struct TaskValue;
template <class T>
struct TaskValue<QCoro::Task<T>> {
    using type = T;
};
}  // namespace detail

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
