/*
 * Exercises the asynchronous SQLite layer with real files: Database queues statements and
 * transactions for a worker thread, and Watch re-runs a query when a write names one of its
 * tables. Results and change signals come back through the Qt event loop, so tests use await or
 * waitUntil to keep it running. The Database tests cover ordering, errors, rollback and closing.
 * The Watch tests follow a value from the mapper on the worker to listeners here, including which
 * thread frees it and what is announced.
 */
#include "store/sql/Database.h"
#include "store/sql/SqlErrors.h"
#include "store/sql/SqliteConnection.h"
#include "store/sql/Watch.h"
#include "support/Await.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>
#include <QSignalSpy>

#include <atomic>
#include <mutex>
#include <thread>

using namespace welmora::store;
using welmora::test::await;
using welmora::test::waitUntil;

namespace {

// A type of its own, so a test can tell whether the original exception arrives or a general one
// has replaced it.
class CustomOpenError : public std::runtime_error {
public:
    CustomOpenError() : std::runtime_error("custom") {}
};

std::unique_ptr<Database> makeDb(const welmora::test::TempDataDir& dir)
{
    // The callback prepares the schema when the connection opens, not when Database is
    // constructed. IF NOT EXISTS lets it run on a file that already has the tables.
    return std::make_unique<Database>(dir.filePath("t.db"), [](SqliteConnection& c) {
        c.executeScript(
            "CREATE TABLE IF NOT EXISTS items (id INTEGER PRIMARY KEY, name TEXT NOT NULL)");
        c.executeScript("CREATE TABLE IF NOT EXISTS other (id INTEGER PRIMARY KEY)");
    });
}

const QStringList kItems{QStringLiteral("items")};

// The name is taken by value because the coroutine frame must own it after the caller's temporary
// is gone; the executor is only referenced and has to outlive the call.
QCoro::Task<qint64> insertItem(Executor& ex, QString name)
{
    SqlArgs args{name};
    // kItems tells the database which table this write touches; that list, passed by the caller,
    // is what wakes the watches on items.
    qint64 n =
        co_await ex.execute(QStringLiteral("INSERT INTO items (name) VALUES (?)"), args, kItems);
    co_return n;
}

}  // namespace

TEST(Database, OpensLazilyAndRunsStatementsInOrder)
{
    welmora::test::TempDataDir dir;
    auto db = makeDb(dir);
    EXPECT_FALSE(QFile::exists(dir.filePath("t.db")));
    EXPECT_EQ(await(insertItem(*db, "a")), 1);
    EXPECT_TRUE(QFile::exists(dir.filePath("t.db")));
    // Several statements sent at once still run in arrival order.
    auto t1 = insertItem(*db, "b");
    auto t2 = insertItem(*db, "c");
    // Sent while neither insert has been awaited, yet it must return all 3 rows, which holds only
    // if both inserts ran before it.
    auto rows = await(db->select("SELECT name FROM items ORDER BY id"));
    // Awaited late on purpose, so that an error in either insert still fails the test.
    await(std::move(t1));
    await(std::move(t2));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].text(u"name"), "c");
}

TEST(Database, FailedOpeningKeepsItsErrorTypeForEveryStatement)
{
    welmora::test::TempDataDir dir;
    Database db(dir.filePath("x.db"), [](SqliteConnection&) { throw CustomOpenError(); });
    EXPECT_THROW(await(db.select("SELECT 1")), CustomOpenError);
    // The second statement must meet the same error type, not a general "not open" failure or a
    // quiet success.
    EXPECT_THROW(await(db.select("SELECT 1")), CustomOpenError);
}

TEST(Database, SqliteErrorsCarryTheirMessage)
{
    welmora::test::TempDataDir dir;
    auto db = makeDb(dir);
    try {
        await(db->execute("INSERT INTO items (name) VALUES (NULL)", {}, kItems));
        FAIL() << "expected an error";
    } catch (const SqlException& e) {
        EXPECT_TRUE(e.isConstraint());
        EXPECT_TRUE(e.sqliteMessage().contains("NOT NULL constraint failed"));
    }
}

TEST(Database, TransactionRollsBackOnErrorAndAnnouncesNothing)
{
    welmora::test::TempDataDir dir;
    auto db = makeDb(dir);
    QSignalSpy spy(db.get(), &Database::tablesChanged);
    auto body = [](Transaction& tx) -> QCoro::Task<void> {
        co_await tx.execute("INSERT INTO items (name) VALUES ('x')", {}, kItems);
        // Thrown after the insert has finished, so there is a written row to undo and a change
        // that could wrongly be announced.
        throw std::logic_error("boom");
    };
    EXPECT_THROW(await(db->transaction(body)), std::logic_error);
    EXPECT_EQ(spy.count(), 0);
    auto rows = await(db->select("SELECT COUNT(*) AS n FROM items"));
    EXPECT_EQ(rows[0].integer(u"n"), 0);
}

