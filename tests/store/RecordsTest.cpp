/*
 * Tests the record layer that stands between SQLite rows and typed C++ objects: enumeration names,
 * field lists, row reading, text and JSON forms, equality and streaming. The first two groups take
 * the table definitions as the reference and work on rows or companions built by hand. The
 * RecordsFromStream group opens an in-memory database for each test and fills it with raw SQL, so
 * that it can store values in forms a typed insert would not give. There one way of reading is the
 * yardstick for another: streamRows is held against readRows, and streamRowsAgain against a new
 * streamRows call on the same data.
 */
#include "store/records/Companions.h"
#include "store/records/Enums.h"
#include "store/records/Records.h"
#include "store/records/StreamRowsAgain.h"
#include "store/sql/SqliteConnection.h"
#include "support/Printers.h"
#include "support/ProtocolTable.h"
#include "support/RecordFactory.h"

#include <gtest/gtest.h>

#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>
#include <set>

using namespace welmora::store;
using welmora::test::recordOf;
using welmora::test::sqlRow;

namespace {

// Collects the names in the order enumValues gives the values, so a comparison with a definition's
// list checks the order as well as the spelling.
template <Enumeration E>
QStringList namesOf()
{
    QStringList names;
    for (E value : enumValues<E>()) {
        names << enumName(value);
    }
    return names;
}

// Every value's name leads back to it, and no two values share a name.
template <Enumeration E>
void expectNamesRoundTrip()
{
    // Many enumerations run through this one function from a single test, so the trace is what
    // tells which of them failed.
    SCOPED_TRACE(enumTypeName<E>().toStdString());
    std::set<QString> seen;
    int position = 0;
    // enumIndex has to equal the zero-based place in enumValues. With that, an ordinal can stand
    // for the value, as EnumOrdinal does in the JSON test below.
    for (E value : enumValues<E>()) {
        EXPECT_EQ(enumIndex(value), position++);
        EXPECT_EQ(enumFromName<E>(enumName(value)), value);
        // insert().second is false when the name is already in the set, which is how two values
        // sharing a name show up.
        EXPECT_TRUE(seen.insert(enumName(value)).second) << enumName(value).toStdString();
    }
}

// The fold over the comma operator runs the check for one enumeration after another, from left to
// right. EXPECT failures do not end the run, so a broken enumeration does not hide those after it.
template <Enumeration... E>
void expectAllNamesRoundTrip()
{
    (expectNamesRoundTrip<E>(), ...);
}

// Date-times stand in a row as whole seconds since the epoch, so rows built by hand have to
// convert them first.
qint64 secs(const DateTime& t)
{
    return t.secsSinceEpoch();
}

}  // namespace

TEST(Enums, StoredEnumerationsAgreeWithTheTableDefinitions)
{
    struct Case {
        const EnumDef& stored;
        QString typeName;
        QStringList names;
    };
    // The pairs are written out by hand: an enumeration that gains a stored definition is checked
    // only once it has a line here.
    const Case cases[] = {
        {enums::protocolKind(), enumTypeName<ProtocolKind>(), namesOf<ProtocolKind>()},
        {enums::protocolStatus(), enumTypeName<ProtocolStatus>(), namesOf<ProtocolStatus>()},
        {enums::photoAngle(), enumTypeName<PhotoAngle>(), namesOf<PhotoAngle>()},
        {enums::photoSource(), enumTypeName<PhotoSource>(), namesOf<PhotoSource>()},
        {enums::auditAction(), enumTypeName<AuditAction>(), namesOf<AuditAction>()},
        {enums::damageView(), enumTypeName<DamageView>(), namesOf<DamageView>()},
        {enums::damageKind(), enumTypeName<DamageKind>(), namesOf<DamageKind>()},
        {enums::reservationKind(), enumTypeName<ReservationKind>(), namesOf<ReservationKind>()},
        {enums::reservationStatus(), enumTypeName<ReservationStatus>(),
         namesOf<ReservationStatus>()},
        {enums::sealKind(), enumTypeName<SealKind>(), namesOf<SealKind>()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.stored.name, c.typeName);
        // Lists compare element by element, so two names in swapped places fail just as a misspelt
        // one does.
        EXPECT_EQ(c.stored.values, c.names) << c.typeName.toStdString();
    }
}

