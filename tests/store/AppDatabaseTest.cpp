/*
 * Checks an opened database against a full description of schema version 7, and then how opening
 * treats files that are newer, unreadable, already current or without their query indexes. The
 * schema checks read SQLite's own catalogue through the database under test and compare it as
 * lines of fields joined by "|". The checks on files share one order: prepare app.db, record its
 * state, open it with probeDatabase(), close it, compare. The last test follows writes from
 * execute() and transaction() to the tablesChanged signal and the Watch that depends on it.
 */
#include "store/schema/AppDatabase.h"
#include "store/schema/SchemaTooNewException.h"
#include "store/schema/TableDef.h"
#include "store/sql/SqlErrors.h"
#include "store/sql/Watch.h"
#include "support/Await.h"
#include "support/SqliteFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QSignalSpy>

#include <algorithm>

using namespace welmora::store;
using welmora::test::await;
using welmora::test::joinRows;
using welmora::test::waitUntil;

namespace {

// Takes the list by value, so the caller's own list keeps its order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// Asks through the database under test and not through a second connection, which matters for
// settings that belong to a connection, such as foreign_keys. A null becomes an empty field.
QStringList selectLines(Database& db, const QString& sql)
{
    return joinRows(await(db.select(sql)));
}

// name|type|notnull|dflt_value|pk of every column, in table order.
QStringList columnsOf(Database& db, const QString& table)
{
    // The default comes back as SQL text, so a text default keeps its quotes:
    // "status|TEXT|1|'draft'|0" is a required column with the default draft, outside the primary
    // key. In "phone|TEXT|0||0" the empty field means no default.
    return selectLines(db, QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM "
                                          "pragma_table_info('%1')")
                               .arg(table));
}

// from|table|to|on_update|on_delete of every foreign key, sorted.
QStringList foreignKeysOf(Database& db, const QString& table)
{
    // Sorted because SQLite reports the keys in an order of its own; the expected list is sorted
    // the same way before comparing.
    return sorted(selectLines(db, QStringLiteral("SELECT \"from\", \"table\", \"to\", on_update, "
                                                 "on_delete FROM pragma_foreign_key_list('%1')")
                                      .arg(table)));
}

// origin:column of every unique index ("pk:id", "u:document_number"), sorted.
QStringList uniqueKeysOf(Database& db, const QString& table)
{
    // Pairs each index with its columns and folds them into one line per index. SQLite gives the
    // origin "pk" to the index of a primary key and "u" to that of a UNIQUE constraint. The filter
    // on "unique" leaves out the query indexes, so protocols yields two lines and the other tables
    // one.
    return sorted(selectLines(
        db, QStringLiteral("SELECT l.origin || ':' || group_concat(i.name) FROM "
                           "pragma_index_list('%1') AS l, pragma_index_info(l.name) AS i "
                           "WHERE l.\"unique\" = 1 GROUP BY l.name")
                .arg(table)));
}

// The first six columns of seven of the ten tables. The schema test recognises those tables by
// comparing their first six entries with this list, so a column added here means changing that
// number as well.
const QStringList kSyncedColumns{
    "id|TEXT|1||1",          "created_at|INTEGER|1||0",    "updated_at|INTEGER|1||0",
    "version|INTEGER|1|1|0", "device_id|TEXT|1|'local'|0", "is_deleted|INTEGER|1|0|0",
};

struct ExpectedTable {
    QString name;
    // In table order; the comparison does not sort them.
    QStringList columns;
    QStringList foreignKeys;  // in any order
};