TEST(Database, OutsideStatementsWaitForTheOpenTransaction)
{
    welmora::test::TempDataDir dir;
    auto db = makeDb(dir);
    await(insertItem(*db, "first"));
    QSignalSpy spy(db.get(), &Database::tablesChanged);

    bool release = false;
    // Captures a local by reference, which holds because the transaction is awaited to its end
    // before this function returns.
    auto body = [&release](Transaction& tx) -> QCoro::Task<int> {
        co_await tx.execute("DELETE FROM items", {}, kItems);
        // Give an outside statement the chance to overtake, which it must not.
        while (!release) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
        co_await tx.execute("INSERT INTO items (name) VALUES ('inside')", {}, kItems);
        co_return 7;
    };
    auto txTask = db->transaction(body);
    // Queued while the transaction is open. Run too early, it would see "first" before the delete,
    // or no row between the delete and the insert; only after the commit does it see "inside".
    auto outside = db->select("SELECT name FROM items");
    // The timer fires while await below runs the event loop, so the body stays open for about 50
    // ms with the select waiting.
    QTimer::singleShot(50, [&release] { release = true; });
    EXPECT_EQ(await(std::move(txTask)), 7);
    auto rows = await(std::move(outside));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].text(u"name"), "inside");
    // The delete and the insert both name items but are gathered into a single signal.
    ASSERT_EQ(spy.count(), 1);  // one announcement, after the commit
    EXPECT_TRUE(spy[0][0].value<QSet<QString>>().contains("items"));
}

TEST(Database, InTransactionJoinsTheCallersTransaction)
{
    welmora::test::TempDataDir dir;
    auto db = makeDb(dir);
    auto body = [](Transaction& tx) -> QCoro::Task<void> {
        co_await inTransaction(tx, [](Transaction& inner) -> QCoro::Task<void> {
            co_await inner.execute("INSERT INTO items (name) VALUES ('a')", {}, kItems);
        });
        // The inner body has already completed here. Had it committed by itself, its row would
        // survive this throw and the count below would be 1.
        throw std::logic_error("undo");
    };
    EXPECT_THROW(await(db->transaction(body)), std::logic_error);
    EXPECT_EQ(await(db->select("SELECT * FROM items")).size(), 0u);
}

TEST(Watch, EmitsAtOnceAndAgainAfterAChangeOfItsTable)
{
    welmora::test::TempDataDir dir;
    auto db = makeDb(dir);
    QObject owner;
    // Handed to owner as its parent, which deletes it. As owner is declared after db, the watch
    // goes before the database does.
    auto* watch = new Watch<qint64>(
        *db, "SELECT COUNT(*) AS n FROM items", {}, {"items"},
        [](const SqlRows& r) { return r[0].integer(u"n"); }, &owner);
    std::vector<qint64> seen;
    watch->listen(&owner, [&seen](const Watch<qint64>& w) {
        // Listeners are called for errors too, and there is no value to read then.
        if (w.hasData()) {
            seen.push_back(w.value());
        }
    });
    // The first result must be in before any write, or the starting count of 0 might never be
    // seen.
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], 0);

    // A change of another table does not re-run it.
    await(db->execute("INSERT INTO other (id) VALUES (1)", {}, {"other"}));
    // A burst of changes ends in the latest count, not in a run per change.
    for (int i = 0; i < 5; ++i) {
        // The returned task is dropped, but a QCoro coroutine keeps running without it, so all
        // five inserts reach the queue at once.
        insertItem(*db, "x");
    }
    ASSERT_TRUE(waitUntil([&] { return !seen.empty() && seen.back() == 5; }));
    // Leaves room for the initial 0, at most one count taken mid-burst, and the final 5; a run
    // announced per insert would give 6.
    EXPECT_LE(seen.size(), 3u);

    // A late listener gets the current state at once.
    qint64 late = -1;
    watch->listen(&owner, [&late](const Watch<qint64>& w) { late = w.value(); });
    // Nothing runs the event loop between listen and this check, so the call must have been made
    // inside listen itself.
    EXPECT_EQ(late, 5);
}

TEST(Watch, DeliversMapperErrorsAndStopsWithItsOwner)
{
    welmora::test::TempDataDir dir;
    auto db = makeDb(dir);
    auto owner = std::make_unique<QObject>();
    auto* watch = new Watch<int>(
        *db, "SELECT 1", {}, {"items"},
        [](const SqlRows&) -> int { throw DataException("zły wiersz"); }, owner.get());
    ASSERT_TRUE(waitUntil([&] { return watch->hasError(); }));
    EXPECT_EQ(watch->errorText(), "zły wiersz");
    // Destroying the owner mid-run must not touch the dead watch.
    insertItem(*db, "y");
    owner.reset();
    // Goes through the same queue behind the insert, and the event pass after it delivers what is
    // still pending, so a late result for the deleted watch would surface here.
    await(db->select("SELECT 1"));
    QCoreApplication::processEvents();
}

