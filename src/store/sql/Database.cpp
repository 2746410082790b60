/*
 * Sends SQL from coroutines to one worker that owns the connection, then resumes the caller with
 * the result. Each job carries a transaction number: 0 stands for a statement from outside,
 * another number for one that belongs to that open transaction. Beginning a transaction marks its
 * number as active on the worker, and committing or rolling back sets the mark to 0 again. Names
 * of changed tables are announced at once for a lone statement, but gathered during a transaction
 * and announced after its commit.
 */
#include "store/sql/Database.h"

#include "store/sql/SqlErrors.h"
#include "store/sql/SqliteConnection.h"
#include "store/sql/Watch.h"

namespace welmora::store {

Database::Database(QString filePath, OpenHook onOpen, QObject* parent)
    : QObject(parent), filePath_(std::move(filePath)), onOpen_(std::move(onOpen))
{
    worker_ = std::make_unique<DbWorker>(
        [path = filePath_, hook = onOpen_]() {
            auto connection = std::make_unique<SqliteConnection>(path);
            if (hook) {
                hook(*connection);
            }
            return connection;
        },
        this);
}

Database::~Database()
{
    worker_.reset();
}

QCoro::Task<void> Database::runJob(quint64 tx, std::function<void(SqliteConnection&)> fn,
                                   QString sql)
{
    co_await worker_->post(tx, std::move(fn), std::move(sql));
}

void Database::setStallReporter(StallReporter reporter, std::chrono::milliseconds limit)
{
    if (!reporter) {
        worker_->setStallReporter(limit, {});
        return;
    }
    // Shared ownership keeps the reporter alive for reports still queued to this thread after
    // another reporter has been set.
    auto shared = std::make_shared<const StallReporter>(std::move(reporter));
    // Called on the worker; the report is written on this object's thread.
    worker_->setStallReporter(
        limit, [this, shared](const QString& sql, std::chrono::milliseconds waited) {
            QMetaObject::invokeMethod(
                this, [shared, message = stallMessage(sql, waited)] { (*shared)(message); },
                Qt::QueuedConnection);
        });
}

QString Database::stallMessage(const QString& sql, std::chrono::milliseconds waited)
{
    // The SQL is filled in last, so a "%1" inside the statement is not mistaken for a placeholder.
    return QStringLiteral(
               "Polecenie bazy danych czeka od %1 ms na koniec otwartej transakcji. Jeśli "
               "wysłano je do bazy z wnętrza tej transakcji, nie skończy się ani ono, ani "
               "transakcja. SQL: %2")
        .arg(waited.count())
        .arg(sql);
}

void Database::releaseOnWorker(std::shared_ptr<const void> value)
{
    if (value) {
        worker_->releaseLater(std::move(value));
    }
}

void Database::expand(const QString& sql, QSet<QString>& tables) const
{
    if (expander_) {
        expander_(sql, tables);
    }
}

QCoro::Task<SqlRows> Database::select(QString sql, SqlArgs args)
{
    SqlRows rows;
    // The job borrows locals of this coroutine, whose frame stays suspended until the job is done.
    co_await runJob(
        0, [&](SqliteConnection& c) { rows = c.query(sql, args); }, sql);
    co_return rows;
}

QCoro::Task<qint64> Database::execute(QString sql, SqlArgs args, QStringList tables)
{
    qint64 changes = 0;
    co_await runJob(
        0, [&](SqliteConnection& c) { changes = c.execute(sql, args); }, sql);
    // An UPDATE that matches no row gives 0 and wakes no watch.
    if (changes > 0) {
        QSet<QString> changed(tables.begin(), tables.end());
        expand(sql, changed);
        notifyChanged(std::move(changed));
    }
    co_return changes;
}

QCoro::Task<std::unique_ptr<Transaction>> Database::begin(TransactionMode mode)
{
    // Numbering starts at 1, because 0 means "no transaction".
    const quint64 id = nextTx_++;
    DbWorker* worker = worker_.get();
    const QString statement = mode == TransactionMode::read ? QStringLiteral("BEGIN DEFERRED")
                                                            : QStringLiteral("BEGIN IMMEDIATE");
    // BEGIN is posted as an outside statement, so it waits its turn behind an open transaction.
    // The mark is set in the same job, leaving no gap for another job, and stays unset if BEGIN
    // throws.
    co_await runJob(
        0,
        [worker, id, statement](SqliteConnection& c) {
            c.executeScript(statement);
            worker->setActiveTransaction(id);
        },
        statement);
    co_return std::unique_ptr<Transaction>(new Transaction(*this, id));
}

QCoro::Task<void> Database::commit(Transaction& tx)
{
    DbWorker* worker = worker_.get();
    auto body = [worker](SqliteConnection& c) {
        try {
            c.executeScript(QStringLiteral("COMMIT"));
        } catch (...) {
            // A failed COMMIT can leave the SQLite transaction open. It is ended here, and an
            // error from that ROLLBACK is swallowed so that the caller gets the one from COMMIT.
            if (c.inTransaction()) {
                try {
                    c.executeScript(QStringLiteral("ROLLBACK"));
                } catch (...) {
                }
            }
            worker->setActiveTransaction(0);
            throw;
        }
        worker->setActiveTransaction(0);
    };
    std::exception_ptr error;
    try {
        const QString label = QStringLiteral("COMMIT");
        co_await runJob(tx.id_, std::move(body), label);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        // A failed commit counts as a rollback: values read during the transaction may no longer
        // hold.
        ++memoryEpoch_;
        std::rethrow_exception(error);
    }
    if (!tx.changed_.isEmpty()) {
        notifyChanged(std::move(tx.changed_));
    }
}

QCoro::Task<void> Database::rollback(Transaction& tx)
{
    // Moved on before the wait, so code running on this thread meanwhile already sees its
    // remembered values as outdated.
    ++memoryEpoch_;
    DbWorker* worker = worker_.get();
    auto body = [worker](SqliteConnection& c) {
        // Cleared first, so that a throwing ROLLBACK cannot leave other statements waiting. SQLite
        // ends a transaction by itself after some errors, hence the check before ROLLBACK.
        worker->setActiveTransaction(0);
        if (c.inTransaction()) {
            c.executeScript(QStringLiteral("ROLLBACK"));
        }
    };
    try {
        const QString label = QStringLiteral("ROLLBACK");
        co_await runJob(tx.id_, std::move(body), label);
    } catch (...) {
        // The body's error is what the caller needs to see.
    }
}

QCoro::Task<void> Database::checkpoint()
{
    const QString sql = QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)");
    co_await runJob(
        0, [&](SqliteConnection& c) { c.query(sql, {}); }, sql);
}

