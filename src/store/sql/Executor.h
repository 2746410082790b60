#pragma once

#include "store/sql/SqlValue.h"

#include <QCoro/QCoroTask>

namespace welmora::store {

class Database;
class Transaction;

// Runs statements: the database itself (each statement on its own) or an open
// transaction. Helpers that may run inside a caller's transaction take one.
class Executor {
public:
    virtual ~Executor() = default;

    virtual QCoro::Task<SqlRows> select(QString sql, SqlArgs args = {}) = 0;
    // Runs a statement that writes to `tables`; their watchers are told after
    // the change is committed. Returns the number of changed rows.
    virtual QCoro::Task<qint64> execute(QString sql, SqlArgs args, QStringList tables) = 0;

    virtual Database& database() = 0;
    // The open transaction this executor runs in, or nullptr.
    virtual Transaction* transaction() = 0;
};

}  // namespace welmora::store
