/*
 * Keeps SQLite's primary and extended codes apart: the message shows the extended one, the
 * constraint test reads the primary one.
 */
#include "store/sql/SqlErrors.h"

#include <sqlite3.h>

namespace welmora::store {

SqlException::SqlException(int code, int extendedCode, const QString& sqliteMessage,
                           const QString& sql)
    : DataException(QStringLiteral("SqliteException(%1): %2").arg(extendedCode).arg(sqliteMessage)),
      code_(code),
      extendedCode_(extendedCode),
      sqliteMessage_(sqliteMessage),
      sql_(sql)
{
}

bool SqlException::isConstraint() const
{
    // A UNIQUE failure has extended code 2067 but primary code 19 (SQLITE_CONSTRAINT), so one
    // comparison covers every kind of constraint.
    return code_ == SQLITE_CONSTRAINT;
}

}  // namespace welmora::store
