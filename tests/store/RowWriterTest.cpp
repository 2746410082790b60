/*
 * Writes rows through insertRow, updateRows and upsertRow into a SQLite schema, then reads them
 * back to see what was stored, defaulted or refused. Companions carry the values: a slot can be
 * absent, hold a present null or hold a value, and the tests pin down how the writer treats each
 * of the three. Records come back through readTable and readRows, or as JSON fields where one loop
 * has to serve many record types. Every test opens its own SchemaDatabase, so no rows pass between
 * tests, but cases looped inside one test share its rows. Parent rows have to exist before the
 * rows that name them.
 */
#include "store/records/Companions.h"
#include "store/records/Records.h"
#include "store/sql/RowWriter.h"
#include "store/sql/Watch.h"
#include "support/Await.h"
#include "support/Printers.h"
#include "support/SchemaFixture.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QJsonValue>
#include <QSignalSpy>

using namespace welmora::store;
using welmora::test::await;
using welmora::test::SchemaDatabase;
using welmora::test::waitUntil;

namespace {

// A local time with no fraction of a second, so it survives storage unchanged and can be compared
// directly with what is read back. A fraction would be dropped, and a UTC value would come back as
// local and compare unequal.
const DateTime kT0 = DateTime::local(2026, 3, 14, 9, 5, 17);

qint64 rowCount(Database& db, const TableDef& table)
{
    // COUNT(*) gives one row even for an empty table, so reading row 0 below is valid before
    // anything has been inserted.
    const SqlRows rows =
        await(db.select(QStringLiteral("SELECT COUNT(*) AS n FROM \"%1\"").arg(table.sqlName)));
    return rows.at(0).integer(u"n");
}

// Reads the whole table as records in the order the rows were inserted. Callers rely on that order
// when they take back() as the row just written or index a record by its position.
template <class R>
std::vector<R> readTable(Database& db)
{
    const SqlRows rows = await(
        db.select(QStringLiteral("SELECT * FROM \"%1\" ORDER BY rowid").arg(R::table().sqlName)));
    return readRows<R>(rows);
}

template <class R>
JsonFields onlyRowAsJson(Database& db)
{
    // Expects one row but does not assert it, because the ASSERT macros cannot be used in a
    // function that returns a value. With no row it returns empty fields, which then fail the
    // caller's size check instead of reading a record that is not there.
    const std::vector<R> records = readTable<R>(db);
    EXPECT_EQ(records.size(), 1u);
    return records.empty() ? JsonFields() : records.front().toJsonFields();
}

// A client c0, a vehicle v0 and a draft handover p0 for rows that name them.
void insertParents(Database& db)
{
    // The client and the vehicle go first because the protocol row names both, and a foreign key
    // would refuse it while either is missing.
    await(insertRow(db, ClientsCompanion::insert("c0", kT0, kT0, "Jan Kowalski")));
    await(insertRow(db, VehiclesCompanion::insert("v0", kT0, kT0, "WX 0000")));
    await(insertRow(
        db, ProtocolsCompanion::insert("p0", kT0, kT0, "v0", "c0", ProtocolKind::issue, "WYD/0")));
}

}  // namespace

