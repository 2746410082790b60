#include "store/sql/Background.h"
#include "store/sql/CombinedWatch.h"
#include "store/sql/Database.h"
#include "store/sql/SqliteConnection.h"
#include "support/Await.h"
#include "support/TempDir.h"
#include "views/async/BindWatch.h"

#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace welmora;
using welmora::test::await;
using welmora::test::waitUntil;

// Not in an anonymous namespace: coroutine frames over it need linkage.
namespace combined_test {

// Where each live copy of a Counted was destroyed; a moved-from one notes nothing.
struct Graveyard {
    std::mutex mutex;
    std::vector<std::thread::id> threads;
};

struct Counted {
    qint64 n = 0;
    std::shared_ptr<Graveyard> graves;

    Counted(qint64 value, std::shared_ptr<Graveyard> g) : n(value), graves(std::move(g)) {}
    Counted(const Counted&) = default;
    Counted(Counted&&) noexcept = default;
    Counted& operator=(const Counted&) = default;
    Counted& operator=(Counted&&) noexcept = default;
    ~Counted()
    {
        if (graves) {
            std::lock_guard lock(graves->mutex);
            graves->threads.push_back(std::this_thread::get_id());
        }
    }
    bool operator==(const Counted& other) const { return n == other.n; }
};

using Doubled = store::CombinedWatch<Counted, Counted>;

// Twice the input, built on the pool as the fleet snapshots are.
QCoro::Task<Counted> doubledOffThread(Doubled::Inputs inputs, std::shared_ptr<Graveyard> graves)
{
    auto build = [inputs = std::move(inputs), graves] {
        return Counted(2 * std::get<0>(inputs)->n, graves);
    };
    Counted result = co_await store::runInBackground(std::move(build));
    co_return result;
}

}  // namespace combined_test

namespace {

std::unique_ptr<store::Database> makeTwoTableDb(const test::TempDataDir& dir)
{
    return std::make_unique<store::Database>(dir.filePath("t.db"), [](store::SqliteConnection& c) {
        c.executeScript(
            "CREATE TABLE IF NOT EXISTS a (id INTEGER PRIMARY KEY);"
            "CREATE TABLE IF NOT EXISTS b (id INTEGER PRIMARY KEY);");
    });
}

store::Watch<int>* countOf(store::Database& db, const QString& table)
{
    return new store::Watch<int>(
        db, "SELECT count(*) AS n FROM " + table, {}, {table},
        [](const store::SqlRows& rows) { return static_cast<int>(rows.at(0).integer(u"n")); },
        nullptr);
}

void insertInto(store::Database& db, const QString& table)
{
    await(db.execute("INSERT INTO " + table + " DEFAULT VALUES", {}, {table}));
}

using Sum = store::CombinedWatch<QString, int, int>;

// While set, a run of slowSum does not end, so that input can arrive while
// it runs however slowly the machine goes.
bool holdSums = false;

// "a+b", after a pause (and while holdSums is set), so that later input
// arrives while it runs; a sum of 13 fails.
QCoro::Task<QString> slowSum(Sum::Inputs inputs)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(30));
    while (holdSums) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    }
    const int a = *std::get<0>(inputs);
    const int b = *std::get<1>(inputs);
    if (a + b == 13) {
        throw std::runtime_error("trzynaście");
    }
    co_return QString::number(a) + "+" + QString::number(b);
}

using Half = store::CombinedWatch<int, int, int>;

// Half the rows of a, rounded down, or none when that is the current result;
// it fails while b has exactly one row.
QCoro::Task<std::optional<int>> halfOfAIfChanged(Half::Inputs inputs,
                                                 std::shared_ptr<const int> current)
{
    if (*std::get<1>(inputs) == 1) {
        throw std::runtime_error("jeden");
    }
    const int half = *std::get<0>(inputs) / 2;
    if (current && *current == half) {
        co_return std::nullopt;
    }
    co_return half;
}

}  // namespace

TEST(CombinedWatch, WaitsForAllInputsAndCoalescesABurst)
{
    test::TempDataDir dir;
    auto db = makeTwoTableDb(dir);
    auto* label = new QLabel("…");
    std::unique_ptr<QLabel> owner(label);
    QStringList shown;
    Sum* sum = store::combineLatest<QString, int, int>(label, &slowSum, countOf(*db, "a"),
                                                       countOf(*db, "b"));
    views::bindWatch(label, sum,
                     views::WatchHandlers<QString>{[&](const QString& v) { shown << v; },
                                                   [&](const QString& e) {
                                                       shown << "!" + e;
                                                   }});
    ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown, QStringList{"0+0"});

    // Five changes while a run is under way: one more announcement, of the latest values.
    holdSums = true;
    for (int i = 0; i < 5; ++i) {
        insertInto(*db, i % 2 ? "a" : "b");
    }
    holdSums = false;
    ASSERT_TRUE(waitUntil([&] { return shown.last() == "2+3"; }));
    QTest::qWait(100);  // no more announcements are on their way
    EXPECT_LE(shown.size(), 3) << shown.join(", ").toStdString();
    EXPECT_EQ(shown.last(), "2+3");
}

