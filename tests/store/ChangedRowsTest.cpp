#include "store/records/ChangedRows.h"
#include "store/records/Records.h"
#include "store/sql/SqliteConnection.h"
#include "support/Printers.h"
#include "support/ProtocolTable.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <optional>
#include <vector>

using namespace welmora::store;

namespace {

// Newest first: p1, ż2, p3, p4; p5 is deleted and not in the list.
void makeTable(SqliteConnection& c)
{
    welmora::test::createBareProtocolsTable(c);
    c.executeScript(QStringLiteral("CREATE TABLE other (x)"));
    c.executeScript(welmora::test::fourProtocolRows());
    c.executeScript(QStringLiteral(
        "INSERT INTO protocols VALUES ('p5', 5, 5, 1, 'local', 1, 'v2', 'c2', 'issue', 'draft', "
        "'WYD/4', NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"));
}

// The live list newest first, and the same rows in rowid order sorted by
// document number instead: both ways a list can keep its order.
ChangedRowsList<Protocol>::Queries newestFirst()
{
    const QString live = QStringLiteral(" FROM protocols WHERE is_deleted = 0");
    const QString order = QStringLiteral(" ORDER BY created_at DESC, rowid DESC");
    return {QStringLiteral("protocols"),
            QStringLiteral("SELECT rowid") + live + order,
            QStringLiteral("SELECT *") + live + order,
            {},
            {}};
}

// newestFirst, told that a live row which keeps its creation time keeps its
// place: a change of such rows reads only them, not the rowids.
ChangedRowsList<Protocol>::Queries newestFirstInPlace()
{
    ChangedRowsList<Protocol>::Queries q = newestFirst();
    q.keepsPlace = [](const Protocol& before, const Protocol& now) {
        return !now.isDeleted() && now.createdAt() == before.createdAt();
    };
    return q;
}

ChangedRowsList<Protocol>::Queries byNumber()
{
    const QString live = QStringLiteral(" FROM protocols WHERE is_deleted = 0 ORDER BY rowid");
    return {QStringLiteral("protocols"),
            QStringLiteral("SELECT rowid") + live,
            QStringLiteral("SELECT *") + live,
            {},
            [](const Protocol& a, const Protocol& b) {
                return a.documentNumber() > b.documentNumber();
            }};
}

std::vector<Protocol> wholeRead(SqliteConnection& c, const ChangedRowsList<Protocol>::Queries& q)
{
    std::vector<Protocol> records = Protocol::readRows(c.query(q.rows));
    if (q.order) {
        std::sort(records.begin(), records.end(), q.order);
    }
    return records;
}

}  // namespace