TEST(RowWriter, InsertWithOnlyTheRequiredColumnsReadsBackWithDefaults)
{
    SchemaDatabase schema;
    Database& db = schema.db();
    // One table's insert with its expected defaults. The companions have different types, so the
    // case keeps their plain RowValues, and the record type survives only in the function pointer
    // that reads the row back.
    struct Case {
        RowValues insert;
        QJsonObject defaults;  // what the columns left out read as; the others are null
        JsonFields (*read)(Database&);
    };
    const QJsonObject synced{{"version", 1}, {"deviceId", "local"}, {"isDeleted", false}};
    // The base is taken by value, so the shared set of defaults stays as it is while a case adds
    // its own, such as a status of "draft" on top of version, deviceId and isDeleted.
    auto with = [](QJsonObject base, const QJsonObject& more) {
        for (auto it = more.begin(); it != more.end(); ++it) {
            base.insert(it.key(), it.value());
        }
        return base;
    };
    // In insertion order, so that every row finds the rows it names.
    const Case cases[] = {
        {ClientsCompanion::insert("c1", kT0, kT0, "Anna Nowak").values(), synced,
         &onlyRowAsJson<Client>},
        {VehiclesCompanion::insert("v1", kT0, kT0, "WX 1234A").values(), synced,
         &onlyRowAsJson<Vehicle>},
        {ProtocolsCompanion::insert("p1", kT0, kT0, "v1", "c1", ProtocolKind::return_,
                                    "ZWR/2026/0001")
             .values(),
         with(synced, {{"status", "draft"}}), &onlyRowAsJson<Protocol>},
        {PhotosCompanion::insert("ph1", kT0, kT0, "p1", "photos/2026/p1/a.jpg", QString(64, 'f'),
                                 kT0.addSecs(5))
             .values(),
         with(synced, {{"angle", "other"}, {"source", "camera"}}), &onlyRowAsJson<Photo>},
        {AmendmentsCompanion::insert("a1", kT0, kT0, "p1", "Literówka", "Jan", "Przebieg").values(),
         synced, &onlyRowAsJson<Amendment>},
        {AuditEventsCompanion::insert("e1", "Protocol", "p1", AuditAction::signed_, kT0).values(),
         {{"deviceId", "local"}},
         &onlyRowAsJson<AuditEvent>},
        {CompanyProfilesCompanion::insert(kT0).values(),
         {{"id", "default"}, {"companyName", ""}},
         &onlyRowAsJson<CompanyProfile>},
        {DamageMarkersCompanion::insert("d1", kT0, kT0, "p1", DamageView::rear, DamageKind::crack,
                                        0.25, 1)
             .values(),
         synced, &onlyRowAsJson<DamageMarker>},
        {ProtocolSealsCompanion::insert("s1", "p1", 1, SealKind::seal, "GENESIS", "aa", "bb", "cc",
                                        "dd", kT0)
             .values(),
         {{"deviceId", "local"}},
         &onlyRowAsJson<ProtocolSeal>},
        {ReservationsCompanion::insert("r1", kT0, kT0, "v1", ReservationKind::service,
                                       kT0.addDays(1), "Przegląd")
             .values(),
         with(synced, {{"status", "planned"}}), &onlyRowAsJson<Reservation>},
    };
    // The cases share one database, and each table appears in one case only. A second case for the
    // same table would leave two rows and break the single-row expectation in onlyRowAsJson.
    for (const Case& c : cases) {
        const TableDef& table = c.insert.table();
        SCOPED_TRACE(table.sqlName.toStdString());
        await(insertRow(db, c.insert));
        const JsonFields fields = c.read(db);
        // This has to stop the test on a mismatch, because the loop below uses one index for the
        // JSON fields, the columns and the slots alike.
        ASSERT_EQ(fields.size(), table.columns.size());
        for (size_t i = 0; i < fields.size(); ++i) {
            const ColumnDef& column = table.columns[i];
            // A filled slot must read back as written and an absent one as its default. For client
            // c1 the full name comes from the slot, version is absent and reads as 1, and phone is
            // absent without a default and reads as null.
            const auto& slot = c.insert.slot(static_cast<int>(i));
            const QJsonValue expected =
                slot ? fieldToJson(*slot, column) : c.defaults.value(column.fieldName);
            // QJsonObject::value gives Undefined for a key it lacks: a column
            // without a default reads as null.
            EXPECT_EQ(fields[i].second, expected.isUndefined() ? QJsonValue() : expected)
                << column.fieldName.toStdString();
        }
    }
}