TEST(CombinedWatch, ACombinerErrorIsAStateAndTheNextInputRecovers)
{
    test::TempDataDir dir;
    auto db = makeTwoTableDb(dir);
    QObject owner;
    Sum* sum = store::combineLatest<QString, int, int>(&owner, &slowSum, countOf(*db, "a"),
                                                       countOf(*db, "b"));
    for (int i = 0; i < 13; ++i) {
        insertInto(*db, "a");
    }
    ASSERT_TRUE(waitUntil([&] { return sum->hasError(); }));
    EXPECT_EQ(sum->errorText(), "trzynaście");
    insertInto(*db, "b");
    ASSERT_TRUE(waitUntil([&] { return sum->hasData(); }));
    EXPECT_EQ(sum->value(), "13+1");
    // The inputs end with the combined watch.
    QPointer<store::WatchBase> input(owner.findChild<store::WatchBase*>());
    ASSERT_FALSE(input.isNull());
    delete sum;
    EXPECT_TRUE(input.isNull());
}

TEST(CombinedWatch, RefreshCombinesAgainOnlyOnceAllHaveDelivered)
{
    test::TempDataDir dir;
    auto db = makeTwoTableDb(dir);
    QObject owner;
    int runs = 0;
    using One = store::CombinedWatch<int, int>;
    One* one = store::combineLatest<int, int>(
        &owner,
        [&runs](One::Inputs inputs) -> QCoro::Task<int> {
            ++runs;
            return [](int n) -> QCoro::Task<int> {
                co_return n;
            }(*std::get<0>(inputs));
        },
        countOf(*db, "a"));
    one->refresh();
    EXPECT_EQ(runs, 0);
    ASSERT_TRUE(waitUntil([&] { return one->hasData(); }));
    EXPECT_EQ(runs, 1);
    one->refresh();
    ASSERT_TRUE(waitUntil([&] { return runs == 2; }));
}

TEST(CombinedWatch, NothingItLetsGoOfIsFreedOnTheWindowThread)
{
    using combined_test::Counted;
    using combined_test::Doubled;
    using combined_test::Graveyard;
    test::TempDataDir dir;
    auto db = makeTwoTableDb(dir);
    auto graves = std::make_shared<Graveyard>();
    QObject owner;
    // The input fails at two rows, so that for a while the combined watch holds
    // the only share of the input's last value.
    auto* input = new store::Watch<Counted>(
        *db, "SELECT count(*) AS n FROM a", {}, {"a"},
        [graves](const store::SqlRows& rows) {
            const qint64 n = rows.at(0).integer(u"n");
            if (n == 2) {
                throw std::runtime_error("dwa");
            }
            return Counted(n, graves);
        },
        nullptr);
    Doubled* doubled = store::combineLatest<Counted, Counted>(
        &owner,
        [graves](Doubled::Inputs inputs) {
            return combined_test::doubledOffThread(std::move(inputs), graves);
        },
        input);
    ASSERT_TRUE(waitUntil([&] { return doubled->hasData(); }));
    for (const qint64 expected : {2, 6, 8}) {
        insertInto(*db, "a");
        if (expected == 6) {
            ASSERT_TRUE(waitUntil([&] { return doubled->hasError(); }));
            insertInto(*db, "a");
        }
        ASSERT_TRUE(waitUntil([&] { return doubled->hasData() && doubled->value().n == expected; }))
            << expected;
    }
    // Whatever is still on its way to a worker or the pool gets there.
    await(db->select("SELECT 1"));
    QThreadPool::globalInstance()->waitForDone();

    std::lock_guard lock(graves->mutex);
    // Three replaced inputs and three replaced results at least.
    EXPECT_GE(graves->threads.size(), 6u);
    for (const std::thread::id& thread : graves->threads) {
        EXPECT_NE(thread, std::this_thread::get_id());
    }
}

TEST(CombinedWatch, AnEqualResultIsNotAnnouncedUnlessItEndsAnError)
{
    test::TempDataDir dir;
    auto db = makeTwoTableDb(dir);
    QObject owner;
    int runs = 0;
    auto* half = new Half(
        std::make_tuple(countOf(*db, "a"), countOf(*db, "b")),
        Half::ChangeCombiner([&runs](Half::Inputs inputs, std::shared_ptr<const int> current) {
            ++runs;
            return halfOfAIfChanged(std::move(inputs), std::move(current));
        }),
        &owner);
    QStringList shown;
    half->listen(&owner, [&](const Half& w) {
        shown << (w.hasData() ? QString::number(w.value()) : "!" + w.errorText());
    });
    ASSERT_TRUE(waitUntil([&] { return runs == 1 && !shown.isEmpty(); }));

    // Each step waits for its run, so that none is folded into the next.
    const struct {
        const char* table;
        QStringList shownAfter;
    } steps[] = {
        {"a", {"0"}},                      // a=1: still 0, nothing said
        {"b", {"0", "!jeden"}},            // b=1: the combiner fails
        {"b", {"0", "!jeden", "0"}},       // b=2: 0 again, said because it ends the error
        {"a", {"0", "!jeden", "0", "1"}},  // a=2: a new value
        {"a", {"0", "!jeden", "0", "1"}},  // a=3: still 1
    };
    int expectedRuns = 1;
    for (const auto& step : steps) {
        insertInto(*db, step.table);
        ++expectedRuns;
        ASSERT_TRUE(waitUntil([&] { return runs == expectedRuns; })) << expectedRuns;
        QTest::qWait(30);  // an announcement, wanted or not, follows its run at once
        EXPECT_EQ(shown, step.shownAfter) << expectedRuns;
    }
    ASSERT_TRUE(half->hasData());
    EXPECT_EQ(half->value(), 1);
}
