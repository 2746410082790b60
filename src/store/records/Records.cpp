/*
 * Builds records from query rows and gives them equality, hashing, text and JSON through one set
 * of templates. Rows held in SqlRows go through RowLayout, readRecord and readField; a running
 * stream goes through readStreamAll. Text and JSON walk forEachField and turn each field into a
 * FieldValue first. Fields meet their ColumnDefs by a running index, so table().columns must stand
 * in the order of the record's field list. The macro near the end ties the templates to the
 * members of the concrete classes.
 */
#include "store/records/Records.h"

#include "store/records/RecordReading.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>

namespace welmora::store {

namespace detail {

// Must not return: readField goes on to use the raw value after this call, and that may be a null
// pointer. The texts go into a single arg() call, so a "%1" in `why`, which can quote stored data,
// is not replaced.
void failRead(const TableDef& table, const ColumnDef& column, const QString& why)
{
    throw RowReadException(QStringLiteral("Nie można odczytać wiersza tabeli %1: kolumna %2 — %3.")
                               .arg(table.sqlName, column.sqlName, why));
}

int enumIndexOf(QByteArrayView name, const QStringList& names)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Viewing the bytes as Latin-1 spares building a QString for each comparison. For ASCII
        // that equals UTF-8; other bytes become characters no ASCII name has, so the result is -1
        // and readStreamField leaves the error to readField.
        if (names[i] == QLatin1StringView(name.data(), name.size())) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

}  // namespace detail

using detail::readField;
using detail::readStreamAll;

namespace {

// Where each column of the table stands in a result row (-1: not there).
// Rows of one result share their column list, so it is worked out once.
class RowLayout {
public:
    // Keeps the address of `columns`, not a copy, and uses it only for the comparison in fits.
    RowLayout(const TableDef& table, const QStringList& columns) : columns_(&columns)
    {
        positions_.reserve(table.columns.size());
        for (const ColumnDef& c : table.columns) {
            positions_.push_back(static_cast<int>(columns.indexOf(c.sqlName)));
        }
    }

