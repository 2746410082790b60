#pragma once

#include "store/records/DateTime.h"
#include "store/records/Enums.h"
#include "store/records/FieldValue.h"
#include "store/schema/ColumnLists.h"
#include "store/schema/TableDef.h"
#include "store/sql/SqlErrors.h"
#include "store/sql/SqlValue.h"

#include <QString>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

QT_FORWARD_DECLARE_CLASS(QJsonObject)
QT_FORWARD_DECLARE_CLASS(QJsonValue)

namespace welmora::store {

// A row that cannot be read into its record: NULL in a NOT NULL column, a
// name that is no value of the column's enumeration, or a value of the wrong
// kind. The query that read the row fails with it as a whole.
class RowReadException : public DataException {
public:
    using DataException::DataException;
};

// The JSON form of a record with its keys in field order (QJsonObject keeps
// its keys sorted, so this is the form to use where the order matters).
using JsonFields = std::vector<std::pair<QString, QJsonValue>>;

class SqlRowStream;

namespace detail {
struct RecordAccess;
}

// Every record is an immutable image of one stored row, made by readRow
// (and Photo::copyWith). Fields are read by accessors named after them, in
// the column order of the table. A default-constructed record holds no row;
// it exists for containers that need one (QHash::value and the like).
//
// The fields live in one block that copies of the record share: copying a
// record (a list of 100,000 kept from one run of a watch to the next) costs
// one reference count, not one per text. Reading a row writes into a block
// of the record's own.
//
// Equality compares field by field (date-times including whether they are
// UTC; a real that is not a number equals nothing), and qHash agrees with it.
// toString gives "Client(id: ..., createdAt: 2026-03-14 09:05:17.000, ...)".

// clang-format off
#define WELMORA_RECORD_FIELD_TYPE(T, nullness) \
    ::welmora::store::detail::FieldT<T, ::welmora::store::detail::nullness>
#define WELMORA_RECORD_ACCESSOR(T, name, Name, nullness, role) \
    const WELMORA_RECORD_FIELD_TYPE(T, nullness)& name() const { return fields().name##_; }
#define WELMORA_RECORD_MEMBER(T, name, Name, nullness, role) \
    WELMORA_RECORD_FIELD_TYPE(T, nullness) name##_{};
#define WELMORA_RECORD_VISIT(T, name, Name, nullness, role) visit(QStringView(u"" #name), f.name##_);
#define WELMORA_RECORD_VISIT_PAIR(T, name, Name, nullness, role) visit(f.name##_, o.name##_);
#define WELMORA_RECORD_IS_REAL(T, name, Name, nullness, role) || std::is_same_v<T, double>

#define WELMORA_DECLARE_RECORD(Record, COLUMNS, ...)                                   \
    class Record final {                                                               \
      public:                                                                          \
        Record() = default;                                                            \
        COLUMNS(WELMORA_RECORD_ACCESSOR)                                               \
        static const TableDef& table();                                                \
        /* Reads one result row by column names; a column the row lacks is null. */   \
        static Record readRow(const SqlRow& row);                                      \
        static std::vector<Record> readRows(const SqlRows& rows);                      \
        /* The same, straight from a running query (no SqlRows in between). */        \
        static std::vector<Record> readStream(SqlRowStream& rows);                     \
        bool operator==(const Record& other) const;                                    \
        QString toString() const;                                                      \
        QJsonObject toJson() const;                                                    \
        JsonFields toJsonFields() const;                                               \
        /* Calls visit(fieldName, value) for every field in field order. */            \
        template <class V>                                                             \
        void forEachField(V&& visit) const                                             \
        {                                                                              \
            const Fields& f = fields();                                                \
            COLUMNS(WELMORA_RECORD_VISIT)                                              \
        }                                                                              \
        __VA_ARGS__                                                                    \
      private:                                                                         \
        friend struct detail::RecordAccess;                                            \
        struct Fields {                                                                \
            COLUMNS(WELMORA_RECORD_MEMBER)                                             \
        };                                                                             \
        /* Whether a field holds a real, which may be unequal to itself. */            \
        static constexpr bool kHasReal = false COLUMNS(WELMORA_RECORD_IS_REAL);        \
        const Fields& fields() const                                                   \
        {                                                                              \
            static const Fields none{};                                                \
            return fields_ ? *fields_ : none;                                          \
        }                                                                              \
        /* The fields to write into, no longer shared with any copy. */                \
        Fields& ownFields()                                                            \
        {                                                                              \
            if (!fields_ || fields_.use_count() != 1) {                                \
                fields_ = fields_ ? std::make_shared<Fields>(*fields_)                 \
                                  : std::make_shared<Fields>();                        \
            }                                                                          \
            return const_cast<Fields&>(*fields_);                                      \
        }                                                                              \
        template <class V>                                                             \
        void forEachMutableField(V&& visit)                                            \
        {                                                                              \
            Fields& f = ownFields();                                                   \
            COLUMNS(WELMORA_RECORD_VISIT)                                              \
        }                                                                              \
        template <class V>                                                             \
        void forEachFieldPair(const Record& other, V&& visit) const                    \
        {                                                                              \
            const Fields& f = fields();                                                \
            const Fields& o = other.fields();                                          \
            COLUMNS(WELMORA_RECORD_VISIT_PAIR)                                         \
        }                                                                              \
        std::shared_ptr<const Fields> fields_;                                         \
    };                                                                                 \
    size_t qHash(const Record& record, size_t seed = 0);
// clang-format on

WELMORA_DECLARE_RECORD(Client, WELMORA_CLIENTS_COLUMNS)
WELMORA_DECLARE_RECORD(Vehicle, WELMORA_VEHICLES_COLUMNS)
WELMORA_DECLARE_RECORD(Protocol, WELMORA_PROTOCOLS_COLUMNS)
WELMORA_DECLARE_RECORD(Photo, WELMORA_PHOTOS_COLUMNS,
                       /* This photo with another hash; every other field stays. */
                       Photo copyWith(QString sha256Hash) const;)
WELMORA_DECLARE_RECORD(Amendment, WELMORA_AMENDMENTS_COLUMNS)
WELMORA_DECLARE_RECORD(AuditEvent, WELMORA_AUDIT_EVENTS_COLUMNS)
WELMORA_DECLARE_RECORD(CompanyProfile, WELMORA_COMPANY_PROFILES_COLUMNS)
WELMORA_DECLARE_RECORD(DamageMarker, WELMORA_DAMAGE_MARKERS_COLUMNS)
WELMORA_DECLARE_RECORD(ProtocolSeal, WELMORA_PROTOCOL_SEALS_COLUMNS)
WELMORA_DECLARE_RECORD(Reservation, WELMORA_RESERVATIONS_COLUMNS)

// readRow<Protocol>(row) and readRows<Protocol>(rows): the latter maps a whole
// result, one record per row in row order, and fails as a whole when any row
// cannot be read. It fits Watch's mapper: Watch<std::vector<Protocol>>(...,
// &readRows<Protocol>, owner).
template <class R>
R readRow(const SqlRow& row)
{
    return R::readRow(row);
}

template <class R>
std::vector<R> readRows(const SqlRows& rows)
{
    return R::readRows(rows);
}

// readRows for a watch or query that hands over its rows as they come
// (SqliteConnection::stream): the same records and the same errors, without
// building the rows first. Runs where the query runs, on the worker.
template <class R>
std::vector<R> streamRows(SqlRowStream& rows)
{
    return R::readStream(rows);
}

}  // namespace welmora::store
