#pragma once

#include "store/sql/RowChangeLog.h"
#include "store/sql/SqlValue.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

struct sqlite3;
struct sqlite3_stmt;

namespace welmora::store {

class SqliteConnection;

// The storage class of one value of a result row.
enum class SqlType { null, integer, real, text, blob };

// The rows of a running query, read one at a time straight from SQLite:
// nothing is copied or converted that the reader does not ask for. Valid
// only inside the callback of SqliteConnection::stream, on the worker.
class SqlRowStream {
public:
    SqlRowStream(const SqlRowStream&) = delete;
    SqlRowStream& operator=(const SqlRowStream&) = delete;

    const QStringList& columns() const { return *columns_; }
    // Moves to the next row; false when there is none. Throws SqlException.
    bool next();

    // The values of the current row, by position.
    SqlType type(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    // The UTF-8 bytes of a text value; valid until the next call on this column or row.
    QByteArrayView utf8(int column) const;
    QString text(int column) const;
    // The value as SqliteConnection::query gives it.
    SqlValue value(int column) const;

    // The rest of the rows, as query gives them.
    SqlRows readAll();

private:
    friend class SqliteConnection;
    SqlRowStream(SqliteConnection& connection, sqlite3_stmt* stmt, const QString& sql);

    SqliteConnection& connection_;
    sqlite3_stmt* stmt_;
    const QString& sql_;
    std::shared_ptr<const QStringList> columns_;
};

// The one SQLite connection, used only on the database worker's thread.
// Every statement is prepared once and kept; every value is bound.
class SqliteConnection {
public:
    explicit SqliteConnection(const QString& path);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    SqlRows query(const QString& sql, const SqlArgs& args = {});
    // Runs the query and hands its rows to `read` as they come (see
    // SqlRowStream); returns what `read` returns.
    template <class F>
    auto stream(const QString& sql, const SqlArgs& args, F&& read)
        -> std::invoke_result_t<F, SqlRowStream&>;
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
    // The rows changed on this connection (see RowChangeLog).
    const RowChangeLog& changes() const { return changes_; }

private:
    friend class SqlRowStream;
    void streamWith(const QString& sql, const SqlArgs& args,
                    const std::function<void(SqlRowStream&)>& read);
    sqlite3_stmt* prepare(const QString& sql);
    void bind(sqlite3_stmt* stmt, const SqlArgs& args, const QString& sql);
    [[noreturn]] void fail(int rc, const QString& sql);

    QString path_;
    sqlite3* db_ = nullptr;
    QHash<QString, sqlite3_stmt*> statements_;
    RowChangeLog changes_;
};

template <class F>
auto SqliteConnection::stream(const QString& sql, const SqlArgs& args, F&& read)
    -> std::invoke_result_t<F, SqlRowStream&>
{
    using R = std::invoke_result_t<F, SqlRowStream&>;
    if constexpr (std::is_void_v<R>) {
        streamWith(sql, args, [&read](SqlRowStream& rows) { read(rows); });
    } else {
        std::optional<R> result;
        streamWith(sql, args, [&read, &result](SqlRowStream& rows) { result.emplace(read(rows)); });
        return std::move(*result);
    }
}

}  // namespace welmora::store