// After a change the list holds what a whole read gives, or none exactly when
// that equals the previous list, and only the rows that changed or came in
// are read; where the change log cannot tell, the list is read whole.
TEST(ChangedRows, ARefreshGivesTheWholeReadAndReadsOnlyTheChangedRows)
{
    struct Case {
        const char* what;
        const char* change;
        bool changed;
        std::size_t read;
    };
    const Case cases[] = {
        {"nothing", "", false, 0},
        {"a row outside the list", "UPDATE protocols SET mileage_km = 7 WHERE id = 'p5'", false, 0},
        {"another table", "INSERT INTO other VALUES (1)", false, 0},
        {"the same values written again to every row",
         "UPDATE protocols SET equipment_notes = equipment_notes", false, 4},
        {"one text", "UPDATE protocols SET damage_notes = 'ryso' WHERE id = 'p1'", true, 1},
        {"one text outside ASCII",
         "UPDATE protocols SET equipment_notes = 'Gaśnicb' WHERE id = 'p1'", true, 1},
        {"a row added first",
         "INSERT INTO protocols SELECT 'p0', 50, 50, version, device_id, is_deleted, vehicle_id, "
         "client_id, kind, status, 'WYD/9', related_protocol_id, mileage_km, fuel_level, "
         "equipment_notes, damage_notes, expected_return_at, signature_png_path, pdf_path, "
         "finalized_at FROM protocols WHERE id = 'p1'",
         true, 1},
        {"one row changed and one added",
         "UPDATE protocols SET damage_notes = 'ryso' WHERE id = 'p1'; "
         "INSERT INTO protocols SELECT 'p0', 50, 50, version, device_id, is_deleted, vehicle_id, "
         "client_id, kind, status, 'WYD/9', related_protocol_id, mileage_km, fuel_level, "
         "equipment_notes, damage_notes, expected_return_at, signature_png_path, pdf_path, "
         "finalized_at FROM protocols WHERE id = 'p1'",
         true, 2},
        {"a row gone from the middle", "DELETE FROM protocols WHERE id = 'p3'", true, 0},
        {"a row marked deleted", "UPDATE protocols SET is_deleted = 1 WHERE id = 'ż2'", true, 0},
        {"a deleted row back", "UPDATE protocols SET is_deleted = 0 WHERE id = 'p5'", true, 1},
        {"every row gone", "DELETE FROM protocols WHERE id <> 'p5'", true, 0},
        {"two rows swapped",
         "UPDATE protocols SET created_at = 30 - created_at WHERE id IN ('p3', 'p4')", true, 2},
        {"a change rolled back (read whole)",
         "BEGIN; UPDATE protocols SET mileage_km = 1 WHERE id = 'p1'; ROLLBACK", false, 4},
        {"more changes than the log keeps (read whole)",
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9000) "
         "INSERT INTO other SELECT i FROM n",
         false, 4},
    };
    for (const auto& queries : {newestFirst(), newestFirstInPlace(), byNumber()}) {
        SCOPED_TRACE(queries.order        ? "sorted"
                     : queries.keepsPlace ? "rows keeping their place"
                                          : "in the order of the keys");
        for (const Case& k : cases) {
            SCOPED_TRACE(k.what);
            SqliteConnection c(QStringLiteral(":memory:"));
            makeTable(c);
            ChangedRowsList<Protocol> list(queries);
            const std::optional<std::vector<Protocol>> first = list.refresh(c, nullptr);
            ASSERT_TRUE(first.has_value());
            EXPECT_EQ(list.lastRead(), 4u);
            EXPECT_EQ(*first, wholeRead(c, queries));
            if (*k.change) {
                c.executeScript(QString::fromUtf8(k.change));
            }
            const std::vector<Protocol> fresh = wholeRead(c, queries);
            const std::optional<std::vector<Protocol>> again = list.refresh(c, &*first);
            EXPECT_EQ(again.has_value(), k.changed);
            EXPECT_EQ(fresh != *first, k.changed);
            EXPECT_EQ(list.lastRead(), k.read);
            const std::vector<Protocol>& now = again ? *again : *first;
            EXPECT_EQ(now, fresh);
            // And once more with nothing changed since: nothing is read.
            EXPECT_FALSE(list.refresh(c, &now).has_value());
            EXPECT_EQ(list.lastRead(), 0u);
        }
    }
}

// What is read inside a transaction may still be undone, also by a rollback
// to a savepoint, of which SQLite tells nobody: such a read is not kept.
TEST(ChangedRows, AListReadInsideATransactionIsNotKept)
{
    SqliteConnection c(QStringLiteral(":memory:"));
    makeTable(c);
    ChangedRowsList<Protocol> list(newestFirst());
    const std::vector<Protocol> before = *list.refresh(c, nullptr);

    c.executeScript(
        QStringLiteral("BEGIN; SAVEPOINT s; "
                       "UPDATE protocols SET mileage_km = 1 WHERE id = 'p1'"));
    const std::optional<std::vector<Protocol>> inside = list.refresh(c, &before);
    ASSERT_TRUE(inside.has_value());
    EXPECT_EQ(inside->front().mileageKm(), 1);
    c.executeScript(QStringLiteral("ROLLBACK TO s; RELEASE s; COMMIT"));

    const std::optional<std::vector<Protocol>> after = list.refresh(c, &*inside);
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(*after, before);
    EXPECT_EQ(list.lastRead(), 4u);
}
