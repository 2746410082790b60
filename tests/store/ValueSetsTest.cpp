/*
 * Checks how a set of column values is filled, printed, turned into stored form and validated
 * before it reaches SQLite. Typed companions and the generic `RowValues` share the same slot
 * model: a slot is absent, present with null, or present with a value, and only present slots are
 * written. Setters refuse a value that does not fit its column at once, while `validateValueSet`
 * gathers missing, null and overlong values together. No database is opened here.
 */
#include "store/records/Companions.h"
#include "store/records/RowValues.h"
#include "support/Printers.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace welmora::store;

namespace {

const DateTime kNoon = DateTime::local(2026, 6, 1, 12, 0, 0);

// Keeps the order of the values, so an index found in this list is also the index of the pair in
// `values`.
QStringList namesOf(const ColumnValues& values)
{
    QStringList names;
    for (const auto& [name, value] : values) {
        names << name;
    }
    return names;
}

}  // namespace

TEST(ValueSets, TextFormShowsEverySlotAndRowidLast)
{
    // The milliseconds and the added microseconds join into one fraction, 123 ms + 456 µs =
    // .123456, so the text form shows more than the whole seconds that are stored.
    const ProtocolsCompanion update =
        ProtocolsCompanion()
            .setStatus(ProtocolStatus::finalized)
            .setUpdatedAt(DateTime::utcTime(2026, 3, 14, 8, 5, 17, 123).addMicros(456))
            .setFuelLevel(std::nullopt);
    EXPECT_EQ(update.toString(),
              "ProtocolsCompanion(id: Value.absent(), createdAt: Value.absent(), "
              "updatedAt: Value(2026-03-14 08:05:17.123456Z), version: Value.absent(), "
              "deviceId: Value.absent(), isDeleted: Value.absent(), vehicleId: Value.absent(), "
              "clientId: Value.absent(), kind: Value.absent(), "
              "status: Value(ProtocolStatus.finalized), documentNumber: Value.absent(), "
              "relatedProtocolId: Value.absent(), mileageKm: Value.absent(), "
              "fuelLevel: Value(null), equipmentNotes: Value.absent(), "
              "damageNotes: Value.absent(), expectedReturnAt: Value.absent(), "
              "signaturePngPath: Value.absent(), pdfPath: Value.absent(), "
              "finalizedAt: Value.absent(), rowid: Value.absent())");
}