TEST(Database, CloseStopsWatchesAndRefusesLaterStatements)
{
    welmora::test::TempDataDir dir;
    auto db = makeDb(dir);
    QObject owner;
    auto* watch = new Watch<int>(
        *db, "SELECT 1 AS one", {}, {"items"},
        [](const SqlRows& r) { return int(r[0].integer(u"one")); }, &owner);
    // Closing must stop a watch that is already working, so its first result is awaited before the
    // close.
    ASSERT_TRUE(waitUntil([&] { return watch->hasData(); }));
    await(db->close());
    EXPECT_TRUE(watch->isStopped());
    EXPECT_THROW(await(db->select("SELECT 1")), DatabaseClosedException);
}

// Not in an anonymous namespace: coroutine frames over it need linkage.
namespace watch_test {

// A value that notes on which thread each of its live copies is destroyed.
struct ThreadNotes {
    // Values can be destroyed on the worker and on the test's thread, so the list needs a lock.
    std::mutex mutex;
    std::vector<std::thread::id> destroyedOn;
};

struct Noted {
    qint64 count = 0;
    // Set only by the constructor that takes a count; copies and moves carry it along, so it still
    // names the thread the mapper ran on.
    std::thread::id madeOn;
    std::shared_ptr<ThreadNotes> notes;

    Noted(qint64 n, std::shared_ptr<ThreadNotes> log)
        : count(n), madeOn(std::this_thread::get_id()), notes(std::move(log))
    {
    }
    Noted(const Noted&) = default;
    Noted(Noted&& other) noexcept = default;
    ~Noted()
    {
        // A moved-from value has given up its notes pointer and is not recorded; only copies that
        // still hold a result count.
        if (notes) {
            std::lock_guard lock(notes->mutex);
            notes->destroyedOn.push_back(std::this_thread::get_id());
        }
    }
    // Ignores the thread and the notes, so two runs with the same count compare equal and the
    // watch can treat the second as no change.
    bool operator==(const Noted& other) const { return count == other.count; }
};

}  // namespace watch_test

namespace {

using watch_test::Noted;
using watch_test::ThreadNotes;

// Besides giving the worker's id, this serves as a barrier: the job is queued like any other, so
// when it returns, the jobs sent before it are done.
std::thread::id workerThread(Database& db)
{
    std::function<std::thread::id(SqliteConnection&)> id = [](SqliteConnection&) {
        return std::this_thread::get_id();
    };
    return await(db.run<std::thread::id>(id));
}

}  // namespace

TEST(Watch, MapsAndComparesOnTheWorkerAndFreesReplacedValuesThere)
{
    welmora::test::TempDataDir dir;
    auto db = makeDb(dir);
    auto notes = std::make_shared<ThreadNotes>();
    // Incremented by the mapper on the worker and read here, hence atomic and shared.
    auto runs = std::make_shared<std::atomic<int>>(0);
    QObject owner;
    // The mapper runs on the database worker: it only reads the rows.
    auto* watch = new Watch<Noted>(
        *db, "SELECT COUNT(*) AS n FROM items", {}, {"items"},
        [notes, runs](const SqlRows& r) {
            ++*runs;
            return Noted(r[0].integer(u"n"), notes);
        },
        &owner);
    int announced = 0;
    watch->listen(&owner, [&announced](const Watch<Noted>&) { ++announced; });
    ASSERT_TRUE(waitUntil([&] { return watch->hasData(); }));
    const std::thread::id worker = workerThread(*db);
    ASSERT_NE(worker, std::this_thread::get_id());
    EXPECT_EQ(watch->value().madeOn, worker);

    // A change of its table that leaves the result as it was: run again, not announced.
    db->notifyChanged({"items"});
    // The counter rises at the start of the mapper, before its result is compared. The worker call
    // and event pass that follow let that run finish and deliver any announcement, so the count of
    // 1 is not just read too early.
    ASSERT_TRUE(waitUntil([&] { return *runs == 2; }));
    workerThread(*db);
    QCoreApplication::processEvents();
    EXPECT_EQ(announced, 1);

    await(insertItem(*db, "a"));
    ASSERT_TRUE(waitUntil([&] { return watch->value().count == 1; }));
    EXPECT_EQ(announced, 2);
    EXPECT_EQ(watch->value().madeOn, worker);

    // The value it replaced, and the equal one that was never announced, were
    // freed on the worker, not here.
    workerThread(*db);
    // Being the last local, the lock is released first on return, before owner deletes the watch;
    // the destructor of a value still held there needs this same mutex.
    std::lock_guard lock(notes->mutex);
    EXPECT_FALSE(notes->destroyedOn.empty());
    for (const std::thread::id& thread : notes->destroyedOn) {
        EXPECT_EQ(thread, worker);
    }
}

