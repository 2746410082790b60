/*
 * Builds database files as schema versions 1 to 6 would have left them, opens them through
 * AppDatabase and compares the result with a database created from nothing. One table of additions
 * drives both halves: existedIn() decides which tables, columns and values writeFixture() puts
 * into the old file, and later which of them the upgraded file must still hold. A second test
 * spoils the fixture so that the upgrade fails partway and checks that nothing in the directory
 * changed. In both tests the AppDatabase is closed before the file is read or compared from
 * outside.
 */
#include "store/schema/AppDatabase.h"
#include "store/schema/TableDef.h"
#include "store/sql/SqlErrors.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace welmora::store;
using welmora::test::await;
using welmora::test::joinRows;
using welmora::test::queryFile;

namespace {

// What the schema gained in each version: a whole table (no column) or one
// column. Written out here rather than taken from the upgrade code, so that a
// step missing there makes a fixture that does not reach the current schema.
struct Addition {
    // The version that brought the addition. Whatever has no entry counts as present since version
    // 1.
    int version;
    const char* table;
    const char* column;
};

// Each new schema version needs its entries here. Without them existedIn() takes the new table or
// column as old, it lands in every fixture, and its upgrade step is never exercised.
const Addition kAdditions[] = {
    {2, "damage_markers", nullptr},
    {3, "protocols", "expected_return_at"},
    {4, "protocol_seals", nullptr},
    {4, "photos", "source"},
    {5, "reservations", nullptr},
    {6, "vehicles", "photo_path"},
    {6, "vehicles", "oc_expires_at"},
    {6, "vehicles", "ac_expires_at"},
    {6, "vehicles", "inspection_expires_at"},
    {7, "company_profiles", "website_url"},
};

// Tells whether a table, or one column of it, was there at a version. For photos.source at version
// 3 the entry {4, "photos", "source"} matches and the answer is false; asked about photos alone,
// the empty column does not equal "source" and the answer is true. Names found nowhere in
// kAdditions give true.
bool existedIn(int version, const QString& table, const QString& column = {})
{
    for (const Addition& a : kAdditions) {
        // An entry without a column stands for the whole table, so it matches whichever column was
        // asked for: at version 1 damage_markers.x did not exist either.
        if (a.version > version && table == QLatin1String(a.table) &&
            (!a.column || column == QLatin1String(a.column))) {
            return false;
        }
    }
    return true;
}

// The table as it was at `version`: the current definition without what came later.
TableDef tableAt(const TableDef& current, int version)
{
    // The definition is shared by all callers, so the columns are removed from a copy. Keys,
    // defaults and the rest stay as they are today.
    TableDef old = current;
    std::erase_if(old.columns,
                  [&](const ColumnDef& c) { return !existedIn(version, old.sqlName, c.sqlName); });
    return old;
}

// One row for a table, with more columns than an old version may have had; writeFixture() leaves
// out those that came later.
struct SeedRow {
    const char* table;
    // Used to read the row back. It stands apart from the values because the company_profiles row
    // does not set its id and gets 'default' from the column's default.
    const char* id;
    std::vector<std::pair<const char*, SqlValue>> values;
};

// The literals are UTF-8 and some hold Polish letters, such as "Literówka", which a Latin-1
// conversion would garble.
SqlValue T(const char* text)
{
    return QString::fromUtf8(text);
}
SqlValue I(qint64 number)
{
    return number;
}
SqlValue R(double number)
{
    return number;
}

// One row for each table, parents first: clients and vehicles before protocols, protocols before
// everything that refers to "p1". Inserting in this order means that each reference names a row
// already there.
const std::vector<SeedRow>& seedRows()
{
    // Some values differ from the column's default on purpose of the comparison: version is 3 and
    // not 1, source is "imported" and not "camera". A value replaced by its default during the
    // upgrade therefore shows.
    static const std::vector<SeedRow> rows{
        {"clients",
         "c1",
         {{"id", T("c1")},
          {"created_at", I(1000)},
          {"updated_at", I(1001)},
          {"version", I(3)},
          {"full_name", T("Jan Kowalski")},
          {"phone", T("600100200")}}},
        {"vehicles",
         "v1",
         {{"id", T("v1")},
          {"created_at", I(1000)},
          {"updated_at", I(1000)},
          {"registration_number", T("WX 12345")},
          {"production_year", I(2019)},
          {"photo_path", T("vehicles/v1.jpg")},
          {"oc_expires_at", I(1900000000)}}},
        {"protocols",
         "p1",
         {{"id", T("p1")},
          {"created_at", I(1000)},
          {"updated_at", I(1000)},
          {"vehicle_id", T("v1")},
          {"client_id", T("c1")},
          {"kind", T("issue")},
          {"document_number", T("WYD/2026/0001-ABCDEF12")},
          {"mileage_km", I(120500)},
          {"expected_return_at", I(1800000000)}}},
        {"photos",
         "f1",
         {{"id", T("f1")},
          {"created_at", I(1000)},
          {"updated_at", I(1000)},
          {"protocol_id", T("p1")},
          {"file_path", T("photos/2026/p1/front.jpg")},
          {"sha256_hash", T("ab12")},
          {"angle", T("front")},
          {"source", T("imported")},
          {"app_timestamp", I(1500)}}},
        {"amendments",
         "a1",
         {{"id", T("a1")},
          {"created_at", I(1000)},
          {"updated_at", I(1000)},
          {"original_protocol_id", T("p1")},
          {"reason", T("Literówka")},
          {"changed_by_name", T("Ewa")},
          {"changes_description", T("Przebieg")}}},
        {"audit_events",
         "e1",
         {{"id", T("e1")},
          {"entity_type", T("Protocol")},
          {"entity_id", T("p1")},
          {"action", T("created")},
          {"timestamp", I(1000)}}},
        {"company_profiles",
         "default",
         {{"updated_at", I(1000)},
          {"company_name", T("Auto-Serwis")},
          {"website_url", T("https://example.pl")}}},
        {"damage_markers",
         "m1",
         {{"id", T("m1")},
          {"created_at", I(1000)},
          {"updated_at", I(1000)},
          {"protocol_id", T("p1")},
          {"view", T("top")},
          {"kind", T("dent")},
          {"x", R(0.5)},
          {"y", R(0.25)}}},
        {"protocol_seals",
         "s1",
         {{"id", T("s1")},
          {"protocol_id", T("p1")},
          {"sequence", I(1)},
          {"kind", T("seal")},
          {"prev_hash", T("GENESIS")},
          {"payload_hash", T("aa")},
          {"node_hash", T("bb")},
          {"signature", T("cc")},
          {"device_public_key", T("dd")},
          {"timestamp", I(1000)}}},
        {"reservations",
         "r1",
         {{"id", T("r1")},
          {"created_at", I(1000)},
          {"updated_at", I(1000)},
          {"vehicle_id", T("v1")},
          {"kind", T("service")},
          {"start_at", I(1700000000)},
          {"title", T("Przegląd")}}},
    };
    return rows;
}

// An old file at `version` with the seed rows, each with the columns it had then.
void writeFixture(const QString& path, int version)
{
    // A direct connection, so that no upgrade code of AppDatabase touches the file while it is
    // being made old.
    SqliteConnection c(path);
    for (const TableDef* table : tables::all()) {
        if (existedIn(version, table->sqlName)) {
            c.executeScript(tableAt(*table, version).createStatement());
        }
    }
    for (const SeedRow& row : seedRows()) {
        if (!existedIn(version, row.table)) {
            continue;
        }
        // The three lists grow together, so the nth mark binds the nth value. The photos row has
        // nine values; at version 3 source drops out and eight names, marks and arguments remain.
        QStringList names;
        QStringList marks;
        SqlArgs args;
        for (const auto& [column, value] : row.values) {
            if (existedIn(version, row.table, column)) {
                names << QString::fromLatin1(column);
                marks << QStringLiteral("?");
                args.push_back(value);
            }
        }
        // Table and column names go into the text because SQL can bind only values; the values
        // themselves are bound.
        c.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(row.table, names.join(','), marks.join(',')),
                  args);
    }
    // SQLite gives a new file user_version 0, so without this line the file would not say which
    // version it stands for.
    c.setUserVersion(version);
}

