#pragma once

#include "store/sql/SqlValue.h"

#include <QHash>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

namespace welmora::store {

// The one SQLite connection, used only on the database worker's thread.
// Every statement is prepared once and kept; every value is bound.
class SqliteConnection {
public:
    explicit SqliteConnection(const QString& path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    SqlRows query(const QString& sql, const SqlArgs& args = {});
    // Runs one statement; returns the number of rows it changed.
    qint64 execute(const QString& sql, const SqlArgs& args = {});
    // Runs statements that take no values (DDL, pragmas), one after another.
    void executeScript(const QString& sql);
    qint64 userVersion();
    void setUserVersion(qint64 version);
    // Whether `table` has a column named exactly `column` (false for a missing table).
    bool columnExists(const QString& table, const QString& column);
    bool inTransaction() const;

    sqlite3* handle() const { return db_; }
    const QString& path() const { return path_; }

private:
    sqlite3_stmt* prepare(const QString& sql);
    void bind(sqlite3_stmt* stmt, const SqlArgs& args, const QString& sql);
    [[noreturn]] void fail(int rc, const QString& sql);

    QString path_;
    sqlite3* db_ = nullptr;
    QHash<QString, sqlite3_stmt*> statements_;
};

}  // namespace welmora::store