TEST(Enums, NamesLeadBackToTheirValues)
{
    // Takes in the ten enumerations checked against definitions above and others that are not in
    // that list. A new enumeration has to be added by hand.
    expectAllNamesRoundTrip<ProtocolKind, ProtocolStatus, PhotoAngle, PhotoSource, AuditAction,
                            DamageView, DamageKind, ReservationKind, ReservationStatus, SealKind,
                            ClientErasureResult, PhotoIntegrity, ProtocolIntegrityStatus,
                            ComplianceStatus, ReturnDue, StatusTone, ProtocolsFilter,
                            VehicleFleetStatus, FleetEventKind, FleetEventOrigin, CalendarScale,
                            SyncEntityType, SyncServerEventKind>();
}

TEST(Enums, LookupIsExactAndTextFormNamesTheEnumeration)
{
    // return and signed are C++ keywords, so both values carry an underscore in code. The name
    // keeps it for return_ but drops it for signed_, so a name cannot be worked out from the
    // identifier by one rule.
    EXPECT_EQ(enumName(ProtocolKind::return_), "return_");
    EXPECT_EQ(toString(ProtocolKind::return_), "ProtocolKind.return_");
    EXPECT_EQ(enumName(AuditAction::signed_), "signed");
    EXPECT_EQ(enumFromName<AuditAction>(u"signed"), AuditAction::signed_);
    // Near misses must not be mended: a missing underscore, other letter case, a leading blank and
    // an empty text all fail. The try form reports this as a false result, while enumFromName
    // throws.
    for (const char* text : {"return", "Return", "RETURN_", " return_", ""}) {
        EXPECT_FALSE(enumTryFromName<ProtocolKind>(QString::fromLatin1(text))) << text;
    }
    EXPECT_THROW(enumFromName<ProtocolKind>(u"return"), DataException);
    // The order others branch on.
    EXPECT_EQ(enumIndex(PhotoAngle::odometer), 9);
    // Pins danger as the last tone, so a value appended after it fails here.
    EXPECT_EQ(enumValues<StatusTone>().back(), StatusTone::danger);
}

