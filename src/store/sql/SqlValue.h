#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <variant>
#include <vector>

namespace welmora::store {

// One SQL value as SQLite stores it: NULL, integer, real, text or blob.
using SqlValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;
using SqlArgs = std::vector<SqlValue>;

inline bool isNull(const SqlValue& v)
{
    return std::holds_alternative<std::monostate>(v);
}
// A readable form for diagnostics: NULL, 42, 1.5, 'text', x'00ff'.
QString describeSqlValue(const SqlValue& v);

// One result row: column names (shared by all rows of a result) and values.
class SqlRow {
public:
    SqlRow(std::shared_ptr<const QStringList> columns, std::vector<SqlValue> values)
        : columns_(std::move(columns)), values_(std::move(values))
    {
    }

    const QStringList& columns() const { return *columns_; }
    const std::vector<SqlValue>& values() const { return values_; }
    // The value under a column name, or nullptr when the row has no such column.
    const SqlValue* find(QStringView column) const;
    // The value under a column name; NULL when the row has no such column.
    const SqlValue& operator[](QStringView column) const;
    const SqlValue& at(int index) const { return values_.at(static_cast<size_t>(index)); }

    qint64 integer(QStringView column, qint64 fallback = 0) const;
    QString text(QStringView column) const;

private:
    std::shared_ptr<const QStringList> columns_;
    std::vector<SqlValue> values_;
};

using SqlRows = std::vector<SqlRow>;

}  // namespace welmora::store