QCoro::Task<void> Database::close()
{
    if (closed_) {
        co_return;
    }
    // Set before the first suspension, so a second call returns at once, even while the first is
    // still waiting.
    closed_ = true;
    ++memoryEpoch_;
    for (const QPointer<WatchBase>& watch : std::as_const(watches_)) {
        if (watch) {
            watch->stop();
        }
    }
    watches_.clear();
    DbWorker* worker = worker_.get();
    try {
        const QString label = QStringLiteral("(zamknięcie)");
        co_await runJob(
            0, [worker](SqliteConnection&) { worker->closeConnection(); }, label);
    } catch (...) {
        // A connection that never opened has nothing to close.
    }
}

void Database::notifyChanged(QSet<QString> tables)
{
    emit tablesChanged(tables);
}

void Database::registerWatch(WatchBase* watch)
{
    // Destroyed watches leave null pointers behind; dropping them here keeps the list from
    // growing.
    watches_.removeAll(QPointer<WatchBase>());
    watches_.append(watch);
}

QCoro::Task<SqlRows> Transaction::select(QString sql, SqlArgs args)
{
    SqlRows rows;
    co_await db_.runJob(
        id_, [&](SqliteConnection& c) { rows = c.query(sql, args); }, sql);
    co_return rows;
}

QCoro::Task<qint64> Transaction::execute(QString sql, SqlArgs args, QStringList tables)
{
    qint64 changes = 0;
    co_await db_.runJob(
        id_, [&](SqliteConnection& c) { changes = c.execute(sql, args); }, sql);
    // Names only collect here: two updates of protocols and one of photos end as one set of two
    // names, which a rollback never announces.
    if (changes > 0) {
        for (const QString& t : tables) {
            changed_.insert(t);
        }
        db_.expand(sql, changed_);
    }
    co_return changes;
}

}  // namespace welmora::store