TEST(RowWriter, ValuesOutsideTheirColumnBoundsAreRefusedBeforeSqlite)
{
    SchemaDatabase schema;
    Database& db = schema.db();
    insertParents(db);

    int serial = 0;
    // Builds a row that is valid in every column, with a new id on each call (x1, x2 and so on),
    // so that a refusal can only come from the one column a case changes. Tables are told apart by
    // address, and one that matches no branch gets reservation values, so a case for a further
    // table needs a branch here.
    auto base = [&serial](const TableDef& table) -> RowValues {
        const QString id = QStringLiteral("x%1").arg(++serial);
        if (&table == &tables::clients()) {
            return ClientsCompanion::insert(id, kT0, kT0, "Jan").values();
        }
        if (&table == &tables::vehicles()) {
            return VehiclesCompanion::insert(id, kT0, kT0, "WX 1").values();
        }
        if (&table == &tables::amendments()) {
            return AmendmentsCompanion::insert(id, kT0, kT0, "p0", "Powód", "Jan", "Opis").values();
        }
        return ReservationsCompanion::insert(id, kT0, kT0, "v0", ReservationKind::reservation, kT0,
                                             "Wynajem")
            .values();
    };
    // Shows that the bound counts UTF-16 units and not visible characters: 100 of these make 200
    // units and fit the full name's limit, while one more letter makes 201 and is refused.
    const QString emoji = QString::fromUtf8("🚗");  // two UTF-16 code units
    struct Case {
        const TableDef& table;
        const char16_t* column;
        // An empty string is a value of length 0 and differs from nullopt. For phone both are
        // accepted; for full_name the first is too short and the second is a forbidden null.
        std::optional<QString> value;  // nullopt: a present null
        std::optional<ValidationReason> refusal;
    };
    using R = ValidationReason;
    const Case cases[] = {
        {tables::clients(), u"full_name", QString(200, QChar(u'ż')), {}},
        {tables::clients(), u"full_name", QString(201, QChar(u'ż')), R::tooLong},
        {tables::clients(), u"full_name", QString(), R::tooShort},
        {tables::clients(), u"full_name", emoji.repeated(100), {}},
        {tables::clients(), u"full_name", emoji.repeated(100) + QLatin1Char('a'), R::tooLong},
        {tables::clients(), u"full_name", std::nullopt, R::nullNotAllowed},
        {tables::clients(), u"phone", QString(40, '5'), {}},
        {tables::clients(), u"phone", QString(41, '5'), R::tooLong},
        {tables::clients(), u"phone", QString(), {}},
        {tables::clients(), u"phone", std::nullopt, {}},
        {tables::vehicles(), u"registration_number", QString(20, 'W'), {}},
        {tables::vehicles(), u"registration_number", QString(21, 'W'), R::tooLong},
        {tables::reservations(), u"title", QString(200, 'a'), {}},
        {tables::reservations(), u"title", QString(201, 'a'), R::tooLong},
        {tables::reservations(), u"title", QString(), R::tooShort},
        {tables::amendments(), u"reason", QString(1, 'a'), {}},
        {tables::amendments(), u"reason", QString(10'000, 'a'), {}},
        {tables::amendments(), u"reason", QString(), R::tooShort},
        // Columns with defaults still take no null.
        {tables::clients(), u"version", std::nullopt, R::nullNotAllowed},
        {tables::vehicles(), u"device_id", std::nullopt, R::nullNotAllowed},
        {tables::amendments(), u"is_deleted", std::nullopt, R::nullNotAllowed},
    };
    for (const Case& c : cases) {
        const ColumnDef& column = *c.table.column(c.column);
        SCOPED_TRACE((c.table.sqlName + QLatin1Char('.') + column.sqlName).toStdString() +
                     " length " + std::to_string(c.value ? c.value->size() : -1));
        RowValues values = base(c.table);
        // A default SqlValue fills the slot with null. Leaving the slot untouched would keep the
        // valid value from base, and the null cases would test nothing.
        values.set(c.column, c.value ? SqlValue(*c.value) : SqlValue());
        // Accepted rows stay in the table for the later cases, so the count is compared with the
        // one taken just before and not with a fixed number.
        const qint64 before = rowCount(db, c.table);
        if (!c.refusal) {
            EXPECT_NO_THROW(await(insertRow(db, values)));
            EXPECT_EQ(rowCount(db, c.table), before + 1);
            continue;
        }
        // A try block is used because the exception's contents are checked as well as its type.
        // Reaching the line after the insert means the value was let through.
        try {
            await(insertRow(db, values));
            ADD_FAILURE() << "accepted";
        } catch (const ValidationException& e) {
            // Only one column was changed from a valid row, so a second failure would mean the
            // validator objects to something the case did not touch. The failure names the
            // record's field and not the SQL column.
            ASSERT_EQ(e.failures().size(), 1u);
            EXPECT_EQ(e.failures()[0].field, column.fieldName);
            EXPECT_EQ(e.failures()[0].reason, *c.refusal);
            EXPECT_TRUE(e.message().contains(c.table.valueSetName + QLatin1Char('(')));
        }
        EXPECT_EQ(rowCount(db, c.table), before);
    }
}

TEST(RowWriter, UpdatesSetExactlyThePresentSlots)
{
    SchemaDatabase schema;
    Database& db = schema.db();
    insertParents(db);
    const SqlArgs p0{QStringLiteral("p0")};
    const QString byId = QStringLiteral("\"id\" = ?");
    await(updateRows(db, ProtocolsCompanion().setFuelLevel("1/2").setMileageKm(1000), byId, p0));

    // Absent leaves the column alone, a present null clears it.
    EXPECT_EQ(await(updateRows(db, ProtocolsCompanion().setFuelLevel(std::nullopt), byId, p0)), 1);
    Protocol p = readTable<Protocol>(db).at(0);
    EXPECT_FALSE(p.fuelLevel());
    EXPECT_EQ(p.mileageKm(), 1000);

    // Bounds hold for updates too, and an update is refused as a whole.
    const SqlArgs c0{QStringLiteral("c0")};
    // The notes value is acceptable and the name, at 201 units, is one too long. If valid columns
    // were written on their own, notes would no longer be null in the check that follows.
    EXPECT_THROW(
        await(updateRows(db, ClientsCompanion().setNotes("x").setFullName(QString(201, 'a')), byId,
                         c0)),
        ValidationException);
    EXPECT_FALSE(readTable<Client>(db).at(0).notes());

    // The enumeration columns are left to SQLite, whose NOT NULL refuses an
    // insert without one.
    RowValues withoutKind =
        ProtocolsCompanion::insert("p9", kT0, kT0, "v0", "c0", ProtocolKind::issue, "WYD/9")
            .values();
    // Clearing makes the slot absent, so the writer's own checks let the row pass and the refusal
    // arrives as an SqlException instead of a ValidationException.
    withoutKind.clear(u"kind");
    try {
        await(insertRow(db, withoutKind));
        ADD_FAILURE() << "accepted";
    } catch (const SqlException& e) {
        EXPECT_TRUE(e.sqliteMessage().contains("NOT NULL")) << e.sqliteMessage().toStdString();
    }
}

TEST(RowWriter, EmptyUpdateExecutesNothing)
{
    // The guard that a finalized protocol has, reduced to what this test needs.
    SchemaDatabase schema({QStringLiteral(
        "CREATE TRIGGER IF NOT EXISTS test_frozen BEFORE UPDATE ON protocols "
        "WHEN OLD.status = 'finalized' BEGIN SELECT RAISE(ABORT, 'zamrożony'); END")});
    Database& db = schema.db();
    insertParents(db);
    await(insertRow(
        db, ProtocolsCompanion::insert("p1", kT0, kT0, "v0", "c0", ProtocolKind::issue, "WYD/1")
                .setStatus(ProtocolStatus::finalized)
                .setFinalizedAt(kT0)));
    const SqlArgs p1{QStringLiteral("p1")};
    // The spy is attached after the inserts, so their signals are not counted and the expected
    // number is zero.
    QSignalSpy changes(&db, &Database::tablesChanged);
    // The row is finalized, so an UPDATE statement that reached it would be aborted by the
    // trigger. Zero rows without an exception therefore shows that no statement was run; the
    // versioned update below proves that the trigger does fire.
    EXPECT_EQ(await(updateRows(db, ProtocolsCompanion(), QStringLiteral("\"id\" = ?"), p1)), 0);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_THROW(
        await(updateRows(db, ProtocolsCompanion().setVersion(2), QStringLiteral("\"id\" = ?"), p1)),
        SqlException);
}

TEST(RowWriter, UpsertInsertsAndThenUpdatesTheCompanyProfile)
{
    SchemaDatabase schema;
    Database& db = schema.db();
    QSignalSpy changes(&db, &Database::tablesChanged);

    // No id is given in either upsert. Both rows take the default id "default", so the second one
    // meets the first and updates it instead of adding a row.
    await(upsertRow(db, CompanyProfilesCompanion::insert(kT0).setCompanyName("Auto-Serwis")));
    await(upsertRow(db, CompanyProfilesCompanion::insert(kT0.addSecs(60))
                            .setCompanyName("Auto-Serwis Nowak")
                            .setTaxId("525-000-00-00")));
    std::vector<CompanyProfile> profiles = readTable<CompanyProfile>(db);
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0].id(), "default");
    EXPECT_EQ(profiles[0].companyName(), "Auto-Serwis Nowak");
    EXPECT_EQ(profiles[0].taxId(), QStringLiteral("525-000-00-00"));
    EXPECT_EQ(profiles[0].updatedAt(), kT0.addSecs(60));
    ASSERT_GE(changes.count(), 2);
    EXPECT_TRUE(changes[0][0].value<QSet<QString>>().contains("company_profiles"));

    // With an update set of its own, only that set reaches the existing row;
    // it is validated as an update.
    await(upsertRow(db, CompanyProfilesCompanion::insert(kT0.addSecs(120)).setCompanyName("Inna"),
                    CompanyProfilesCompanion().setEmail("biuro@serwis.pl")));
    profiles = readTable<CompanyProfile>(db);
    // The row exists, so the insert values lose: the name stays "Auto-Serwis Nowak" instead of
    // "Inna", and the update time stays at 60 seconds instead of 120. Only the email comes from
    // the update set.
    ASSERT_EQ(profiles.size(), 1u);
    EXPECT_EQ(profiles[0].companyName(), "Auto-Serwis Nowak");
    EXPECT_EQ(profiles[0].email(), QStringLiteral("biuro@serwis.pl"));
    EXPECT_EQ(profiles[0].updatedAt(), kT0.addSecs(60));
    EXPECT_THROW(await(upsertRow(db, CompanyProfilesCompanion::insert(kT0),
                                 CompanyProfilesCompanion().setCompanyName(std::nullopt))),
                 ValidationException);
}

