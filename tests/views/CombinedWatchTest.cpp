#include "store/sql/CombinedWatch.h"
#include "store/sql/Database.h"
#include "store/sql/SqliteConnection.h"
#include "support/Await.h"
#include "support/TempDir.h"
#include "views/async/BindWatch.h"

#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace welmora;
using welmora::test::await;
using welmora::test::waitUntil;

namespace {

std::unique_ptr<store::Database> makeDb(const test::TempDataDir& dir)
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

// "a+b", after a pause, so that later input arrives while it runs; a sum of
// 13 fails.
QCoro::Task<QString> slowSum(Sum::Inputs inputs)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(30));
    const int a = *std::get<0>(inputs);
    const int b = *std::get<1>(inputs);
    if (a + b == 13) {
        throw std::runtime_error("trzynaście");
    }
    co_return QString::number(a) + "+" + QString::number(b);
}

}  // namespace

TEST(CombinedWatch, WaitsForAllInputsAndCoalescesABurst)
{
    test::TempDataDir dir;
    auto db = makeDb(dir);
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
    for (int i = 0; i < 5; ++i) {
        insertInto(*db, i % 2 ? "a" : "b");
    }
    ASSERT_TRUE(waitUntil([&] { return shown.last() == "2+3"; }));
    QTest::qWait(100);
    EXPECT_LE(shown.size(), 3) << shown.join(", ").toStdString();
    EXPECT_EQ(shown.last(), "2+3");
}

TEST(CombinedWatch, ACombinerErrorIsAStateAndTheNextInputRecovers)
{
    test::TempDataDir dir;
    auto db = makeDb(dir);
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
    auto db = makeDb(dir);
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