const std::vector<ExpectedTable>& expectedTables()
{
    // Listed in the order in which the tables are created, which the schema test compares as well:
    // a table stands after those it refers to. amendments is the only one whose key has CASCADE,
    // so deleting a protocol can remove rows there without a statement that names the table.
    static const std::vector<ExpectedTable> list{
        {"clients",
         kSyncedColumns + QStringList{"full_name|TEXT|1||0", "phone|TEXT|0||0", "email|TEXT|0||0",
                                      "id_document_number|TEXT|0||0", "notes|TEXT|0||0"},
         {}},
        {"vehicles",
         kSyncedColumns +
             QStringList{"registration_number|TEXT|1||0", "make|TEXT|0||0", "model|TEXT|0||0",
                         "vin|TEXT|0||0", "production_year|INTEGER|0||0", "notes|TEXT|0||0",
                         "photo_path|TEXT|0||0", "oc_expires_at|INTEGER|0||0",
                         "ac_expires_at|INTEGER|0||0", "inspection_expires_at|INTEGER|0||0"},
         {}},
        {"protocols",
         kSyncedColumns + QStringList{"vehicle_id|TEXT|1||0", "client_id|TEXT|1||0",
                                      "kind|TEXT|1||0", "status|TEXT|1|'draft'|0",
                                      "document_number|TEXT|1||0", "related_protocol_id|TEXT|0||0",
                                      "mileage_km|INTEGER|0||0", "fuel_level|TEXT|0||0",
                                      "equipment_notes|TEXT|0||0", "damage_notes|TEXT|0||0",
                                      "expected_return_at|INTEGER|0||0",
                                      "signature_png_path|TEXT|0||0", "pdf_path|TEXT|0||0",
                                      "finalized_at|INTEGER|0||0"},
         {"vehicle_id|vehicles|id|NO ACTION|RESTRICT", "client_id|clients|id|NO ACTION|RESTRICT",
          "related_protocol_id|protocols|id|NO ACTION|NO ACTION"}},
        {"photos",
         kSyncedColumns + QStringList{"protocol_id|TEXT|1||0", "file_path|TEXT|1||0",
                                      "thumbnail_path|TEXT|0||0", "sha256_hash|TEXT|1||0",
                                      "angle|TEXT|1|'other'|0", "source|TEXT|1|'camera'|0",
                                      "original_exif_timestamp|INTEGER|0||0",
                                      "app_timestamp|INTEGER|1||0"},
         {"protocol_id|protocols|id|NO ACTION|RESTRICT"}},
        {"amendments",
         kSyncedColumns + QStringList{"original_protocol_id|TEXT|1||0", "reason|TEXT|1||0",
                                      "changed_by_name|TEXT|1||0", "changes_description|TEXT|1||0"},
         {"original_protocol_id|protocols|id|NO ACTION|CASCADE"}},
        {"audit_events",
         {"id|TEXT|1||1", "entity_type|TEXT|1||0", "entity_id|TEXT|1||0", "action|TEXT|1||0",
          "timestamp|INTEGER|1||0", "device_id|TEXT|1|'local'|0", "details|TEXT|0||0"},
         {}},
        {"company_profiles",
         {"id|TEXT|1|'default'|1", "company_name|TEXT|1|''|0", "address_line|TEXT|0||0",
          "tax_id|TEXT|0||0", "phone|TEXT|0||0", "email|TEXT|0||0", "logo_path|TEXT|0||0",
          "pdf_footer_note|TEXT|0||0", "website_url|TEXT|0||0", "updated_at|INTEGER|1||0"},
         {}},
        {"damage_markers",
         kSyncedColumns + QStringList{"protocol_id|TEXT|1||0", "view|TEXT|1||0", "kind|TEXT|1||0",
                                      "x|REAL|1||0", "y|REAL|1||0", "note|TEXT|0||0"},
         {"protocol_id|protocols|id|NO ACTION|RESTRICT"}},
        {"protocol_seals",
         {"id|TEXT|1||1", "protocol_id|TEXT|1||0", "sequence|INTEGER|1||0", "kind|TEXT|1||0",
          "amendment_id|TEXT|0||0", "prev_hash|TEXT|1||0", "payload_hash|TEXT|1||0",
          "node_hash|TEXT|1||0", "signature|TEXT|1||0", "device_public_key|TEXT|1||0",
          "timestamp|INTEGER|1||0", "device_id|TEXT|1|'local'|0"},
         {"protocol_id|protocols|id|NO ACTION|RESTRICT",
          "amendment_id|amendments|id|NO ACTION|RESTRICT"}},
        {"reservations",
         kSyncedColumns + QStringList{"vehicle_id|TEXT|1||0", "client_id|TEXT|0||0",
                                      "kind|TEXT|1||0", "status|TEXT|1|'planned'|0",
                                      "start_at|INTEGER|1||0", "end_at|INTEGER|0||0",
                                      "title|TEXT|1||0", "notes|TEXT|0||0",
                                      "issued_protocol_id|TEXT|0||0"},
         {"vehicle_id|vehicles|id|NO ACTION|RESTRICT", "client_id|clients|id|NO ACTION|RESTRICT",
          "issued_protocol_id|protocols|id|NO ACTION|NO ACTION"}},
    };
    return list;
}