// The schema of a table in a form that ignores column order: migrated columns
// stand last, wherever the current definition lists them.
QStringList shapeOf(const QString& path, const QString& table)
{
    // One line for each column, such as "source|TEXT|1|'camera'|0". "notnull" is quoted because
    // SQLite also knows it as a keyword. The foreign keys follow with 'fk' in front, which keeps
    // them apart from the column lines after sorting.
    QStringList lines =
        joinRows(queryFile(path, QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk "
                                                "FROM pragma_table_info('%1')")
                                     .arg(table)));
    lines += joinRows(queryFile(path, QStringLiteral("SELECT 'fk', \"from\", \"table\", \"to\", "
                                                     "on_update, on_delete FROM "
                                                     "pragma_foreign_key_list('%1')")
                                          .arg(table)));
    lines.sort();
    return lines;
}

QStringList tableNames(const QString& path)
{
    // Sorted, because an upgraded file created its later tables in another order than a fresh one.
    QStringList names = joinRows(
        queryFile(path, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")));
    names.sort();
    return names;
}

QStringList triggerNames(const QString& path)
{
    return joinRows(queryFile(
        path,
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name")));
}

// Makes the file that upgraded ones are measured against and returns its path. The file lives in
// the caller's directory, which has to stay alive while the path is used. EXPECT is used since
// ASSERT cannot stand in a function that returns a value.
QString freshDatabase(const welmora::test::TempDataDir& dir)
{
    AppDatabase db(dir.dataDir());
    EXPECT_EQ(await(probeDatabase(db)), std::nullopt);
    await(db.close());
    return dir.filePath("app.db");
}

}  // namespace

TEST(AppDatabaseMigration, EveryOlderVersionReachesTheCurrentSchemaAndKeepsItsRows)
{
    // Outside the loop, because each case compares with this one file.
    welmora::test::TempDataDir freshDir;
    const QString fresh = freshDatabase(freshDir);

    struct Case {
        int version;
        bool vehiclePhotoPathAlready;  // a file that had the column before its version said so
    };
    // Versions 1 to 6 once each, and version 5 again with a column that only step 6 adds.
    const Case cases[] = {{1, false}, {2, false}, {3, false}, {4, false},
                          {5, false}, {5, true},  {6, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version
                                        << (c.vehiclePhotoPathAlready ? " with photo_path" : ""));
        welmora::test::TempDataDir dir;
        const QString path = dir.filePath("app.db");
        writeFixture(path, c.version);
        // The file still says version 5, so step 6 runs and meets a photo_path column. SQLite
        // refuses to add a column twice, so the step has to notice it. The value differs from the
        // seed's "vehicles/v1.jpg" to show that the column was kept and not made anew.
        if (c.vehiclePhotoPathAlready) {
            SqliteConnection raw(path);
            raw.executeScript(tables::vehicles().addColumnStatement(u"photo_path"));
            raw.execute("UPDATE vehicles SET photo_path = 'earlier.jpg'");
        }

        AppDatabase db(dir.dataDir());
        ASSERT_EQ(await(probeDatabase(db)), std::nullopt);
        await(db.close());

        EXPECT_EQ(joinRows(queryFile(path, "PRAGMA user_version")), QStringList{"7"});
        // Stops here on a difference, since the loop below compares the shape table by table.
        ASSERT_EQ(tableNames(path), tableNames(fresh));
        for (const TableDef* table : tables::all()) {
            SCOPED_TRACE(table->sqlName.toStdString());
            EXPECT_EQ(shapeOf(path, table->sqlName), shapeOf(fresh, table->sqlName));
        }
        EXPECT_EQ(triggerNames(path), triggerNames(fresh));

        // Rows kept; what a row could not hold then reads as the column's
        // default now: no value, and "camera" for the source of a photo.
        for (const SeedRow& row : seedRows()) {
            // The fixture had no such table, so no row was written and there is none to look for.
            if (!existedIn(c.version, row.table)) {
                continue;
            }
            const SqlRows stored =
                queryFile(path, QStringLiteral("SELECT * FROM %1 WHERE id = ?").arg(row.table),
                          SqlArgs{QString::fromLatin1(row.id)});
            ASSERT_EQ(stored.size(), 1u) << row.table;
            for (const auto& [column, value] : row.values) {
                SCOPED_TRACE(column);
                SqlValue expected = value;
                if (!existedIn(c.version, row.table, column)) {
                    expected = QLatin1String(column) == "source"
                                   ? SqlValue(QStringLiteral("camera"))
                                   : SqlValue();
                }
                // Has to come after the check above: at version 5 existedIn() denies photo_path,
                // which sets the expected value to null first, and this then puts the stored name
                // in its place.
                if (c.vehiclePhotoPathAlready && QLatin1String(column) == "photo_path") {
                    expected = QStringLiteral("earlier.jpg");
                }
                EXPECT_EQ(describeSqlValue(stored[0][QString::fromLatin1(column)]),
                          describeSqlValue(expected));
            }
        }
        // From version 4 on the fixture itself stores "imported", so "camera" is expected only for
        // versions 1 to 3.
        if (c.version < 4) {
            EXPECT_EQ(joinRows(queryFile(path, "SELECT source FROM photos")),
                      QStringList{"camera"});
        }
        if (c.vehiclePhotoPathAlready) {
            // Only the missing columns were added, behind the one already there.
            QStringList columns =
                joinRows(queryFile(path, "SELECT name FROM pragma_table_info('vehicles')"));
            // SQLite appends added columns at the end, so the last four show the order in which
            // they came: photo_path from the fixture, then the three from the upgrade.
            EXPECT_EQ(columns.mid(columns.size() - 4),
                      (QStringList{"photo_path", "oc_expires_at", "ac_expires_at",
                                   "inspection_expires_at"}));
        }
    }
}

// A failure in the middle of an upgrade undoes the steps before it: the file
// keeps its old version and gains no table, column or trigger.
TEST(AppDatabaseMigration, AFailedUpgradeLeavesTheFileAsItWas)
{
    struct Case {
        const char* name;
        int version;
        const char* sabotage;  // run on the fixture before the opening
        const char* details;   // part of SQLite's message
    };
    // SQLite keeps tables and indexes in one set of names, so an index called reservations blocks
    // the table of that name. In the second case step 7 only adds website_url and goes through;
    // the triggers on audit_events then have no table to stand on.
    const Case cases[] = {
        // Steps 3 and 4 succeed, creating the table of step 5 fails.
        {"name of a later table taken", 2, "CREATE INDEX reservations ON clients (full_name)",
         "there is already an index named reservations"},
        // Every step succeeds, the triggers fail.
        {"table of a trigger missing", 6, "DROP TABLE audit_events",
         "no such table: main.audit_events"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        welmora::test::TempDataDir dir;
        const QString path = dir.filePath("app.db");
        writeFixture(path, c.version);
        // Run before the snapshots below, so the damage counts as part of the state that must be
        // kept.
        welmora::test::execFile(path, QString::fromLatin1(c.sabotage));
        const auto before = welmora::test::snapshotTree(dir.path());
        const QStringList schemaBefore = welmora::test::schemaOfFile(path);

        AppDatabase db(dir.dataDir());
        const std::optional<StartupProblem> problem = await(probeDatabase(db));
        ASSERT_TRUE(problem.has_value());
        // Just the beginning is compared, as the rest of the message names the file, which lies in
        // a different directory for each case.
        EXPECT_TRUE(problem->message.startsWith("Nie udało się otworzyć bazy danych programu."));
        EXPECT_TRUE(problem->details.contains(QLatin1String(c.details)))
            << problem->details.toStdString();
        await(db.close());

        EXPECT_EQ(welmora::test::schemaOfFile(path), schemaBefore);
        EXPECT_EQ(joinRows(queryFile(path, "PRAGMA user_version")),
                  QStringList{QString::number(c.version)});
        // Covers the whole directory, so a journal or any other file left beside app.db would fail
        // it too.
        EXPECT_EQ(welmora::test::snapshotTree(dir.path()), before);
    }
}