TEST(Records, FieldListsAgreeWithTheTableDefinitions)
{
    // The enumerator names are the words the column macros pass as their last argument, so they
    // cannot be renamed here alone. The check below tells only Required from the other two.
    enum Role { Required, Optional, Refused };
    struct Field {
        const char16_t* name;
        ColumnKind kind;
        bool nullable;
        Role role;
        QString enumName;
    };
    // Takes a pointer only to deduce T, so no value of the field's type has to be made and the
    // null pointer is not followed. For types that are not enumerations the name stays empty.
    auto enumNameOf = []<class T>(T*) {
        if constexpr (Enumeration<T>) {
            return enumTypeName<T>();
        } else {
            return QString();
        }
    };
// Turns one column entry of a macro list into one Field. The u"" before #name joins with the
// quoted name into a UTF-16 literal, and the trailing comma lets the entries follow each other in
// a braced list. It uses Role and enumNameOf from this function, so it is defined here and removed
// right after the lists.
#define FIELD(T, name, Name, nullness, role)                                                    \
    Field{u"" #name, detail::columnKindOf<T>(), std::is_same_v<detail::nullness, detail::Null>, \
          role, enumNameOf(static_cast<T*>(nullptr))},
    // Each macro list is paired by hand with the definition it must match, so a table without a
    // line here is not checked.
    const std::pair<const TableDef*, std::vector<Field>> lists[] = {
        {&tables::clients(), {WELMORA_CLIENTS_COLUMNS(FIELD)}},
        {&tables::vehicles(), {WELMORA_VEHICLES_COLUMNS(FIELD)}},
        {&tables::protocols(), {WELMORA_PROTOCOLS_COLUMNS(FIELD)}},
        {&tables::photos(), {WELMORA_PHOTOS_COLUMNS(FIELD)}},
        {&tables::amendments(), {WELMORA_AMENDMENTS_COLUMNS(FIELD)}},
        {&tables::auditEvents(), {WELMORA_AUDIT_EVENTS_COLUMNS(FIELD)}},
        {&tables::companyProfiles(), {WELMORA_COMPANY_PROFILES_COLUMNS(FIELD)}},
        {&tables::damageMarkers(), {WELMORA_DAMAGE_MARKERS_COLUMNS(FIELD)}},
        {&tables::protocolSeals(), {WELMORA_PROTOCOL_SEALS_COLUMNS(FIELD)}},
        {&tables::reservations(), {WELMORA_RESERVATIONS_COLUMNS(FIELD)}},
    };
#undef FIELD
    for (const auto& [table, fields] : lists) {
        SCOPED_TRACE(table->sqlName.toStdString());
        // ASSERT and not EXPECT, because the loop uses one index for both lists and would run past
        // the end of a shorter definition. A mismatch ends the test, leaving the tables after it
        // unchecked.
        ASSERT_EQ(fields.size(), table->columns.size());
        // Fields and columns are matched by position, so the order of a macro list is part of what
        // is checked.
        for (size_t i = 0; i < fields.size(); ++i) {
            const ColumnDef& column = table->columns[i];
            const Field& field = fields[i];
            EXPECT_EQ(QStringView(field.name), column.fieldName);
            EXPECT_EQ(field.kind, column.kind) << column.sqlName.toStdString();
            EXPECT_EQ(field.nullable, column.nullable) << column.sqlName.toStdString();
            if (column.enumDef) {
                EXPECT_EQ(field.enumName, column.enumDef->name);
            }
            // The insert form must take exactly the columns SQLite cannot fill itself.
            const bool mustBeGiven = !column.nullable && !column.defaultLiteral;
            // A nullable column can be left as NULL and one with a default gets that, so neither
            // needs an argument. For vehicles this leaves id, the two times and the registration
            // number, the four values VehiclesCompanion::insert is given below.
            EXPECT_EQ(field.role == Required, mustBeGiven) << column.sqlName.toStdString();
        }
    }
}

TEST(Records, ReadRowFindsColumnsByNameAndTreatsMissingOnesAsNull)
{
    // A local time with no fraction of a second: reading gives local times, which do not equal the
    // same instant in UTC, and storing keeps whole seconds only.
    const DateTime t = DateTime::local(2026, 3, 14, 9, 5, 17);
    // Migrated columns stand last in an upgraded file; here the order is
    // scrambled further and the four added vehicle columns are missing.
    const SqlRow row = sqlRow({
        {"notes", SqlValue()},
        {"registration_number", QStringLiteral("WX 1234A")},
        {"is_deleted", qint64(2)},
        {"id", QStringLiteral("v1")},
        {"updated_at", secs(t) + 60},
        {"created_at", secs(t)},
        {"version", qint64(4)},
        {"device_id", QStringLiteral("zdalne")},
        {"make", QStringLiteral("Škoda")},
        {"model", SqlValue()},
        {"vin", SqlValue()},
        {"production_year", qint64(2019)},
    });
    const Vehicle v = Vehicle::readRow(row);
    EXPECT_EQ(v.id(), "v1");
    EXPECT_EQ(v.registrationNumber(), "WX 1234A");
    EXPECT_EQ(v.createdAt(), t);
    EXPECT_EQ(v.updatedAt(), t.addSecs(60));
    EXPECT_EQ(v.version(), 4);
    EXPECT_TRUE(v.isDeleted());  // any number other than 0 reads as true
    EXPECT_EQ(v.make(), QStringLiteral("Škoda"));
    EXPECT_EQ(v.productionYear(), 2019);
    // These two columns are not in the row at all, yet they read as empty just as vin does, which
    // is present and NULL.
    EXPECT_FALSE(v.photoPath());
    EXPECT_FALSE(v.inspectionExpiresAt());

    // A NOT NULL column that the row lacks fails the read.
    const SqlRow withoutNumber = sqlRow({{"id", QStringLiteral("v1")}, {"created_at", secs(t)}});
    // Only two columns are given, so registration_number, which has neither NULL nor a default to
    // fall back on, is missing. The read throws instead of making up an empty text.
    EXPECT_THROW(Vehicle::readRow(withoutNumber), RowReadException);
}

