#pragma once

#include "store/sql/SqlErrors.h"
#include "store/sql/SqlValue.h"

#include <QString>

namespace welmora::store {

// A query that had to find at most one row found more.
class TooManyRowsException : public DataException {
public:
    TooManyRowsException(QString table, QString key, qsizetype count);
    const QString& table() const { return table_; }
    const QString& key() const { return key_; }
    qsizetype count() const { return count_; }

private:
    QString table_;
    QString key_;
    qsizetype count_;
};

// The only row of a result; `table` and `key` name what was looked for in the
// error. None raises NoRowFoundException (sql/SqlErrors.h), more
// TooManyRowsException.
const SqlRow& singleRow(const SqlRows& rows, const QString& table, const QString& key);
// The only row of a result, or nullptr when there is none; more raise
// TooManyRowsException.
const SqlRow* singleRowOrNull(const SqlRows& rows, const QString& table, const QString& key);

}  // namespace welmora::store