// name|table, sorted by name.
const QStringList kExpectedTriggers{
    "trg_amendments_no_delete|amendments",
    "trg_amendments_no_update|amendments",
    "trg_audit_events_no_delete|audit_events",
    "trg_audit_events_no_update|audit_events",
    "trg_damage_markers_no_delete_after_finalize|damage_markers",
    "trg_damage_markers_no_update_after_finalize|damage_markers",
    "trg_photos_no_delete_after_finalize|photos",
    "trg_photos_no_update_after_finalize|photos",
    "trg_protocol_seals_no_delete|protocol_seals",
    "trg_protocol_seals_no_update|protocol_seals",
    "trg_protocols_no_delete_after_finalize|protocols",
    "trg_protocols_no_delete_with_amendments|protocols",
    "trg_protocols_no_update_after_finalize|protocols",
};

// The message for a file that cannot be opened is this start, the path, "\nPowód: " with the
// reason, and then the end below. It is written out in full here so that a change of wording is
// noticed.
const QString kCannotOpenStart =
    QStringLiteral("Nie udało się otworzyć bazy danych programu.\n\nPlik: ");
const QString kCannotOpenEnd = QStringLiteral(
    "\n\nJeśli to się powtarza, skontaktuj się z pomocą techniczną — nie próbuj naprawiać pliku "
    "bazy ręcznie, żeby nie stracić danych.");

}  // namespace

