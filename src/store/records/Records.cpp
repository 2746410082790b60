#include "store/records/Records.h"

#include "store/records/StreamRowsAgain.h"

#include "store/sql/SqliteConnection.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QJsonValue>

namespace welmora::store {

namespace detail {

struct RecordAccess {
    template <class R, class V>
    static void visitMutable(R& record, V&& visit)
    {
        record.forEachMutableField(std::forward<V>(visit));
    }
    template <class R, class V>
    static void visitPairs(const R& a, const R& b, V&& visit)
    {
        a.forEachFieldPair(b, std::forward<V>(visit));
    }
    // Whether both are copies of one read row (and so equal, unless a real
    // field may be a NaN, which equals nothing).
    template <class R>
    static bool sameRow(const R& a, const R& b)
    {
        return !R::kHasReal && a.fields_ && a.fields_ == b.fields_;
    }
};

}  // namespace detail

namespace {

// Where each column of the table stands in a result row (-1: not there).
// Rows of one result share their column list, so it is worked out once.
class RowLayout {
public:
    RowLayout(const TableDef& table, const QStringList& columns) : columns_(&columns)
    {
        positions_.reserve(table.columns.size());
        for (const ColumnDef& c : table.columns) {
            positions_.push_back(static_cast<int>(columns.indexOf(c.sqlName)));
        }
    }

