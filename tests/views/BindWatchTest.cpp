/*
 * Checks that bindWatch carries a database watch's values and errors to a widget's handlers, and
 * stops when the widget is deleted. A write through addItem names the items table, the watch made
 * by countWatch reruns its query, and the handler puts the count on a label.
 */
#include "store/sql/Database.h"
#include "store/sql/SqliteConnection.h"
#include "store/sql/Watch.h"
#include "support/Await.h"
#include "support/TempDir.h"
#include "views/async/BindWatch.h"

#include <gtest/gtest.h>

#include <QLabel>

using namespace welmora;
using welmora::test::await;
using welmora::test::waitUntil;

namespace {

const QSet<QString> kItems{QStringLiteral("items")};

// IF NOT EXISTS lets the setup callback run again on a file that already has the table.
std::unique_ptr<store::Database> makeItemsDb(const test::TempDataDir& dir)
{
    return std::make_unique<store::Database>(dir.filePath("t.db"), [](store::SqliteConnection& c) {
        c.executeScript("CREATE TABLE IF NOT EXISTS items (id INTEGER PRIMARY KEY, name TEXT)");
    });
}

// The name is taken by value because a coroutine can outlive its caller's temporaries; db is a
// reference and must outlive the task. The table list ties the write to watches on items.
QCoro::Task<void> addItem(store::Database& db, QString name)
{
    store::SqlArgs args{name};
    QStringList tables{QStringLiteral("items")};
    co_await db.execute(QStringLiteral("INSERT INTO items (name) VALUES (?)"), args, tables);
}

// The owner deletes the watch as its QObject parent. Reading row 0 is fine even for an empty
// table, as count(*) still yields one row.
store::Watch<int>* countWatch(store::Database& db, QObject* owner, const QString& sql)
{
    return new store::Watch<int>(
        db, sql, {}, kItems,
        [](const store::SqlRows& rows) { return static_cast<int>(rows.at(0).integer(u"n")); },
        owner);
}

}  // namespace

TEST(BindWatch, ShowsDataAndErrorsWhileTheWidgetLives)
{
    test::TempDataDir dir;
    auto db = makeItemsDb(dir);
    auto* label = new QLabel(QStringLiteral("Wczytywanie…"));
    auto* watch = countWatch(*db, label, QStringLiteral("SELECT count(*) AS n FROM items"));
    int calls = 0;
    views::bindWatch(label, watch,
                     views::WatchHandlers<int>{[&](const int& n) {
                                                   ++calls;
                                                   label->setText(QString::number(n));
                                               },
                                               [&](const QString& error) {
                                                   label->setText(error);
                                               }});
    EXPECT_TRUE(waitUntil([&] { return label->text() == QStringLiteral("0"); }));
    await(addItem(*db, QStringLiteral("a")));
    EXPECT_TRUE(waitUntil([&] { return label->text() == QStringLiteral("1"); }));

    auto* broken = new QLabel;
    auto* failing = countWatch(*db, broken, QStringLiteral("SELECT count(*) AS n FROM nothing"));
    // The data handler is left empty, so only the error path can fill this label.
    views::bindWatch(broken, failing, views::WatchHandlers<int>{{}, [&](const QString& error) {
                                                                    broken->setText(error);
                                                                }});
    EXPECT_TRUE(waitUntil([&] { return broken->text().contains(QStringLiteral("nothing")); }));
    delete broken;

    // Once the widget is gone, a change reaches nobody (ASan checks the rest).
    const int before = calls;
    delete label;
    await(addItem(*db, QStringLiteral("b")));
    // Gives a delivery that was already queued the chance to run, so that it would show up in
    // calls.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, before);
}
