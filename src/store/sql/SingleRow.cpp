/*
 * Reduces a query's rows to one row or none, and raises an error naming the table and key when
 * there are more. singleRow adds the stricter rule that none is an error too.
 */
#include "store/sql/SingleRow.h"

namespace welmora::store {

TooManyRowsException::TooManyRowsException(QString table, QString key, qsizetype count)
    : DataException(QStringLiteral("Oczekiwano najwyżej jednego wiersza w tabeli %1 (%2), "
                                   "znaleziono %3.")
                        .arg(table, key)
                        .arg(count)),
      table_(std::move(table)),
      key_(std::move(key)),
      count_(count)
{
}

const SqlRow& singleRow(const SqlRows& rows, const QString& table, const QString& key)
{
    const SqlRow* row = singleRowOrNull(rows, table, key);
    if (!row) {
        throw NoRowFoundException(table, key);
    }
    return *row;
}

const SqlRow* singleRowOrNull(const SqlRows& rows, const QString& table, const QString& key)
{
    if (rows.size() > 1) {
        throw TooManyRowsException(table, key, static_cast<qsizetype>(rows.size()));
    }
    // The result points into `rows`, as does singleRow's reference, so it must not outlive them.
    return rows.empty() ? nullptr : &rows.front();
}

}  // namespace welmora::store