TEST(Records, TextFormOfARecord)
{
    const DateTime t = DateTime::local(2026, 3, 14, 9, 5, 17);
    // The row mixes the kinds of value whose text form differs: texts, seconds, a boolean kept as
    // a number, enumeration names, reals and a NULL.
    const DamageMarker marker = DamageMarker::readRow(sqlRow({
        {"id", QStringLiteral("d1")},
        {"created_at", secs(t)},
        {"updated_at", secs(t)},
        {"version", qint64(1)},
        {"device_id", QStringLiteral("local")},
        {"is_deleted", qint64(0)},
        {"protocol_id", QStringLiteral("p1")},
        {"view", QStringLiteral("left")},
        {"kind", QStringLiteral("dent")},
        {"x", 0.1},
        {"y", 1.0},
        {"note", SqlValue()},
    }));
    // Fields carry their C++ names, not the column names. The stored seconds come out as local
    // time with milliseconds, 0 as false, the view as its type and value, the whole real 1.0 with
    // its decimal part, and texts without quotes.
    EXPECT_EQ(marker.toString(),
              "DamageMarker(id: d1, createdAt: 2026-03-14 09:05:17.000, "
              "updatedAt: 2026-03-14 09:05:17.000, version: 1, deviceId: local, isDeleted: false, "
              "protocolId: p1, view: DamageView.left, kind: DamageKind.dent, x: 0.1, y: 1.0, "
              "note: null)");
}

TEST(Records, RealsPrintInTheirShortestForm)
{
    // Each text is the shortest that reads back as the same double: 0.1 + 0.2 needs 17 digits to
    // stay apart from 0.3. Whole values keep ".0" and negative zero keeps its sign. The notation
    // turns to an exponent at 1e21 on the large side, and on the small side somewhere between
    // 0.000001, still plain, and 1.5e-7.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.0, "1.0"},
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {-0.0, "-0.0"},
        {123456789.0, "123456789.0"},
        {1e20, "100000000000000000000.0"},
        {1e21, "1e+21"},
        {0.000001, "0.000001"},
        {1.5e-7, "1.5e-7"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatReal(c.value), QString::fromLatin1(c.text)) << c.text;
    }
}