    // Compares addresses, not contents, which is cheap for each row; an equal list at another
    // address merely leads to a new layout.
    bool fits(const SqlRow& row) const { return &row.columns() == columns_; }
    // `column` is an index into table.columns. A null pointer means the result has no such column;
    // readField treats it like NULL, so an optional field is reset and any other raises
    // RowReadException.
    const SqlValue* value(const SqlRow& row, size_t column) const
    {
        const int at = positions_[column];
        return at < 0 ? nullptr : &row.at(at);
    }

private:
    const QStringList* columns_;
    std::vector<int> positions_;
};

template <class R>
R readRecord(const SqlRow& row, const RowLayout& layout)
{
    const TableDef& table = R::table();
    R record;
    size_t i = 0;
    detail::RecordAccess::visitMutable(record, [&](QStringView name, auto& field) {
        const ColumnDef& column = table.columns[i];
        // A debug build checks here that the field list and the table definition run in the same
        // order. Without the assertion `name` would be unused.
        Q_ASSERT(column.fieldName == name);
        Q_UNUSED(name);
        readField(field, layout.value(row, i), column, table);
        ++i;
    });
    return record;
}

template <class R>
R readOne(const SqlRow& row)
{
    return readRecord<R>(row, RowLayout(R::table(), row.columns()));
}

// An exception from one row leaves the function and drops the records read so far, so the caller
// gets all rows or none.
template <class R>
std::vector<R> readAll(const SqlRows& rows)
{
    std::vector<R> records;
    records.reserve(rows.size());
    std::optional<RowLayout> layout;
    for (const SqlRow& row : rows) {
        // The layout is made at the first row, so an empty result needs none, and again when a row
        // brings another column list.
        if (!layout || !layout->fits(row)) {
            layout.emplace(R::table(), row.columns());
        }
        records.push_back(readRecord<R>(row, *layout));
    }
    return records;
}

template <class R>
bool recordsEqual(const R& a, const R& b)
{
    if (&a == &b || detail::RecordAccess::sameRow(a, b)) {
        return true;
    }
    // visitPairs goes on through the remaining fields after a difference; `equal &&` then skips
    // only the comparison.
    bool equal = true;
    // Plain == per field: a NaN real is unequal to everything, an absent
    // optional equals only another absent one, DateTime compares the flag.
    detail::RecordAccess::visitPairs(
        a, b, [&equal](const auto& x, const auto& y) { equal = equal && x == y; });
    return equal;
}

// The qHash declarations for records in this namespace hide Qt's global ones, and
// argument-dependent lookup finds nothing for built-in types, so the global ones are brought in by
// name.
template <class T>
size_t hashField(const T& value, size_t seed)
{
    using ::qHash;
    if constexpr (detail::IsOptional<T>::value) {
        // Absent optionals share one fixed input, so two of them hash alike, as equality demands;
        // a present one hashes as its plain value.
        return value ? hashField(*value, seed) : qHash(0x6e756c6cULL, seed);
    } else if constexpr (Enumeration<T>) {
        return qHash(enumIndex(value), seed);
    } else if constexpr (std::is_same_v<T, double>) {
        // 0.0 and -0.0 are equal, so they must hash alike.
        return qHash(value == 0 ? 0.0 : value, seed);
    } else if constexpr (std::is_same_v<T, bool>) {
        return qHash(value ? 1 : 0, seed);
    } else {
        return qHash(value, seed);
    }
}

template <class R>
size_t recordHash(const R& record, size_t seed)
{
    size_t hash = seed;
    record.forEachField([&hash](QStringView, const auto& value) {
        // The shifts feed the hash so far into each step, so the order of the fields counts. The
        // seed enters only as the starting value.
        hash ^= hashField(value, 0) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    });
    return hash;
}

// Texts go in without quotes or escapes, so a comma inside a value looks like a separator.
template <class R>
QString recordToString(const R& record)
{
    const TableDef& table = R::table();
    QString text = table.recordName + QLatin1Char('(');
    size_t i = 0;
    record.forEachField([&](QStringView name, const auto& value) {
        if (i > 0) {
            text += QStringLiteral(", ");
        }
        text += name;
        text += QStringLiteral(": ");
        text += formatFieldValue(detail::toFieldValue(value), table.columns[i]);
        ++i;
    });
    return text + QLatin1Char(')');
}

template <class R>
JsonFields recordJsonFields(const R& record)
{
    const TableDef& table = R::table();
    JsonFields fields;
    fields.reserve(table.columns.size());
    size_t i = 0;
    record.forEachField([&](QStringView name, const auto& value) {
        fields.emplace_back(name.toString(),
                            fieldToJson(detail::toFieldValue(value), table.columns[i]));
        ++i;
    });
    return fields;
}

template <class R>
QJsonObject recordJson(const R& record)
{
    QJsonObject object;
    for (auto& [key, value] : recordJsonFields(record)) {
        object.insert(key, value);
    }
    return object;
}

}  // namespace

// Defines the members that WELMORA_DECLARE_RECORD declares for one class. With the bodies here the
// templates above can stay private to this source. `tableFn` names the function in `tables` that
// gives the class its TableDef.
#define WELMORA_DEFINE_RECORD(Record, tableFn)                 \
    const TableDef& Record::table()                            \
    {                                                          \
        return tables::tableFn();                              \
    }                                                          \
    Record Record::readRow(const SqlRow& row)                  \
    {                                                          \
        return readOne<Record>(row);                           \
    }                                                          \
    std::vector<Record> Record::readRows(const SqlRows& rows)  \
    {                                                          \
        return readAll<Record>(rows);                          \
    }                                                          \
    std::vector<Record> Record::readStream(SqlRowStream& rows) \
    {                                                          \
        return readStreamAll<Record>(rows);                    \
    }                                                          \
    bool Record::operator==(const Record& other) const         \
    {                                                          \
        return recordsEqual(*this, other);                     \
    }                                                          \
    QString Record::toString() const                           \
    {                                                          \
        return recordToString(*this);                          \
    }                                                          \
    QJsonObject Record::toJson() const                         \
    {                                                          \
        return recordJson(*this);                              \
    }                                                          \
    JsonFields Record::toJsonFields() const                    \
    {                                                          \
        return recordJsonFields(*this);                        \
    }                                                          \
    size_t qHash(const Record& record, size_t seed)            \
    {                                                          \
        return recordHash(record, seed);                       \
    }

// A record class needs its line here, or using these members fails at link time. The second
// argument must name the table whose columns match the class, since they are paired by position.
WELMORA_DEFINE_RECORD(Client, clients)
WELMORA_DEFINE_RECORD(Vehicle, vehicles)
WELMORA_DEFINE_RECORD(Protocol, protocols)
WELMORA_DEFINE_RECORD(Photo, photos)
WELMORA_DEFINE_RECORD(Amendment, amendments)
WELMORA_DEFINE_RECORD(AuditEvent, auditEvents)
WELMORA_DEFINE_RECORD(CompanyProfile, companyProfiles)
WELMORA_DEFINE_RECORD(DamageMarker, damageMarkers)
WELMORA_DEFINE_RECORD(ProtocolSeal, protocolSeals)
WELMORA_DEFINE_RECORD(Reservation, reservations)

Photo Photo::copyWith(QString sha256Hash) const
{
    // The copy shares this photo's field block at first. ownFields then sees a use count above 1
    // and clones the block, so this photo keeps its old hash.
    Photo copy = *this;
    copy.ownFields().sha256Hash_ = std::move(sha256Hash);
    return copy;
}

}  // namespace welmora::store
