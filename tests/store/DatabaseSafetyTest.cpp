#include "store/sql/Database.h"
#include "store/sql/SqlErrors.h"
#include "store/sql/SqliteConnection.h"
#include "support/Await.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroTimer>

#include <chrono>
#include <coroutine>
#include <set>
#include <thread>

using namespace welmora::store;
using welmora::test::await;
using welmora::test::waitUntil;
using namespace std::chrono_literals;

namespace {

std::unique_ptr<Database> openItems(const QString& path)
{
    return std::make_unique<Database>(path, [](SqliteConnection& c) {
        c.executeScript(
            "CREATE TABLE IF NOT EXISTS items (id INTEGER PRIMARY KEY, name TEXT NOT NULL)");
    });
}

const QStringList kItems{QStringLiteral("items")};

QCoro::Task<qint64> insertItem(Executor& ex, QString name)
{
    SqlArgs args{name};
    qint64 n =
        co_await ex.execute(QStringLiteral("INSERT INTO items (name) VALUES (?)"), args, kItems);
    co_return n;
}

QStringList namesIn(const QString& path)
{
    auto db = openItems(path);
    QStringList names;
    for (const SqlRow& row : await(db->select("SELECT name FROM items ORDER BY id"))) {
        names << row.text(u"name");
    }
    return names;
}

// Suspends for good: a body that waits on it never runs again.
struct Forever {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
};

// Knows which of its instances are alive, so a coroutine can ask whether
// the closure it was called on still exists without touching it.
struct ClosureProbe {
    ClosureProbe() { live().insert(this); }
    ClosureProbe(const ClosureProbe&) { live().insert(this); }
    ClosureProbe(ClosureProbe&&) noexcept { live().insert(this); }
    ClosureProbe& operator=(const ClosureProbe&) = default;
    ~ClosureProbe() { live().erase(this); }
    static std::set<const void*>& live()
    {
        static std::set<const void*> addresses;
        return addresses;
    }
};

// A body that captures, and reports whether its closure outlived its first suspension.
auto probingBody()
{
    // Capturing on purpose: this is the closure inTransaction must keep alive.
    return [probe = ClosureProbe()](Transaction& tx) -> QCoro::Task<bool> {
        const void* mine = &probe;
        co_await insertItem(tx, "inside");
        co_return ClosureProbe::live().count(mine) == 1;
    };
}

// A closure of plain values, copied as such: it is made in the frame of the
// function it is handed to, so it is gone as soon as that function returns
// unless the function is itself a coroutine that keeps it.
auto plainBody(quint64 value)
{
    const quint64 complement = ~value;
    return [value, complement](Transaction& tx) -> QCoro::Task<bool> {
        co_await insertItem(tx, "plain");
        co_return (value ^ complement) == ~quint64(0);
    };
}

// Overwrites the stack below the caller, where a dead closure would have lain.
[[gnu::noinline]] void scribbleOnTheStack()
{
    volatile char scratch[16384];
    for (size_t i = 0; i < sizeof(scratch); ++i) {
        scratch[i] = char(0xA5);
    }
}

// Hands the closure to inTransaction from a frame that ends at once.
[[gnu::noinline]] QCoro::Task<bool> startPlainBody(Transaction& tx)
{
    static volatile quint64 seed = 0x5157'4954'4e45'5353;
    auto body = plainBody(seed);
    return inTransaction(tx, std::move(body));
}

QCoro::Task<bool> nestedPlainProbe(Transaction& tx)
{
    auto inner = startPlainBody(tx);
    scribbleOnTheStack();
    const bool intact = co_await std::move(inner);
    co_return intact;
}

QCoro::Task<bool> nestedProbe(Transaction& tx)
{
    auto body = probingBody();
    const bool alive = co_await inTransaction(tx, std::move(body));
    co_return alive;
}

}  // namespace

TEST(DatabaseSafety, InTransactionKeepsACapturingBodyAliveUntilItHasFinished)
{
    welmora::test::TempDataDir dir;
    auto db = openItems(dir.filePath("t.db"));
    // Joining the caller's transaction, and opening one of its own.
    EXPECT_TRUE(await(db->transaction(&nestedProbe)));
    EXPECT_TRUE(await(inTransaction(*db, probingBody())));
    // A closure of plain values, which the caller does not keep alive for it.
    EXPECT_TRUE(await(db->transaction(&nestedPlainProbe)));
    EXPECT_EQ(await(db->select("SELECT * FROM items")).size(), 3u);
}

TEST(DatabaseSafety, AStatementStuckBehindAnOpenTransactionIsReportedOnceWithItsSql)
{
    welmora::test::TempDataDir dir;
    auto db = openItems(dir.filePath("t.db"));
    QStringList reports;
    db->setStallReporter([&reports](const QString& message) { reports << message; }, 400ms);

    // A transaction that holds the database for less than the limit is no stall.
    auto brief = [](Transaction& tx) -> QCoro::Task<void> {
        co_await insertItem(tx, "brief");
        co_await QCoro::sleepFor(20ms);
    };
    auto briefTask = db->transaction(brief);
    EXPECT_EQ(await(db->select("SELECT 'after the brief one'")).size(), 1u);
    await(std::move(briefTask));

    // A body that sends a statement to the database instead of its
    // transaction waits for itself.
    Database* raw = db.get();
    auto stuck = [raw](Transaction& tx) -> QCoro::Task<void> {
        co_await insertItem(tx, "stuck");
        co_await raw->select("SELECT 'sent from inside the body'");
    };
    auto stuckTask = db->transaction(stuck);
    ASSERT_TRUE(waitUntil([&] { return !reports.isEmpty(); }, 5000));
    // Reported once, however long it goes on.
    waitUntil([] { return false; }, 1000);
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports[0].contains("SELECT 'sent from inside the body'"))
        << reports[0].toStdString();
    EXPECT_TRUE(reports[0].startsWith("Polecenie bazy danych czeka od "))
        << reports[0].toStdString();
    // The stuck body is dropped with the database (its transaction rolls back).
    db.reset();
    EXPECT_EQ(namesIn(dir.filePath("t.db")), QStringList{"brief"});
}

TEST(DatabaseSafety, StoppingRunsTheJobsQueuedBehindTheRunningOne)
{
    welmora::test::TempDataDir dir;
    const QString path = dir.filePath("t.db");
    auto db = openItems(path);
    await(insertItem(*db, "before"));
    std::function<void(SqliteConnection&)> slow = [](SqliteConnection&) {
        std::this_thread::sleep_for(200ms);
    };
    auto running = db->run<void>(slow);
    QStringList expected{"before"};
    for (int i = 0; i < 20; ++i) {
        expected << QStringLiteral("queued %1").arg(i);
        insertItem(*db, expected.last());
    }
    db.reset();
    EXPECT_EQ(namesIn(path), expected);
}

TEST(DatabaseSafety, StoppingRollsBackATransactionWhoseBodyCanNoLongerRunThenRunsTheQueue)
{
    welmora::test::TempDataDir dir;
    const QString path = dir.filePath("t.db");
    auto db = openItems(path);
    bool inside = false;
    auto unfinished = [&inside](Transaction& tx) -> QCoro::Task<void> {
        co_await insertItem(tx, "never committed");
        inside = true;
        co_await Forever{};
    };
    auto open = db->transaction(unfinished);
    ASSERT_TRUE(waitUntil([&] { return inside; }));
    QStringList expected;
    for (int i = 0; i < 5; ++i) {
        expected << QStringLiteral("outside %1").arg(i);
        insertItem(*db, expected.last());
    }
    db.reset();
    EXPECT_EQ(namesIn(path), expected);
}
