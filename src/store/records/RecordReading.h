#pragma once

// The reading of a record's fields shared by Records.cpp and
// StreamRowsAgain.cpp: a field from a stored value, from the current row of a
// stream, and a whole stream of rows. Not for use outside the records.

#include "store/records/Records.h"
#include "store/sql/SqliteConnection.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <type_traits>
#include <vector>

namespace welmora::store::detail {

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

// Raises RowReadException for `column` of `table`, saying `why`.
[[noreturn]] void failRead(const TableDef& table, const ColumnDef& column, const QString& why);

// The position of a UTF-8 name among an enumeration's (ASCII) names, or -1.
int enumIndexOf(QByteArrayView name, const QStringList& names);

template <class F>
void readField(F& field, const SqlValue* raw, const ColumnDef& column, const TableDef& table)
{
    if (!raw || isNull(*raw)) {
        if constexpr (IsOptional<F>::value) {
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
    field = fromFieldValue<F>(*value);
}

template <class F>
struct BaseOf {
    using type = F;
};
template <class T>
struct BaseOf<std::optional<T>> {
    using type = T;
};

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
        if constexpr (IsOptional<F>::value) {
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
        RecordAccess::visitMutable(record, [&](QStringView, auto& field) {
            readStreamField(field, rows, positions[i], table.columns[i], table);
            ++i;
        });
        records.push_back(std::move(record));
    }
    return records;
}

}  // namespace welmora::store::detail