TEST(ValueSets, ColumnValuesHoldPresentSlotsInStoredFormAndColumnOrder)
{
    // The setters run out of column order on purpose, since the result must follow the table and
    // not the calls. Mileage is set to absent explicitly and so must not appear among the names.
    const ProtocolsCompanion set =
        ProtocolsCompanion()
            .setFinalizedAt(kNoon.addMicros(750'000))
            .setKind(ProtocolKind::return_)
            .setIsDeleted(true)
            .setExpectedReturnAt(DateTime::fromMicrosSinceEpoch(-1'500'000))
            .setFuelLevel(std::nullopt)
            .setMileageKm(Value<qint64>::absent());
    const ColumnValues values = set.columnValues();
    EXPECT_EQ(namesOf(values), QStringList({"is_deleted", "kind", "fuel_level",
                                            "expected_return_at", "finalized_at"}));
    // Booleans are stored as integers, enumerations by name. The expected date-time of -1.5 s
    // becomes -2, where plain integer division would give -1.
    EXPECT_EQ(values[0].second, SqlValue(qint64(1)));
    EXPECT_EQ(values[1].second, SqlValue(QStringLiteral("return_")));
    EXPECT_TRUE(isNull(values[2].second));              // a present null writes NULL
    EXPECT_EQ(values[3].second, SqlValue(qint64(-2)));  // seconds rounded down, also before 1970
    EXPECT_EQ(values[4].second, SqlValue(kNoon.secsSinceEpoch()));  // the fraction is dropped

    EXPECT_TRUE(ProtocolsCompanion().columnValues().empty());
    EXPECT_TRUE(ProtocolsCompanion().values().isEmpty());
}

TEST(ValueSets, TypedSlotsKeepTheirThreeStates)
{
    // A null phone and an untouched `notes` must stay distinguishable: the first would clear the
    // column in an update, the second would leave it alone.
    const ClientsCompanion set = ClientsCompanion().setPhone(std::nullopt).setEmail("a@b.pl");
    EXPECT_TRUE(set.phone().isPresent());
    EXPECT_TRUE(set.phone().isNull());
    EXPECT_EQ(set.email().value(), QStringLiteral("a@b.pl"));
    EXPECT_TRUE(set.notes().isAbsent());
    EXPECT_EQ(set.rowid(), Value<qint64>::absent());
    // Clearing a slot makes it absent again, not null.
    EXPECT_TRUE(ClientsCompanion(set).setPhone(Value<QString>::absent()).phone().isAbsent());
}

TEST(ValueSets, InsertFormRefusesColumnsItDoesNotAccept)
{
    const DateTime t = kNoon;
    // Builds a fresh insert form on each call, so a setter that throws in one check leaves nothing
    // behind for the next.
    auto protocol = [&] {
        return ProtocolsCompanion::insert("p1", t, t, "v1", "c1", ProtocolKind::issue, "N/1");
    };
    EXPECT_THROW(protocol().setPdfPath("a.pdf"), std::logic_error);
    EXPECT_THROW(protocol().setSignaturePngPath(std::nullopt), std::logic_error);
    EXPECT_THROW(CompanyProfilesCompanion::insert(t).setId("other"), std::logic_error);
    EXPECT_THROW(ReservationsCompanion::insert("r1", t, t, "v1", ReservationKind::blocked, t, "x")
                     .setStatus(ReservationStatus::fulfilled),
                 std::logic_error);
    EXPECT_NO_THROW(protocol().setMileageKm(1200).setStatus(ProtocolStatus::finalized));
    // The general form takes every column: updates fill them later.
    EXPECT_NO_THROW(ProtocolsCompanion().setPdfPath("a.pdf"));
    EXPECT_TRUE(protocol().isInsertForm());
    EXPECT_EQ(protocol().documentNumber().value(), QStringLiteral("N/1"));
}

TEST(ValueSets, GenericSlotsTakeStoredFormsAndRefuseWhatDoesNotFit)
{
    // Keys here are the SQL column names and the values are in stored form. The slot converts them
    // to the column's own type, so 0 reads back as false and whole seconds as a DateTime.
    RowValues values(tables::protocols());
    values.set(u"kind", QStringLiteral("return_"));
    values.set(u"finalized_at", qint64(1'700'000'000));
    values.set(u"is_deleted", qint64(0));
    values.set(u"fuel_level", SqlValue());
    EXPECT_EQ(values.slot(tables::protocols().columnIndex(u"finalized_at")),
              FieldValue(DateTime::fromSecsSinceEpoch(1'700'000'000)));
    EXPECT_EQ(values.slot(tables::protocols().columnIndex(u"is_deleted")), FieldValue(false));
    EXPECT_TRUE(values.isPresent(u"fuel_level"));
    EXPECT_TRUE(values.toString().contains("kind: Value(ProtocolKind.return_)"));

    const struct {
        const char16_t* column;
        SqlValue value;
    } refused[] = {
        {u"kind", QStringLiteral("return")},    // no such value
        {u"status", QStringLiteral("Draft")},   // names are case-sensitive
        {u"mileage_km", QStringLiteral("12")},  // text in an integer column
        {u"created_at", 1.5},                   // a date-time is whole seconds
        {u"fuel_level", QByteArray("x")},       // no column takes blobs
        {u"no_such_column", SqlValue()},
    };
    // Each entry breaks a different rule, and the refusal comes from `set` itself, before any
    // validation of the whole row.
    for (const auto& c : refused) {
        EXPECT_THROW(values.set(c.column, c.value), DataException)
            << QStringView(c.column).toString().toStdString();
    }
    // Typed values (a date-time parsed from ISO text, say) must fit as well.
    values.setField(u"expected_return_at", DateTime::utcTime(2026, 3, 20, 16, 0));
    const ColumnValues stored = values.columnValues();
    // Looks the column up by name because its index among the present values depends on which
    // other slots are filled.
    EXPECT_EQ(stored[namesOf(stored).indexOf("expected_return_at")].second,
              SqlValue(DateTime::utcTime(2026, 3, 20, 16, 0).secsSinceEpoch()));
    EXPECT_THROW(values.setField(u"mileage_km", QStringLiteral("12")), DataException);
}

TEST(Validation, ReportsEveryFailureInColumnOrder)
{
    RowValues values(tables::clients());
    // One character over the limit of 200. Length is counted in characters and not in UTF-8 bytes:
    // 'ż' takes two bytes, yet the reported length is 201, not 402.
    values.set(u"full_name", QString(201, QChar(u'ż')));
    values.set(u"version", SqlValue());
    // Zero is a present value, the start of 1970, so `updated_at` must not be reported as missing.
    values.set(u"updated_at", qint64(0));
    values.set(u"phone", QString(41, QChar('1')));

    // True asks for the checks of an insert, where required columns may not be absent. With false,
    // `id` and `createdAt` drop out and three of the five failures remain.
    const std::vector<ValidationFailure> failures = validateValueSet(values, true);
    const std::vector<ValidationFailure> expected = {
        {"id", ValidationReason::missing},
        {"createdAt", ValidationReason::missing},
        {"version", ValidationReason::nullNotAllowed},
        {"fullName", ValidationReason::tooLong, 200, 201},
        {"phone", ValidationReason::tooLong, 40, 41},
    };
    EXPECT_EQ(failures, expected);
    // An update checks only what it carries.
    EXPECT_EQ(validateValueSet(values, false).size(), 3u);

    try {
        ensureValid(values, true);
        FAIL() << "expected a validation error";
    } catch (const ValidationException& e) {
        EXPECT_EQ(e.failures(), expected);
        const QStringList lines = e.message().split('\n');
        // One heading line with the value set, then one line for each of the five failures, in the
        // same order as `failures()`.
        ASSERT_EQ(lines.size(), 6);
        EXPECT_TRUE(lines[0].contains(values.toString()));
        EXPECT_EQ(lines[1], "id: brak wymaganej wartości");
        EXPECT_EQ(lines[3], "version: nie może być puste (NULL)");
        EXPECT_EQ(lines[4], "fullName: za długie — dozwolone najwyżej 200, podano 201");
    }
}

TEST(Validation, EnumerationColumnsAreLeftToSqlite)
{
    // An insert without `kind` passes here; SQLite's NOT NULL refuses it.
    RowValues protocol(tables::protocols());
    // Fills the required text columns but leaves out `kind`, so an empty result shows that the
    // validator does not ask for it.
    for (const char16_t* column : {u"id", u"vehicle_id", u"client_id", u"document_number"}) {
        protocol.set(column, QStringLiteral("x"));
    }
    protocol.set(u"created_at", qint64(1));
    protocol.set(u"updated_at", qint64(1));
    EXPECT_TRUE(validateValueSet(protocol, true).empty());

    // A partial update of a protocol is never incomplete.
    const ProtocolsCompanion finalize =
        ProtocolsCompanion().setStatus(ProtocolStatus::finalized).setUpdatedAt(kNoon).setVersion(2);
    EXPECT_TRUE(validateValueSet(finalize.values(), false).empty());

    // The company profile's id and name have defaults; only updatedAt is needed.
    RowValues profile(tables::companyProfiles());
    EXPECT_EQ(validateValueSet(profile, true),
              std::vector<ValidationFailure>({{"updatedAt", ValidationReason::missing}}));
}