TEST(RowWriter, ReadsOfTheSameRowAreEqualUntilItChanges)
{
    SchemaDatabase schema;
    Database& db = schema.db();
    await(insertRow(db, ClientsCompanion::insert("c1", kT0, kT0, "Anna Nowak").setPhone("600")));
    const Client first = readTable<Client>(db).at(0);
    const Client second = readTable<Client>(db).at(0);
    EXPECT_EQ(first, second);
    EXPECT_EQ(qHash(first), qHash(second));
    EXPECT_EQ(first.createdAt(), kT0);
    // Equality of DateTime covers the local or UTC kind as well as the instant: the same moment
    // expressed in UTC is not equal.
    EXPECT_NE(first.createdAt(), kT0.toUtc());

    await(updateRows(db, ClientsCompanion().setVersion(2), QStringLiteral("\"id\" = ?"),
                     {QStringLiteral("c1")}));
    const Client updated = readTable<Client>(db).at(0);
    EXPECT_NE(updated, first);
    EXPECT_EQ(updated.version(), 2);
}

TEST(RowWriter, DateTimesAreStoredAsWholeSecondsAndReadBackAsLocal)
{
    SchemaDatabase schema;
    Database& db = schema.db();
    // Fractions are cut towards the past and not rounded. 5.999999 seconds reads as 5 and not 6,
    // and half a second before the epoch becomes -1 and not 0.
    const struct {
        DateTime written;
        DateTime read;
    } cases[] = {
        {DateTime::local(2026, 6, 1, 12, 0, 0, 750), DateTime::local(2026, 6, 1, 12, 0, 0)},
        {DateTime::utcTime(2026, 1, 2, 3, 4, 5, 999).addMicros(999),
         DateTime::utcTime(2026, 1, 2, 3, 4, 5).toLocal()},
        {DateTime::fromMicrosSinceEpoch(-500'000, true), DateTime::fromSecsSinceEpoch(-1)},
    };
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written.toString().toStdString());
        const QString id = QStringLiteral("c%1").arg(++serial);
        await(insertRow(db, ClientsCompanion::insert(id, c.written, c.written, "Anna")));
        // Earlier cases leave their rows behind, so the last row in insertion order is the one
        // this pass wrote.
        const Client client = readTable<Client>(db).back();
        EXPECT_EQ(client.createdAt(), c.read);
        EXPECT_FALSE(client.createdAt().isUtc());
    }
}