// Goes from the settings of the connection to the tables, then the indexes, then the triggers.
// Each list is compared whole, so something extra fails as surely as something missing.
TEST(AppDatabase, NewFileGetsExactlyTheCurrentSchema)
{
    welmora::test::TempDataDir dir;
    AppDatabase db(dir.dataDir());
    // Constructing AppDatabase does not create the file; the probe does.
    EXPECT_FALSE(QFile::exists(dir.filePath("app.db")));
    EXPECT_EQ(await(probeDatabase(db)), std::nullopt);
    EXPECT_TRUE(QFile::exists(dir.filePath("app.db")));

    EXPECT_EQ(selectLines(db, "PRAGMA user_version"), QStringList{"7"});
    // SQLite leaves foreign keys off unless a connection turns them on, and the file does not
    // remember the setting, so it has to be asked for on this very connection.
    EXPECT_EQ(selectLines(db, "PRAGMA foreign_keys"), QStringList{"1"});
    EXPECT_EQ(selectLines(db, "PRAGMA journal_mode"), QStringList{"wal"});

    QStringList expectedNames;
    for (const ExpectedTable& t : expectedTables()) {
        expectedNames << t.name;
    }
    // Storage order is creation order.
    EXPECT_EQ(selectLines(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid"),
              expectedNames);
    for (const ExpectedTable& t : expectedTables()) {
        SCOPED_TRACE(t.name.toStdString());
        EXPECT_EQ(columnsOf(db, t.name), t.columns);
        EXPECT_EQ(foreignKeysOf(db, t.name), sorted(t.foreignKeys));
        // Only protocols has a second unique key, on its document number.
        const QStringList unique = t.name == "protocols" ? QStringList{"pk:id", "u:document_number"}
                                                         : QStringList{"pk:id"};
        EXPECT_EQ(uniqueKeysOf(db, t.name), unique);
        // Worked out from the expected columns, not from the database. It is false for
        // audit_events, company_profiles and protocol_seals, which have no is_deleted column.
        const bool synced = t.columns.mid(0, 6) == kSyncedColumns;
        const QStringList sql = selectLines(
            db, QStringLiteral("SELECT sql FROM sqlite_master WHERE name = '%1'").arg(t.name));
        ASSERT_EQ(sql.size(), 1);
        EXPECT_EQ(sql[0].contains(R"(CHECK ("is_deleted" IN (0, 1)))"), synced);
    }
    // Nothing else: no views, and no declared indexes but the query indexes,
    // on protocols and on the seals.
    EXPECT_EQ(
        selectLines(db,
                    "SELECT name, tbl_name FROM sqlite_master WHERE type NOT IN ('table', "
                    "'trigger') AND sql IS NOT NULL ORDER BY name"),
        (QStringList{"idx_protocol_seals_protocol|protocol_seals",
                     "idx_protocols_kind_status|protocols", "idx_protocols_live_created|protocols",
                     "idx_protocols_related|protocols"}));

    EXPECT_EQ(selectLines(db,
                          "SELECT name, tbl_name FROM sqlite_master WHERE type = 'trigger' "
                          "ORDER BY name"),
              kExpectedTriggers);
    // What sqlite_master keeps is the stored form of our own statements, which
    // lets a copy of the file be checked against them.
    for (const GuardTrigger& trigger : AppDatabase::triggerStatements()) {
        SCOPED_TRACE(trigger.name.toStdString());
        const QStringList stored = selectLines(
            db,
            QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = '%1'")
                .arg(trigger.name));
        // A trigger missing from the file gives an empty list and fails here too.
        EXPECT_EQ(stored, QStringList{trigger.storedSql()});
    }
}

// There is no probe first: the first call to columnExists() opens the database itself.
TEST(AppDatabase, ColumnExistsMatchesNamesExactly)
{
    welmora::test::TempDataDir dir;
    AppDatabase db(dir.dataDir());
    struct Case {
        const char* table;
        const char* column;
        bool exists;
    };
    // SQLite treats Photo_Path and photo_path as the same column, but this lookup does not. An
    // unknown table gives false and no error. The last name holds a quote and a second statement,
    // and has to be taken as a plain name that matches nothing.
    const Case cases[] = {
        {"vehicles", "photo_path", true},  {"company_profiles", "website_url", true},
        {"vehicles", "Photo_Path", false}, {"vehicles", "photo", false},
        {"no_such_table", "id", false},    {"vehicles'); DROP TABLE clients; --", "id", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + "." + c.column);
        EXPECT_EQ(await(db.columnExists(c.table, c.column)), c.exists);
    }
    // Shows that the DROP TABLE inside the last name above was not run.
    EXPECT_EQ(selectLines(db, "SELECT count(*) FROM sqlite_master WHERE name = 'clients'"),
              QStringList{"1"});
}

// The file is one version ahead of the supported 7 and has a table and a trigger unknown here. It
// must be refused before anything is written to it, including the triggers and indexes that an
// opening otherwise adds.
TEST(AppDatabase, FileOfANewerSchemaIsRefusedAndLeftAsItWas)
{
    welmora::test::TempDataDir dir;
    const QString path = dir.filePath("app.db");
    {
        QString script;
        // All current tables are present, so nothing but the version number and the extra objects
        // sets this file apart.
        for (const TableDef* t : tables::all()) {
            script += t->createStatement();
        }
        script += QStringLiteral(
            "CREATE TABLE future_things (id TEXT PRIMARY KEY);"
            "CREATE TRIGGER trg_future BEFORE DELETE ON future_things BEGIN SELECT RAISE(ABORT, "
            "'no'); END;"
            "INSERT INTO future_things VALUES ('x');"
            "PRAGMA user_version = 8;");
        welmora::test::execFile(path, script);
    }
    // Taken before the AppDatabase exists, so anything it does to the directory counts as a
    // change.
    const auto before = welmora::test::snapshotTree(dir.path());
    const QStringList schemaBefore = welmora::test::schemaOfFile(path);

    AppDatabase db(dir.dataDir());
    const std::optional<StartupProblem> tooNew = await(probeDatabase(db));
    ASSERT_TRUE(tooNew);
    EXPECT_EQ(tooNew->message,
              QStringLiteral("Ta baza danych pochodzi z nowszej wersji programu (schemat 8), a ta "
                             "instalacja obsługuje schemat do 7. Zaktualizuj Welmora przed "
                             "otwarciem tych danych — otwarcie ich starszą wersją mogłoby je "
                             "uszkodzić.\n\nPlik: ") +
                  path);
    // Later statements get the same error, with its versions.
    try {
        // Caught by hand and not with EXPECT_THROW, because the versions carried by the exception
        // are checked too.
        await(db.select("SELECT 1"));
        FAIL() << "expected SchemaTooNewException";
    } catch (const SchemaTooNewException& e) {
        EXPECT_EQ(e.storedVersion(), 8);
        EXPECT_EQ(e.supportedVersion(), 7);
    }
    // Closing comes before the comparison: a write or a leftover file caused by the closing itself
    // must show as well.
    await(db.close());

    // Not a byte changed and no journal or log file left beside it.
    EXPECT_EQ(welmora::test::snapshotTree(dir.path()), before);
    // These helpers open the file themselves, so they come after the comparison of the bytes.
    EXPECT_EQ(welmora::test::schemaOfFile(path), schemaBefore);
    EXPECT_EQ(joinRows(welmora::test::queryFile(path, "PRAGMA user_version")), QStringList{"8"});
}

// Three files that fail for different reasons: SQLite rejects the content, SQLite cannot open the
// path, or the file opens but its version makes no sense. The user gets a Polish message each
// time, and the directory stays as it was.
TEST(AppDatabase, ProbeExplainsAFileThatCannotBeOpenedAndLeavesItAlone)
{
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas below cannot capture anything and work from the
        // path alone. An ASSERT inside one ends that lambda, not the test.
        void (*make)(const QString& path);
        QString details;
        QString reason;
    };
    const Case cases[] = {
        {"random bytes",
         [](const QString& path) {
             QByteArray bytes(8192, '\0');
             // The fixed seed gives the same bytes in each run, so the failure is the same too.
             // They do not begin with SQLite's file header, which leads to error 26.
             QRandomGenerator gen(42);
             for (char& b : bytes) {
                 b = static_cast<char>(gen.bounded(256));
             }
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(bytes);
         },
         "SqliteException(26): file is not a database", "Plik nie jest bazą danych programu."},
        {"a folder",
         [](const QString& path) {
             // Puts a folder where the file should be, with something inside, so that the snapshot
             // would show if the folder were removed or replaced.
             ASSERT_TRUE(QDir().mkpath(path));
             QFile f(path + "/inside.txt");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write("keep me");
         },
         "SqliteException(14): unable to open database file",
         "Nie można otworzyć pliku bazy danych (brak uprawnień do pliku lub folderu)."},
        {"a negative schema version",
         [](const QString& path) {
             // SQLite itself accepts this file and its negative number. The refusal comes from the
             // program's own look at the version, so there is no engine text and the details
             // repeat the reason.
             welmora::test::execFile(path,
                                     "CREATE TABLE notes (id TEXT); PRAGMA user_version = -3;");
         },
         "Nieznana wersja schematu bazy danych: -3.", "Nieznana wersja schematu bazy danych: -3."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        welmora::test::TempDataDir dir;
        c.make(dir.filePath("app.db"));
        const auto before = welmora::test::snapshotTree(dir.path());

        AppDatabase db(dir.dataDir());
        // The reason in Polish with the file; the engine's text only as the details.
        const std::optional<StartupProblem> problem = await(probeDatabase(db));
        // Stops the test if the probe reports nothing, since the next lines read through the
        // optional.
        ASSERT_TRUE(problem);
        EXPECT_EQ(problem->message, kCannotOpenStart + dir.filePath("app.db") +
                                        QStringLiteral("\nPowód: ") + c.reason + kCannotOpenEnd);
        EXPECT_EQ(problem->details, c.details);
        // The opening is not tried again by later statements.
        EXPECT_THROW(await(db.select("SELECT 1")), DataException);
        await(db.close());

        EXPECT_EQ(welmora::test::snapshotTree(dir.path()), before);
    }
}

// A second and a third opening of a current file must neither alter its schema nor fail on tables,
// indexes and triggers that are already there.
TEST(AppDatabase, OpeningAgainChangesNothing)
{
    welmora::test::TempDataDir dir;
    const QString path = dir.filePath("app.db");
    {
        // The block ends the first database's life before the file is read from outside and opened
        // again.
        AppDatabase db(dir.dataDir());
        ASSERT_EQ(await(probeDatabase(db)), std::nullopt);
        await(
            db.execute("INSERT INTO clients (id, created_at, updated_at, full_name) VALUES "
                       "('c1', 1, 1, 'Anna Nowak')",
                       {}, {"clients"}));
        await(db.close());
    }
    const QStringList schema = welmora::test::schemaOfFile(path);
    // The count starts at 2 because the block above was the first opening. Each round needs a new
    // AppDatabase, and its schema is compared with that after the first opening, not with the
    // round before.
    for (int opening = 2; opening <= 3; ++opening) {
        SCOPED_TRACE(opening);
        AppDatabase db(dir.dataDir());
        ASSERT_EQ(await(probeDatabase(db)), std::nullopt);
        EXPECT_EQ(selectLines(db, "SELECT full_name FROM clients"), QStringList{"Anna Nowak"});
        await(db.close());
        EXPECT_EQ(welmora::test::schemaOfFile(path), schema);
    }
    // 13 is the length of kExpectedTriggers; a trigger added there changes this number too.
    EXPECT_EQ(joinRows(welmora::test::queryFile(path,
                                                "SELECT count(*) FROM sqlite_master WHERE type = "
                                                "'trigger'")),
              QStringList{"13"});
}

// A file written before the query indexes came (the same file without them)
// gets them at its next opening, and keeps its rows; the protocol lists'
// queries then read through them instead of sorting or scanning every row.
TEST(AppDatabase, FileWithoutTheQueryIndexesGetsThemAndTheListsUseThem)
{
    welmora::test::TempDataDir dir;
    const QString path = dir.filePath("app.db");
    {
        AppDatabase db(dir.dataDir());
        ASSERT_EQ(await(probeDatabase(db)), std::nullopt);
        await(db.close());
    }
    QString drop;
    // Dropping an index does not touch user_version, so the file still says 7 and no upgrade step
    // is due. The indexes can come back only if an opening also sees to them when the version is
    // current.
    for (const QueryIndex& index : AppDatabase::indexStatements()) {
        drop += QStringLiteral("DROP INDEX \"%1\";").arg(index.name);
    }
    welmora::test::execFile(path, drop);
    const QStringList withoutIndexes = welmora::test::schemaOfFile(path);
    // Makes sure the drop worked, as the checks below would otherwise pass on the old indexes. The
    // prefix covers both idx_protocols_ and idx_protocol_seals_.
    ASSERT_FALSE(withoutIndexes.join(u'\n').contains(u"idx_protocol"));

    AppDatabase db(dir.dataDir());
    ASSERT_EQ(await(probeDatabase(db)), std::nullopt);
    // Counted against the program's own list, so a new index is included as long as its name keeps
    // the prefix.
    EXPECT_EQ(selectLines(db,
                          "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name "
                          "LIKE 'idx_protocol%'"),
              QStringList{QString::number(AppDatabase::indexStatements().size())});

    struct Case {
        const char* query;
        QStringList planned;  // each must appear in the plan
        // Text that would give away a slow plan and so must not appear in it.
        const char* notPlanned;
    };
    // In SQLite's plans "TEMP B-TREE" means a separate sorting step, which an index in the right
    // order makes needless, and "SCAN" a pass over a whole table. The line break after "SCAN
    // protocols" matters: it matches a bare scan only and lets "SCAN protocols USING INDEX"
    // through.
    const Case cases[] = {
        {"SELECT * FROM protocols WHERE is_deleted = 0 ORDER BY created_at DESC, rowid DESC",
         {"idx_protocols_live_created"},
         "TEMP B-TREE"},
        {"SELECT * FROM protocols WHERE is_deleted = 0 AND kind = 'issue' AND status = "
         "'finalized' AND NOT EXISTS (SELECT 1 FROM protocols AS r WHERE r.related_protocol_id = "
         "protocols.id AND r.is_deleted = 0 AND r.kind = 'return_')",
         {"idx_protocols_kind_status", "idx_protocols_related"},
         "SCAN protocols\n"},
        {"SELECT EXISTS (SELECT 1 FROM protocol_seals WHERE protocol_id = 'p1') AS sealed",
         {"idx_protocol_seals_protocol"},
         "SCAN protocol_seals"},
        {"SELECT * FROM protocol_seals WHERE protocol_id = 'p1' ORDER BY sequence",
         {"idx_protocol_seals_protocol"},
         "TEMP B-TREE"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // The description is the last field of each plan line, so it ends right at the line break.
        // The extra break at the end lets "SCAN protocols\n" match on the last line too.
        const QString plan =
            selectLines(db, QStringLiteral("EXPLAIN QUERY PLAN ") + QLatin1String(c.query))
                .join(u'\n') +
            u'\n';
        for (const QString& index : c.planned) {
            EXPECT_TRUE(plan.contains(index)) << plan.toStdString();
        }
        EXPECT_FALSE(plan.contains(QLatin1String(c.notPlanned))) << plan.toStdString();
    }
}

// The statements below name only protocols as changed, yet a delete there must also be announced
// for amendments, whose rows go with their protocol. Otherwise a Watch on amendments would keep
// showing rows that are gone.
TEST(AppDatabase, DeletingAProtocolIsAlsoAChangeOfAmendments)
{
    welmora::test::TempDataDir dir;
    AppDatabase db(dir.dataDir());
    // The client and the vehicle come first because foreign keys are enforced on this connection.
    // Two protocols are needed, one for each way of deleting.
    const char* seed[] = {
        "INSERT INTO clients (id, created_at, updated_at, full_name) VALUES ('c1', 1, 1, 'A')",
        "INSERT INTO vehicles (id, created_at, updated_at, registration_number) VALUES ('v1', 1, "
        "1, 'WX1')",
        "INSERT INTO protocols (id, created_at, updated_at, vehicle_id, client_id, kind, "
        "document_number) VALUES ('p1', 1, 1, 'v1', 'c1', 'issue', 'WYD/1'), ('p2', 1, 1, 'v1', "
        "'c1', 'issue', 'WYD/2')",
    };
    for (const char* sql : seed) {
        await(db.execute(sql, {}, {}));
    }

    // Declared after db and so destroyed before it; what it owns does not outlive the database.
    QObject owner;
    int runs = 0;
    // There are no amendments, so the count stays 0 throughout. That is why the runs of the query
    // are counted and not its results.
    new Watch<qint64>(
        db, "SELECT count(*) AS n FROM amendments", {}, {"amendments"},
        [&runs](const SqlRows& rows) {
            ++runs;
            return rows[0].integer(u"n");
        },
        &owner);
    // Waits for the first run before any write, so that a later run can come only from the writes
    // below.
    ASSERT_TRUE(waitUntil([&] { return runs == 1; }));

    // Starts listening after the seeding, so signals 0, 1 and 2 belong to the update, the delete
    // and the transaction.
    QSignalSpy spy(&db, &Database::tablesChanged);
    await(db.execute("UPDATE protocols SET mileage_km = 10 WHERE id = 'p1'", {}, {"protocols"}));
    await(db.execute("DELETE FROM protocols WHERE id = 'p1'", {}, {"protocols"}));
    // The second delete has leading spaces, lower-case keywords and a quoted table name, and goes
    // through a transaction: recognising a delete must not depend on how it is spelled or sent.
    // The lambda is a coroutine, so it is kept in a variable that lives until the await below is
    // done.
    auto body = [](Transaction& tx) -> QCoro::Task<void> {
        const QStringList tables{QStringLiteral("protocols")};
        co_await tx.execute(QStringLiteral("  delete from \"protocols\" WHERE id = 'p2'"), {},
                            tables);
    };
    await(db.transaction(body));

    // One signal for each write, the transaction included. Stops here on another count, since the
    // lines below read the signals by index.
    ASSERT_EQ(spy.count(), 3);
    const QSet<QString> justProtocols{"protocols"};
    const QSet<QString> withAmendments{"protocols", "amendments"};
    // The update does not remove rows, so amendments must not be named and its watchers are spared
    // a needless query.
    EXPECT_EQ(spy[0][0].value<QSet<QString>>(), justProtocols);
    EXPECT_EQ(spy[1][0].value<QSet<QString>>(), withAmendments);
    EXPECT_EQ(spy[2][0].value<QSet<QString>>(), withAmendments);
    // At least 2 and not exactly 3, because the two deletes may lead to one new run or to two.
    EXPECT_TRUE(waitUntil([&] { return runs >= 2; }));
}
