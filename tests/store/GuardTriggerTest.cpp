/*
 * Runs real SQL against a seeded database and checks that the schema's own triggers and foreign
 * keys refuse what they must, with the right message, while drafts stay editable. The seed rows
 * give each guarded table something to hit; refusal() turns a failed statement into SQLite's text,
 * and dumpAll() takes a snapshot to compare before and after. The repair tests open a database,
 * close it, alter one trigger through a separate connection, open it again and expect the triggers
 * to match AppDatabase::triggerStatements(). In both fixture and repair tests the probe comes
 * before the seeding.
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

namespace {

// p1 gets finalized in the test; p2 is a draft with an amendment; p3 a draft
// with a photo and a damage marker of its own.
const char* const kSeed[] = {
    "INSERT INTO clients (id, created_at, updated_at, full_name) VALUES ('c1', 1, 1, 'Anna')",
    "INSERT INTO vehicles (id, created_at, updated_at, registration_number) VALUES ('v1', 1, 1, "
    "'WX1')",
    "INSERT INTO protocols (id, created_at, updated_at, vehicle_id, client_id, kind, "
    "document_number) VALUES ('p1', 1, 1, 'v1', 'c1', 'issue', 'WYD/1'), ('p2', 1, 1, 'v1', 'c1', "
    "'issue', 'WYD/2'), ('p3', 1, 1, 'v1', 'c1', 'issue', 'WYD/3')",
    "INSERT INTO photos (id, created_at, updated_at, protocol_id, file_path, sha256_hash, "
    "app_timestamp) VALUES ('f1', 1, 1, 'p1', 'a.jpg', 'h', 1), ('f3', 1, 1, 'p3', 'c.jpg', 'h', "
    "1)",
    "INSERT INTO damage_markers (id, created_at, updated_at, protocol_id, view, kind, x, y) VALUES "
    "('m1', 1, 1, 'p1', 'top', 'dent', 0.5, 0.5), ('m3', 1, 1, 'p3', 'left', 'chip', 0.1, 0.2)",
    "INSERT INTO amendments (id, created_at, updated_at, original_protocol_id, reason, "
    "changed_by_name, changes_description) VALUES ('a2', 1, 1, 'p2', 'r', 'n', 'd')",
    "INSERT INTO audit_events (id, entity_type, entity_id, action, timestamp) VALUES ('e1', "
    "'Protocol', 'p1', 'created', 1)",
    "INSERT INTO protocol_seals (id, protocol_id, sequence, kind, prev_hash, payload_hash, "
    "node_hash, signature, device_public_key, timestamp) VALUES ('s1', 'p1', 1, 'seal', 'GENESIS', "
    "'a', 'b', 'c', 'd', 1)",
};

// Every row of every table, to show that a refused statement changed nothing.
QStringList dumpAll(Database& db)
{
    // The sort by id makes two dumps comparable as plain lists, since SQLite promises no row order
    // without it. It also means that a table listed in tables::all() needs an id column. The table
    // name in front of each line tells apart equal rows of different tables.
    QStringList lines;
    for (const TableDef* table : tables::all()) {
        const SqlRows rows = await(
            db.select(QStringLiteral("SELECT * FROM \"%1\" ORDER BY id").arg(table->sqlName)));
        for (const QString& line : joinRows(rows)) {
            lines << table->sqlName + ": " + line;
        }
    }
    return lines;
}

// SQLite's message of the failed statement, or "" when it succeeded.
QString refusal(Database& db, const char* sql)
{
    // An empty result means only that nothing was thrown. SQLite triggers run once per affected
    // row, so a statement matching no rows also comes back as "". A refusal can therefore be
    // tested only where the seed holds a matching row, for example e1 for the audit statements
    // without a WHERE.
    try {
        await(db.execute(QString::fromLatin1(sql), {}, {}));
    } catch (const SqlException& e) {
        // An SqlException of another kind, such as a syntax error, is recorded as a failure here,
        // but the message is still returned so that the caller's comparison shows it too.
        EXPECT_TRUE(e.isConstraint()) << e.message().toStdString();
        return e.sqliteMessage();
    }
    return {};
}

class GuardTriggers : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // database that did not open properly.
        ASSERT_EQ(await(probeDatabase(db)), std::nullopt);
        // The order of the seed matters: foreign keys are enforced, so a client must exist before
        // its protocols, and a protocol before its photos.
        for (const char* sql : kSeed) {
            await(db.execute(QString::fromLatin1(sql), {}, {}));
        }
    }

    // Declared before db because db is built from its path. Members are destroyed in reverse
    // order, so the database goes first and its folder after it.
    welmora::test::TempDataDir dir;
    AppDatabase db{dir.dataDir()};
};

}  // namespace

TEST_F(GuardTriggers, AClosedProtocolAndTheAppendOnlyTablesRefuseChanges)
{
    // Finalizing is the last update a protocol takes.
    EXPECT_EQ(refusal(db,
                      "UPDATE protocols SET status = 'finalized', finalized_at = 5, pdf_path = "
                      "'p1.pdf' WHERE id = 'p1'"),
              "");
    // Taken after the finalizing, which rightly changes p1. Everything from here on has to be
    // refused, so the rows must stay exactly like this.
    const QStringList before = dumpAll(db);

    struct Case {
        const char* sql;
        const char* message;
    };
    // The photo and marker cases use f1 and m1 because their protocol p1 is now closed. The
    // append-only tables need no closed protocol: a2 belongs to the draft p2 and is still refused.
    // Deleting c1 fails on the foreign key because the protocols refer to it.
    const Case cases[] = {
        {"UPDATE protocols SET mileage_km = 1 WHERE id = 'p1'",
         "Zamknietego protokolu nie mozna edytowac."},
        {"UPDATE protocols SET status = 'draft' WHERE id = 'p1'",
         "Zamknietego protokolu nie mozna edytowac."},
        {"DELETE FROM protocols WHERE id = 'p1'", "Zamknietego protokolu nie mozna usunac."},
        {"UPDATE photos SET angle = 'front' WHERE id = 'f1'",
         "Zdjecia zamknietego protokolu sa niezmienne."},
        {"DELETE FROM photos WHERE id = 'f1'", "Zdjecia zamknietego protokolu nie mozna usunac."},
        {"UPDATE damage_markers SET x = 0.9 WHERE id = 'm1'",
         "Znaczniki uszkodzen zamknietego protokolu sa niezmienne."},
        {"DELETE FROM damage_markers WHERE id = 'm1'",
         "Znacznikow uszkodzen zamknietego protokolu nie mozna usunac."},
        {"UPDATE audit_events SET details = 'x'", "Dziennik audytu jest append-only."},
        {"DELETE FROM audit_events", "Dziennik audytu jest append-only."},
        {"UPDATE amendments SET reason = 'x'", "Korekty sa append-only."},
        {"DELETE FROM amendments", "Korekty sa append-only."},
        {"UPDATE protocol_seals SET signature = 'x'", "Lancuch integralnosci jest append-only."},
        {"DELETE FROM protocol_seals", "Lancuch integralnosci jest append-only."},
        // p2 is still a draft, but its amendment keeps it.
        {"DELETE FROM protocols WHERE id = 'p2'", "Nie mozna usunac protokolu z korektami."},
        // Foreign keys are enforced on this connection.
        {"DELETE FROM clients WHERE id = 'c1'", "FOREIGN KEY constraint failed"},
        {"INSERT INTO photos (id, created_at, updated_at, protocol_id, file_path, sha256_hash, "
         "app_timestamp) VALUES ('fx', 1, 1, 'nope', 'x.jpg', 'h', 1)",
         "FOREIGN KEY constraint failed"},
    };
    // The cases share one database, so a statement that slipped through could change what the
    // later ones meet. The trace names the SQL that was running.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(refusal(db, c.sql), QString::fromLatin1(c.message));
    }
    // A matching message alone would not show that the data survived, so the whole content is
    // compared as well.
    EXPECT_EQ(dumpAll(db), before);
}

TEST_F(GuardTriggers, ADraftStaysEditableAndCanBeDeletedWithItsPhotosAndMarkers)
{
    // The same kinds of update that the closed p1 refuses, here on rows of the draft p3: the
    // triggers have to look at the state of the protocol and not just at the table.
    EXPECT_EQ(refusal(db, "UPDATE photos SET angle = 'rear' WHERE id = 'f3'"), "");
    EXPECT_EQ(refusal(db, "UPDATE damage_markers SET note = 'rysa' WHERE id = 'm3'"), "");
    EXPECT_EQ(refusal(db, "UPDATE protocols SET mileage_km = 100 WHERE id = 'p3'"), "");

    // Photo and marker go before the protocol, so that no row points at a protocol already gone.
    // The lambda captures nothing; captures would live in the lambda object, which would then have
    // to outlast the coroutine.
    auto body = [](Transaction& tx) -> QCoro::Task<void> {
        co_await tx.execute(QStringLiteral("DELETE FROM photos WHERE protocol_id = 'p3'"), {}, {});
        co_await tx.execute(QStringLiteral("DELETE FROM damage_markers WHERE protocol_id = 'p3'"),
                            {}, {});
        co_await tx.execute(QStringLiteral("DELETE FROM protocols WHERE id = 'p3'"), {}, {});
    };
    await(db.transaction(body));

    // What is left shows that the deletes took p3 with f3 and m3 and spared the rows of the other
    // two protocols.
    EXPECT_EQ(joinRows(await(db.select("SELECT id FROM protocols ORDER BY id"))),
              (QStringList{"p1", "p2"}));
    EXPECT_EQ(joinRows(await(db.select("SELECT id FROM photos"))), QStringList{"f1"});
    EXPECT_EQ(joinRows(await(db.select("SELECT id FROM damage_markers"))), QStringList{"m1"});
}

TEST(GuardTriggerRepair, AGuardChangedOutsideTheProgramIsOursAgainAfterTheNextOpening)
{
    struct Case {
        const char* name;
        const char* tamper;  // run on a connection of its own while the program is closed
        const char* refused;
        const char* message;
    };
    // Each case defeats a simpler check. The first keeps name and message but never fires, so
    // looking for the name is not enough. SQLite compares trigger names without regard to case, so
    // the one in capitals counts as already existing for CREATE TRIGGER IF NOT EXISTS. The last
    // has the right name and message on the wrong table.
    const Case cases[] = {
        {"rewritten to fire never",
         "DROP TRIGGER trg_protocol_seals_no_delete; CREATE TRIGGER trg_protocol_seals_no_delete "
         "BEFORE DELETE ON protocol_seals WHEN 0 BEGIN SELECT RAISE(ABORT, "
         "'Lancuch integralnosci jest append-only.'); END",
         "DELETE FROM protocol_seals", "Lancuch integralnosci jest append-only."},
        {"dropped", "DROP TRIGGER trg_protocols_no_update_after_finalize",
         "UPDATE protocols SET mileage_km = 1 WHERE id = 'p1'",
         "Zamknietego protokolu nie mozna edytowac."},
        {"same name in other letters, doing nothing",
         "DROP TRIGGER trg_audit_events_no_update; CREATE TRIGGER TRG_AUDIT_EVENTS_NO_UPDATE "
         "BEFORE UPDATE ON audit_events WHEN 0 BEGIN SELECT 1; END",
         "UPDATE audit_events SET details = 'x'", "Dziennik audytu jest append-only."},
        {"moved to another table",
         "DROP TRIGGER trg_amendments_no_delete; CREATE TRIGGER trg_amendments_no_delete BEFORE "
         "DELETE ON clients BEGIN SELECT RAISE(ABORT, 'Korekty sa append-only.'); END",
         "DELETE FROM amendments", "Korekty sa append-only."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        welmora::test::TempDataDir dir;
        {
            // The inner scope ends this connection before the trigger is altered, so the database
            // below has to do its work on a fresh opening.
            AppDatabase db(dir.dataDir());
            ASSERT_EQ(await(probeDatabase(db)), std::nullopt);
            for (const char* sql : kSeed) {
                await(db.execute(QString::fromLatin1(sql), {}, {}));
            }
            // The case with the dropped trigger needs a closed protocol: on a draft its update
            // would be allowed even with the trigger in place.
            await(db.execute(QStringLiteral("UPDATE protocols SET status = 'finalized' WHERE id "
                                            "= 'p1'"),
                             {}, {}));
            await(db.close());
        }
        welmora::test::execFile(dir.filePath("app.db"), QString::fromLatin1(c.tamper));

        AppDatabase db(dir.dataDir());
        ASSERT_EQ(await(probeDatabase(db)), std::nullopt);
        // First the behaviour, then the stored text below: a trigger could refuse this one
        // statement and still differ from ours.
        EXPECT_EQ(refusal(db, c.refused), QString::fromLatin1(c.message));
        const SqlRows stored = await(db.select(QStringLiteral(
            "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' ORDER BY name")));
        // Equal counts rule out an additional trigger left behind, and the loop then finds each of
        // ours by name. The comparison of names is case-sensitive, so a leftover in capitals would
        // not pass as ours.
        ASSERT_EQ(stored.size(), AppDatabase::triggerStatements().size());
        for (const GuardTrigger& trigger : AppDatabase::triggerStatements()) {
            const auto ours = std::find_if(stored.begin(), stored.end(), [&](const SqlRow& row) {
                return row.text(u"name") == trigger.name;
            });
            // Has to be fatal, since the next line dereferences the iterator.
            ASSERT_NE(ours, stored.end()) << trigger.name.toStdString();
            EXPECT_EQ(ours->text(u"sql"), trigger.storedSql());
        }
    }
}

TEST(GuardTriggerRepair, TheConnectionKeepsItsSchemaOutOfReach)
{
    welmora::test::TempDataDir dir;
    AppDatabase db(dir.dataDir());
    ASSERT_EQ(await(probeDatabase(db)), std::nullopt);
    EXPECT_EQ(joinRows(await(db.select(QStringLiteral("PRAGMA trusted_schema")))),
              QStringList{"0"});
    // With the defensive setting the schema cannot be written as a table,
    // which would otherwise slip a trigger past every check.
    await(db.execute(QStringLiteral("PRAGMA writable_schema = ON"), {}, {}));
    EXPECT_THROW(await(db.execute(QStringLiteral("UPDATE sqlite_master SET sql = 'x' WHERE type = "
                                                 "'trigger'"),
                                  {}, {})),
                 SqlException);
    // Confirms that the failed update left no trigger row with the new text.
    EXPECT_EQ(joinRows(await(db.select(QStringLiteral(
                  "SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND sql = 'x'")))),
              QStringList{"0"});
}