    bool fits(const SqlRow& row) const { return &row.columns() == columns_; }
    const SqlValue* value(const SqlRow& row, size_t column) const
    {
        const int at = positions_[column];
        return at < 0 ? nullptr : &row.at(at);
    }

private:
    const QStringList* columns_;
    std::vector<int> positions_;
};

[[noreturn]] void failRead(const TableDef& table, const ColumnDef& column, const QString& why)
{
    throw RowReadException(QStringLiteral("Nie można odczytać wiersza tabeli %1: kolumna %2 — %3.")
                               .arg(table.sqlName, column.sqlName, why));
}

template <class F>
void readField(F& field, const SqlValue* raw, const ColumnDef& column, const TableDef& table)
{
    if (!raw || isNull(*raw)) {
        if constexpr (detail::IsOptional<F>::value) {
            field.reset();
            return;
        } else {
            failRead(table, column, QStringLiteral("NULL w kolumnie, która go nie dopuszcza"));
        }
    }
    QString error;
    std::optional<FieldValue> value = fieldFromSql(*raw, column, &error);
    if (!value) {
        failRead(table, column, error);
    }
    field = detail::fromFieldValue<F>(*value);
}

template <class R>
R readRecord(const SqlRow& row, const RowLayout& layout)
{
    const TableDef& table = R::table();
    R record;
    size_t i = 0;
    detail::RecordAccess::visitMutable(record, [&](QStringView name, auto& field) {
        const ColumnDef& column = table.columns[i];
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

template <class R>
std::vector<R> readAll(const SqlRows& rows)
{
    std::vector<R> records;
    records.reserve(rows.size());
    std::optional<RowLayout> layout;
    for (const SqlRow& row : rows) {
        if (!layout || !layout->fits(row)) {
            layout.emplace(R::table(), row.columns());
        }
        records.push_back(readRecord<R>(row, *layout));
    }
    return records;
}

template <class F>
struct BaseOf {
    using type = F;
};
template <class T>
struct BaseOf<std::optional<T>> {
    using type = T;
};

// The position of a UTF-8 name among an enumeration's (ASCII) names, or -1.
int enumIndexOf(QByteArrayView name, const QStringList& names)
{
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i] == QLatin1StringView(name.data(), name.size())) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// One field from the current row of a stream. The usual stored forms are
// read directly; anything else (NULL, another storage class, an unknown
// name) takes the path of readField, with the same results and errors.
template <class F>
void readStreamField(F& field, const SqlRowStream& rows, int at, const ColumnDef& column,
                     const TableDef& table)
{
    using B = typename BaseOf<F>::type;
    if (at >= 0) {
        const SqlType type = rows.type(at);
        if constexpr (detail::IsOptional<F>::value) {
            if (type == SqlType::null) {
                field.reset();
                return;
            }
        }
        if constexpr (std::is_same_v<B, QString>) {
            if (type == SqlType::text && column.kind == ColumnKind::Text) {
                field = rows.text(at);
                return;
            }
        } else if constexpr (std::is_same_v<B, qint64>) {
            if (type == SqlType::integer && column.kind == ColumnKind::Integer) {
                field = rows.integer(at);
                return;
            }
        } else if constexpr (std::is_same_v<B, DateTime>) {
            if (type == SqlType::integer && column.kind == ColumnKind::DateTime) {
                field = DateTime::fromSecsSinceEpoch(rows.integer(at), false);
                return;
            }
        } else if constexpr (std::is_same_v<B, bool>) {
            if (type == SqlType::integer && column.kind == ColumnKind::Boolean) {
                field = rows.integer(at) != 0;
                return;
            }
        } else if constexpr (std::is_same_v<B, double>) {
            if (type == SqlType::real && column.kind == ColumnKind::Real) {
                field = rows.real(at);
                return;
            }
        } else if constexpr (Enumeration<B>) {
            if (type == SqlType::text && column.kind == ColumnKind::Enum && column.enumDef) {
                const int index = enumIndexOf(rows.utf8(at), column.enumDef->values);
                if (index >= 0) {
                    field = enumFromIndex<B>(index);
                    return;
                }
            }
        }
        const SqlValue raw = rows.value(at);
        readField(field, &raw, column, table);
        return;
    }
    readField(field, nullptr, column, table);
}

template <class R>
std::vector<R> readStreamAll(SqlRowStream& rows)
{
    const TableDef& table = R::table();
    std::vector<int> positions;
    positions.reserve(table.columns.size());
    for (const ColumnDef& c : table.columns) {
        positions.push_back(static_cast<int>(rows.columns().indexOf(c.sqlName)));
    }
    std::vector<R> records;
    while (rows.next()) {
        R record;
        size_t i = 0;
        detail::RecordAccess::visitMutable(record, [&](QStringView, auto& field) {
            readStreamField(field, rows, positions[i], table.columns[i], table);
            ++i;
        });
        records.push_back(std::move(record));
    }
    return records;
}

// Whether the UTF-8 bytes hold exactly the characters of `text`, judged
// without decoding them. False also when a character lies outside ASCII:
// the caller then decodes and compares.
bool sameAsciiText(QByteArrayView utf8, QStringView text)
{
    if (utf8.size() != text.size()) {
        return false;
    }
    const char16_t* chars = text.utf16();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte >= 0x80 || chars[i] != byte) {
            return false;
        }
    }
    return true;
}

// Reads a field of the current row of a stream into `field`, which holds the
// same field of the previous result's record; returns whether it stayed
// equal (==). An equal field keeps its value and, for a text, its storage, so
// an unchanged text costs no allocation. Gives the same values and errors as
// readStreamField.
template <class F>
bool refreshStreamField(F& field, const SqlRowStream& rows, int at, const ColumnDef& column,
                        const TableDef& table)
{
    using B = typename BaseOf<F>::type;
    if (at >= 0) {
        const SqlType type = rows.type(at);
        if constexpr (detail::IsOptional<F>::value) {
            if (type == SqlType::null) {
                const bool same = !field;
                field.reset();
                return same;
            }
        }
        if constexpr (std::is_same_v<B, QString>) {
            if (type == SqlType::text && column.kind == ColumnKind::Text) {
                const QString* held = nullptr;
                if constexpr (detail::IsOptional<F>::value) {
                    held = field ? &*field : nullptr;
                } else {
                    held = &field;
                }
                if (held && sameAsciiText(rows.utf8(at), *held)) {
                    return true;
                }
            }
        }
    }
    F fresh{};
    readStreamField(fresh, rows, at, column, table);
    if (fresh == field) {
        return true;
    }
    field = std::move(fresh);
    return false;
}

// readStreamAll given the records of the previous result. A row whose id is
// that of the previous record after the last one matched (or of the one after
// that, when a row has gone, or of the one at the row's own place) starts
// from a copy of that record, so its equal texts share their storage; any
// other row is read afresh. None comes
// back exactly when the records equal the previous ones, in the same order.
template <class R>
std::optional<std::vector<R>> readStreamAllAgain(SqlRowStream& rows, const std::vector<R>& previous)
{
    const TableDef& table = R::table();
    std::vector<int> positions;
    positions.reserve(table.columns.size());
    int idAt = -1;
    for (const ColumnDef& c : table.columns) {
        positions.push_back(static_cast<int>(rows.columns().indexOf(c.sqlName)));
        if (c.sqlName == u"id") {
            idAt = positions.back();
        }
    }
    std::vector<R> records;
    records.reserve(previous.size());
    size_t next = 0;
    bool same = true;
    while (rows.next()) {
        const size_t place = records.size();
        const R* match = nullptr;
        if (idAt >= 0 && rows.type(idAt) == SqlType::text) {
            const QByteArrayView id = rows.utf8(idAt);
            for (const size_t p : {next, next + 1, place}) {
                if (p < previous.size() && sameAsciiText(id, previous[p].id())) {
                    match = &previous[p];
                    next = p + 1;
                    break;
                }
            }
        }
        if (!match) {
            R record;
            size_t i = 0;
            detail::RecordAccess::visitMutable(record, [&](QStringView, auto& field) {
                readStreamField(field, rows, positions[i], table.columns[i], table);
                ++i;
            });
            same = same && place < previous.size() && record == previous[place];
            records.push_back(std::move(record));
            continue;
        }
        R record = *match;
        bool unchanged = true;
        size_t i = 0;
        detail::RecordAccess::visitMutable(record, [&](QStringView, auto& field) {
            // The id was found equal when the row was matched.
            if (positions[i] != idAt &&
                !refreshStreamField(field, rows, positions[i], table.columns[i], table)) {
                unchanged = false;
            }
            ++i;
        });
        if (same) {
            same = static_cast<size_t>(match - previous.data()) == place ? unchanged
                   : place < previous.size()                             ? record == previous[place]
                                                                         : false;
        }
        // An unchanged row keeps sharing the previous record's fields.
        records.push_back(unchanged ? *match : std::move(record));
    }
    if (same && records.size() == previous.size()) {
        return std::nullopt;
    }
    return records;
}

template <class R>
bool recordsEqual(const R& a, const R& b)
{
    if (&a == &b || detail::RecordAccess::sameRow(a, b)) {
        return true;
    }
    bool equal = true;
    // Plain == per field: a NaN real is unequal to everything, an absent
    // optional equals only another absent one, DateTime compares the flag.
    detail::RecordAccess::visitPairs(
        a, b, [&equal](const auto& x, const auto& y) { equal = equal && x == y; });
    return equal;
}

template <class T>
size_t hashField(const T& value, size_t seed)
{
    using ::qHash;
    if constexpr (detail::IsOptional<T>::value) {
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
        hash ^= hashField(value, 0) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    });
    return hash;
}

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

#undef WELMORA_DEFINE_RECORD

template <class R>
std::optional<std::vector<R>> streamRowsAgain(SqlRowStream& rows, const std::vector<R>* previous)
{
    if (!previous) {
        return readStreamAll<R>(rows);
    }
    return readStreamAllAgain<R>(rows, *previous);
}

#define WELMORA_STREAM_ROWS_AGAIN(Record)                                \
    template std::optional<std::vector<Record>> streamRowsAgain<Record>( \
        SqlRowStream & rows, const std::vector<Record>* previous);

WELMORA_STREAM_ROWS_AGAIN(Client)
WELMORA_STREAM_ROWS_AGAIN(Vehicle)
WELMORA_STREAM_ROWS_AGAIN(Protocol)
WELMORA_STREAM_ROWS_AGAIN(Photo)
WELMORA_STREAM_ROWS_AGAIN(Amendment)
WELMORA_STREAM_ROWS_AGAIN(AuditEvent)
WELMORA_STREAM_ROWS_AGAIN(CompanyProfile)
WELMORA_STREAM_ROWS_AGAIN(DamageMarker)
WELMORA_STREAM_ROWS_AGAIN(ProtocolSeal)
WELMORA_STREAM_ROWS_AGAIN(Reservation)

#undef WELMORA_STREAM_ROWS_AGAIN

Photo Photo::copyWith(QString sha256Hash) const
{
    Photo copy = *this;
    copy.ownFields().sha256Hash_ = std::move(sha256Hash);
    return copy;
}

}  // namespace welmora::store