TEST(Records, JsonFormKeepsFieldOrderNullsAndMilliseconds)
{
    // The year is given as an explicit null, so the record holds an empty optional that the text
    // and JSON forms then have to show.
    const Vehicle v = recordOf<Vehicle>(
        VehiclesCompanion::insert("v1", DateTime::fromSecsSinceEpoch(1'700'000'000),
                                  DateTime::fromSecsSinceEpoch(1'700'000'001), "WX 1")
            .setProductionYear(std::nullopt));
    EXPECT_FALSE(v.productionYear());
    const JsonFields fields = v.toJsonFields();
    // ASSERT guards the loop, which uses one index for the fields and the table's columns.
    ASSERT_EQ(fields.size(), tables::vehicles().columns.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        // The order can be checked only on this list of pairs, since a QJsonObject sorts its keys.
        EXPECT_EQ(fields[i].first, tables::vehicles().columns[i].fieldName);
    }
    const QJsonObject json = v.toJson();
    // A null field must stay in the object as JSON null. Were it left out, value() would give an
    // undefined value, which is not null either.
    EXPECT_TRUE(json.contains("productionYear"));
    EXPECT_TRUE(json.value("productionYear").isNull());
    // JSON carries milliseconds: the 1'700'000'000 seconds given above come out multiplied by
    // 1000.
    EXPECT_EQ(json.value("createdAt").toInteger(), 1'700'000'000'000);
    EXPECT_EQ(json.value("isDeleted"), QJsonValue(false));
    EXPECT_TRUE(v.toString().contains("productionYear: null"));

    // Date-times go to whole milliseconds, always towards the earlier one.
    const ColumnDef& time = *tables::protocols().column(u"created_at");
    // The negative instants are the telling ones. Plain C++ division cuts towards zero and would
    // turn -1 microsecond into 0 and -1001 into -1, where -1 and -2 are due. -1000 divides evenly
    // and must stay -1.
    const struct {
        qint64 micros;
        qint64 millis;
    } instants[] = {{1500, 1}, {999, 0}, {-1, -1}, {-1000, -1}, {-1001, -2}};
    for (const auto& c : instants) {
        EXPECT_EQ(fieldToJson(DateTime::fromMicrosSinceEpoch(c.micros, true), time).toInteger(),
                  c.millis)
            << c.micros;
    }
    const ColumnDef& kind = *tables::protocols().column(u"kind");
    // An EnumOrdinal holds just the index, so the name has to come from the column's definition.
    // This relies on the two agreeing on the order, which the first Enums test checks.
    EXPECT_EQ(fieldToJson(EnumOrdinal{enumIndex(ProtocolKind::return_)}, kind),
              QJsonValue("return_"));
}

TEST(Records, CopyWithChangesOnlyTheHash)
{
    const DateTime t = DateTime::local(2026, 3, 14, 9, 5, 17);
    const Photo photo = recordOf<Photo>(
        PhotosCompanion::insert("ph1", t, t, "p1", "photos/2026/p1/a.jpg", QString(64, 'a'), t)
            .setAngle(PhotoAngle::rearLeft));
    // Putting in the hash the photo already has must give an equal record, so copyWith may not
    // touch a version or a time on the side.
    EXPECT_EQ(photo.copyWith(photo.sha256Hash()), photo);

    const Photo changed = photo.copyWith(QString(64, 'b'));
    EXPECT_NE(changed, photo);
    EXPECT_EQ(changed.sha256Hash(), QString(64, 'b'));
    const JsonFields before = photo.toJsonFields();
    const JsonFields after = changed.toJsonFields();
    for (size_t i = 0; i < before.size(); ++i) {
        // One comparison checks both directions: the two sides agree only if the hash field
        // differs and each other field is the same.
        EXPECT_EQ(before[i] == after[i], before[i].first != "sha256Hash")
            << before[i].first.toStdString();
    }
}

TEST(Records, EqualityComparesEveryFieldAsStored)
{
    const DateTime t = DateTime::local(2026, 3, 14, 9, 5, 17);
    // Only x varies, so whether two markers are equal depends on that one real.
    auto marker = [&](double x) {
        return recordOf<DamageMarker>(DamageMarkersCompanion::insert(
            "d1", t, t, "p1", DamageView::top, DamageKind::chip, x, 0.5));
    };
    EXPECT_EQ(marker(0.25), marker(0.25));
    EXPECT_EQ(qHash(marker(0.25)), qHash(marker(0.25)));
    EXPECT_EQ(marker(0.0), marker(-0.0));
    // The two zeros compare equal but differ in their bits, so the hash cannot be taken from the
    // raw bits of the double: equal records must have equal hashes.
    EXPECT_EQ(qHash(marker(0.0)), qHash(marker(-0.0)));
    EXPECT_NE(marker(0.25), marker(0.26));

    // A real that is not a number equals nothing, not even a copy; only the
    // very same object is equal to itself.
    const DamageMarker nan = marker(std::nan(""));
    const DamageMarker copy = nan;
    EXPECT_FALSE(copy == nan);
    EXPECT_TRUE(nan == nan);

    // Date-times are stored as seconds and read back as local times, and a
    // local time never equals the same instant held as UTC.
    const Client local = recordOf<Client>(ClientsCompanion::insert("c1", t, t, "Anna"));
    // The companion still holds the UTC form here. Only the way through storage, which keeps
    // seconds and no zone, makes the two records equal.
    const RowValues utcValues = ClientsCompanion::insert("c1", t.toUtc(), t, "Anna").values();
    EXPECT_EQ(recordOf<Client>(utcValues), local);  // stored as seconds, read back as local
    EXPECT_NE(local.createdAt(), t.toUtc());
}

// Records read straight from a running query (streamRows) are the records
// readRows makes of the same result, and a row that cannot be read fails
// with the same error: the stream reads the usual stored forms itself and
// hands every other one to the common path.
TEST(RecordsFromStream, MatchReadRowsForEveryStoredForm)
{
    SqliteConnection c(QStringLiteral(":memory:"));
    QStringList names;
    // The columns come from the definition, so the table follows it in names and order. No types
    // are declared, because an INTEGER column would turn the text '120500' into a number on its
    // way in and the case would no longer test anything. No key is declared either, which lets the
    // row be doubled with the same id.
    for (const ColumnDef& column : Protocol::table().columns) {
        names << column.sqlName;
    }
    // Untyped columns keep whatever storage class a value arrives in.
    c.executeScript(QStringLiteral("CREATE TABLE protocols (%1)").arg(names.join(u',')));
    // Twenty values in the order of the table's columns, since the INSERT names none. The row
    // holds NULLs in related_protocol_id and damage_notes and a text outside ASCII.
    const QString usual = QStringLiteral(
        "'p1', 1773480000, 1773480060, 2, 'local', 0, 'v1', 'c1', 'issue', 'finalized', "
        "'WYD/2026/0001-0A1B2C3D', NULL, 120500, '3/4', 'Gaśnica', NULL, 1773490000, "
        "'podpis.png', 'p.pdf', 1773480060");
    struct Case {
        const char* what;
        const char* column;
        const char* stored;  // SQL literal, NULL for the usual row
        bool readable;
    };
    // The rules the cases draw: a real passes for an integer only if it is whole, so 120500.0
    // reads and 2.5 does not. A boolean takes 1.0 and 7. Text and numbers are not converted into
    // each other, and NULL is accepted only where the column allows it.
    const Case cases[] = {
        {"the usual forms", nullptr, nullptr, true},
        {"a whole real as an integer", "mileage_km", "120500.0", true},
        {"a whole real as a date-time", "created_at", "1773480000.0", true},
        {"a real as a boolean", "is_deleted", "1.0", true},
        {"an integer as a boolean other than 1", "is_deleted", "7", true},
        {"NULL in a nullable column", "fuel_level", "NULL", true},
        {"NULL in a NOT NULL column", "client_id", "NULL", false},
        {"text in an integer column", "mileage_km", "'120500'", false},
        {"an integer in a text column", "document_number", "42", false},
        {"a fraction as an integer", "version", "2.5", false},
        {"an unknown name of an enumeration", "kind", "'wydanie'", false},
        {"a blob in a text column", "id", "x'00ff'", false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Rebuilds the row for each case, so that one stored form is changed at a time.
        c.executeScript(QStringLiteral("DELETE FROM protocols"));
        c.executeScript(QStringLiteral("INSERT INTO protocols VALUES (%1)").arg(usual));
        if (k.column) {
            c.executeScript(QStringLiteral("UPDATE protocols SET %1 = %2")
                                .arg(QLatin1String(k.column), QLatin1String(k.stored)));
        }
        // A second row after it, so that the stream goes on past the first.
        c.executeScript(QStringLiteral("INSERT INTO protocols SELECT * FROM protocols"));
        const QString sql = QStringLiteral("SELECT * FROM protocols");
        if (k.readable) {
            // streamRows reads from the statement while it runs, whereas readRows is handed the
            // finished result of a query.
            const std::vector<Protocol> streamed = c.stream(sql, {}, &streamRows<Protocol>);
            EXPECT_EQ(streamed, readRows<Protocol>(c.query(sql)));
            EXPECT_EQ(streamed.size(), 2u);
        } else {
            QString viaRows;
            QString viaStream;
            try {
                readRows<Protocol>(c.query(sql));
            } catch (const RowReadException& e) {
                viaRows = e.message();
            }
            try {
                c.stream(sql, {}, &streamRows<Protocol>);
            } catch (const RowReadException& e) {
                viaStream = e.message();
            }
            // If neither way threw, both messages would be empty and the comparison below would
            // hold, so the failure itself has to be checked first.
            EXPECT_FALSE(viaRows.isEmpty());
            EXPECT_EQ(viaStream, viaRows);
        }
    }
}

// Reading a result again given the previous records gives the records a fresh
// read gives, or none exactly when they equal the previous ones; an unchanged
// row keeps the previous record's texts instead of allocating them again.
TEST(RecordsFromStream, ReadAgainGivesTheFreshRecordsOrNoneWhenUnchanged)
{
    SqliteConnection c(QStringLiteral(":memory:"));
    welmora::test::createBareProtocolsTable(c);
    // Newest first: p1, ż2 (an id outside ASCII), p3, p4.
    const QString rows = welmora::test::fourProtocolRows();
    // The order matters because records are matched with the previous ones by place. It hangs on
    // created_at, so the cases can move a row by changing its time.
    const QString sql = QStringLiteral("SELECT * FROM protocols ORDER BY created_at DESC");
    struct Case {
        const char* what;
        const char* change;
        bool changed;
    };
    // The unchanged cases include an UPDATE that writes the same values, so it is the values that
    // count and not whether a write took place. The changed ones try differences a shortcut could
    // miss, such as a text of equal length or a lost last row. Subtracting created_at from a
    // constant turns the order of the two updated rows round, since the larger time becomes the
    // smaller.
    const Case cases[] = {
        {"nothing", "", false},
        {"the same values written again",
         "UPDATE protocols SET equipment_notes = equipment_notes, "
         "id = id, mileage_km = mileage_km",
         false},
        {"a text of the same length", "UPDATE protocols SET damage_notes = 'ryso' WHERE id = 'p1'",
         true},
        {"one letter of a text outside ASCII",
         "UPDATE protocols SET equipment_notes = 'Gaśnicb' WHERE id = 'p1'", true},
        {"a text to NULL", "UPDATE protocols SET fuel_level = NULL WHERE id = 'p3'", true},
        {"NULL to a text", "UPDATE protocols SET fuel_level = '1/4' WHERE id = 'ż2'", true},
        {"an integer", "UPDATE protocols SET mileage_km = 201 WHERE id = 'ż2'", true},
        {"a date-time", "UPDATE protocols SET finalized_at = 22 WHERE id = 'p3'", true},
        {"an enumeration", "UPDATE protocols SET status = 'finalized' WHERE id = 'p4'", true},
        {"a row added first",
         "INSERT INTO protocols SELECT 'p0', 50, 50, version, device_id, is_deleted, vehicle_id, "
         "client_id, kind, status, 'WYD/9', related_protocol_id, mileage_km, fuel_level, "
         "equipment_notes, damage_notes, expected_return_at, signature_png_path, pdf_path, "
         "finalized_at FROM protocols WHERE id = 'p1'",
         true},
        {"a row gone from the middle", "DELETE FROM protocols WHERE id = 'p3'", true},
        {"the last row gone", "DELETE FROM protocols WHERE id = 'p4'", true},
        {"every row gone", "DELETE FROM protocols", true},
        {"two rows swapped",
         "UPDATE protocols SET created_at = 70 - created_at WHERE id IN "
         "('p3', 'p4')",
         true},
        {"the first and the last swapped",
         "UPDATE protocols SET created_at = 50 - created_at WHERE id IN ('p1', 'p4')", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        c.executeScript(QStringLiteral("DELETE FROM protocols"));
        c.executeScript(rows);
        // Read before the change is applied, so these records stand for the state a caller still
        // holds.
        const std::vector<Protocol> previous = c.stream(sql, {}, &streamRows<Protocol>);
        // An empty change has the terminator as its first character, and no script is run for it.
        if (*k.change) {
            c.executeScript(QString::fromUtf8(k.change));
        }
        const std::vector<Protocol> fresh = c.stream(sql, {}, &streamRows<Protocol>);
        // The lambda passes the previous records by address, so they have to outlive the call.
        const std::optional<std::vector<Protocol>> again = c.stream(
            sql, {}, [&previous](SqlRowStream& r) { return streamRowsAgain(r, &previous); });
        EXPECT_EQ(again.has_value(), k.changed);
        // Tests the case itself: the SQL really must have changed the result, or left it alone, as
        // the case claims.
        EXPECT_EQ(fresh != previous, k.changed);
        if (!again) {
            continue;
        }
        EXPECT_EQ(*again, fresh);
        // A record equal to the previous one at its place shares its texts.
        for (size_t i = 0; i < again->size() && i < previous.size(); ++i) {
            // Equal data pointers prove that the buffer is shared, which equal text would not.
            // Rows are compared at the same place only: after p0 is added in front, p1 stands
            // where ż2 was and is skipped. The prefix test leaves ż2 out, so nothing is demanded
            // of an id outside ASCII.
            if ((*again)[i] == previous[i] && (*again)[i].id().startsWith(u'p')) {
                EXPECT_EQ((*again)[i].documentNumber().constData(),
                          previous[i].documentNumber().constData())
                    << (*again)[i].id().toStdString();
            }
        }
    }
    // Without a previous value it is a plain read.
    const std::optional<std::vector<Protocol>> first =
        c.stream(sql, {}, [](SqlRowStream& r) { return streamRowsAgain<Protocol>(r, nullptr); });
    // With no previous records there is nothing to be unchanged against, so a result must be
    // present. ASSERT protects the dereference below.
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(*first, c.stream(sql, {}, &streamRows<Protocol>));
}

// A row that cannot be read fails the read again with the error of a fresh read,
// also when the previous records held that row readable.
TEST(RecordsFromStream, ReadAgainFailsLikeAFreshRead)
{
    SqliteConnection c(QStringLiteral(":memory:"));
    QStringList names;
    for (const ColumnDef& column : Protocol::table().columns) {
        names << column.sqlName;
    }
    c.executeScript(QStringLiteral("CREATE TABLE protocols (%1)").arg(names.join(u',')));
    c.executeScript(QStringLiteral(
        "INSERT INTO protocols VALUES ('p1', 40, 40, 1, 'local', 0, 'v1', 'c1', 'issue', 'draft', "
        "'WYD/1', NULL, 100, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"));
    const QString sql = QStringLiteral("SELECT * FROM protocols");
    // Taken while the row is still readable. The reads again below therefore hold a good record
    // for the very row that has become unreadable.
    const std::vector<Protocol> previous = c.stream(sql, {}, &streamRows<Protocol>);
    // One break of each sort: an unknown enumeration name, NULL where it is not allowed, a number
    // in a text column and a text in an integer column.
    const char* broken[] = {
        "UPDATE protocols SET kind = 'wydanie'",
        "UPDATE protocols SET client_id = NULL",
        "UPDATE protocols SET document_number = 42",
        "UPDATE protocols SET mileage_km = '100'",
    };
    for (const char* change : broken) {
        SCOPED_TRACE(change);
        // The changes have no WHERE and would pile up, and the first broken column could then hide
        // the later ones. Each round starts from the good row again.
        c.executeScript(QStringLiteral("DELETE FROM protocols"));
        c.executeScript(QStringLiteral(
            "INSERT INTO protocols VALUES ('p1', 40, 40, 1, 'local', 0, 'v1', 'c1', 'issue', "
            "'draft', 'WYD/1', NULL, 100, NULL, NULL, NULL, NULL, NULL, NULL, NULL)"));
        c.executeScript(QString::fromUtf8(change));
        QString fresh;
        QString again;
        try {
            c.stream(sql, {}, &streamRows<Protocol>);
        } catch (const RowReadException& e) {
            fresh = e.message();
        }
        try {
            c.stream(sql, {},
                     [&previous](SqlRowStream& r) { return streamRowsAgain(r, &previous); });
        } catch (const RowReadException& e) {
            again = e.message();
        }
        // Two reads that both succeeded would leave two empty messages, which are equal, so this
        // makes sure that an error was raised.
        EXPECT_FALSE(fresh.isEmpty());
        EXPECT_EQ(again, fresh);
    }
}