TEST(RowWriter, UnknownEnumerationNamesFailTheWholeQuery)
{
    SchemaDatabase schema;
    Database& db = schema.db();
    insertParents(db);
    await(insertRow(
        db, ProtocolsCompanion::insert("p1", kT0, kT0, "v0", "c0", ProtocolKind::issue, "WYD/1")));
    // The order matters, because all cases change the same row and nothing resets it. The kind has
    // to be readable again ("issue") before the status cases start, and the last status has to be
    // readable for the check after the loop.
    const struct {
        const char* column;
        const char* text;
        bool readable;
    } cases[] = {
        {"kind", "return_", true}, {"kind", "return", false},   {"kind", "Return", false},
        {"kind", "issue", true},   {"status", "closed", false}, {"status", "finalized", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " = " + c.text);
        await(db.execute(QStringLiteral("UPDATE protocols SET \"%1\" = ? WHERE id = 'p1'")
                             .arg(QLatin1String(c.column)),
                         {QString::fromLatin1(c.text)}, {QStringLiteral("protocols")}));
        const SqlRows rows =
            await(db.select(QStringLiteral("SELECT * FROM protocols ORDER BY id")));
        // Sorting by id puts the untouched p0 first and p1 second. In the unreadable cases p0 is
        // still fine, yet the read throws for the whole result instead of returning the good row.
        ASSERT_EQ(rows.size(), 2u);
        if (c.readable) {
            const std::vector<Protocol> protocols = readRows<Protocol>(rows);
            EXPECT_EQ(protocols[1].toJson().value(QLatin1String(c.column)).toString(),
                      QLatin1String(c.text));
        } else {
            EXPECT_THROW(readRows<Protocol>(rows), RowReadException);
        }
    }
    EXPECT_EQ(readTable<Protocol>(db)[1].kind(), ProtocolKind::issue);

    // A watch over the table hands the failure to its listeners.
    await(db.execute(QStringLiteral("UPDATE protocols SET kind = 'Return' WHERE id = 'p1'"), {},
                     {QStringLiteral("protocols")}));
    // Declared after the schema, so it is destroyed before the database that the watch queries.
    QObject owner;
    auto* watch = new Watch<std::vector<Protocol>>(db, QStringLiteral("SELECT * FROM protocols"),
                                                   {}, {QStringLiteral("protocols")},
                                                   &readRows<Protocol>, &owner);
    // The watch runs its query asynchronously, so the error is waited for and cannot be read right
    // after construction.
    ASSERT_TRUE(waitUntil([&] { return watch->hasError(); }));
    EXPECT_TRUE(watch->errorText().contains("ProtocolKind")) << watch->errorText().toStdString();
}