TEST(Watch, AnErrorOfTheQueryKeepsItsTypeAndDataComesBackAfterIt)
{
    welmora::test::TempDataDir dir;
    auto db = makeDb(dir);
    QObject owner;
    auto* watch = new Watch<qint64>(
        *db, "SELECT COUNT(*) AS n FROM items", {}, {"items"},
        [](const SqlRows& r) {
            const qint64 n = r[0].integer(u"n");
            // Fails for exactly one count, so the inserts lead through data (0), an error (1) and
            // data again (2).
            if (n == 1) {
                throw NoRowFoundException("items", "n = 1");
            }
            return n;
        },
        &owner);
    ASSERT_TRUE(waitUntil([&] { return watch->hasData(); }));
    await(insertItem(*db, "a"));
    ASSERT_TRUE(waitUntil([&] { return watch->hasError(); }));
    EXPECT_THROW(std::rethrow_exception(watch->error()), NoRowFoundException);
    await(insertItem(*db, "b"));
    // This wait relies on hasData being false during the error; the value of 2 then shows that a
    // new run ended it.
    ASSERT_TRUE(waitUntil([&] { return watch->hasData(); }));
    EXPECT_EQ(watch->value(), 2);
}

// A mapper that is given the current value: none from it means "the same
// again", which is not announced and keeps the value; after an error it is
// given no value, as at the first run.
TEST(Watch, ARefreshingMapperIsGivenTheCurrentValueAndItsNoneIsNotAnnounced)
{
    welmora::test::TempDataDir dir;
    auto db = makeDb(dir);
    QObject owner;
    struct Seen {
        std::mutex mutex;
        std::vector<std::optional<qint64>> previous;  // what each run was given
    };
    // Shared with the mapper, which runs on the worker and keeps its own reference, so the record
    // lives as long as either side needs it.
    auto seen = std::make_shared<Seen>();
    auto* watch = new Watch<qint64>(
        *db, "SELECT COUNT(*) FROM items", {}, {"items"},
        Watch<qint64>::RefreshMapper(
            [seen](SqlRowStream& rows, const qint64* previous) -> std::optional<qint64> {
                {
                    std::lock_guard lock(seen->mutex);
                    // Copies the number rather than keeping the pointer, and records a null
                    // pointer as an empty optional so the runs can be compared at the end.
                    seen->previous.push_back(previous ? std::optional(*previous) : std::nullopt);
                }
                // The stream has to be moved onto its first row before a column can be read.
                rows.next();
                const qint64 n = rows.integer(0);
                if (n == 2) {
                    throw NoRowFoundException("items", "n = 2");
                }
                if (previous && *previous == n) {
                    return std::nullopt;
                }
                return n;
            }),
        &owner);
    int announced = 0;
    watch->listen(&owner, [&announced](const Watch<qint64>&) { ++announced; });
    const auto runs = [&seen] {
        std::lock_guard lock(seen->mutex);
        return seen->previous.size();
    };
    ASSERT_TRUE(waitUntil([&] { return watch->hasData(); }));

    db->notifyChanged({"items"});
    ASSERT_TRUE(waitUntil([&] { return runs() == 2; }));
    // The run count reaches 2 as soon as the mapper is entered, so the worker is drained and
    // events handled before checking that nothing was announced.
    workerThread(*db);
    QCoreApplication::processEvents();
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(watch->value(), 0);

    await(insertItem(*db, "a"));
    // Each insert waits for its outcome before the next; sent together, they could be merged into
    // one run and the count of 2 that raises the error might be skipped.
    ASSERT_TRUE(waitUntil([&] { return watch->value() == 1; }));
    await(insertItem(*db, "b"));
    ASSERT_TRUE(waitUntil([&] { return watch->hasError(); }));
    EXPECT_THROW(std::rethrow_exception(watch->error()), NoRowFoundException);
    await(insertItem(*db, "c"));
    ASSERT_TRUE(waitUntil([&] { return watch->hasData(); }));
    EXPECT_EQ(watch->value(), 3);
    // Announced are 0, 1, the error at 2, and 3; the repeated 0 is not.
    EXPECT_EQ(announced, 4);
    std::lock_guard lock(seen->mutex);
    // In run order: nothing before the first 0, then 0 for the unchanged run, 0 before 1, 1 before
    // the error, and nothing again for the run that yields 3.
    const std::vector<std::optional<qint64>> expected{std::nullopt, 0, 0, 1, std::nullopt};
    EXPECT_EQ(seen->previous, expected);
}
