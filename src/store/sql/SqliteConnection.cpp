/*
 * Runs SQL on one SQLite connection and turns its rows and failures into values and exceptions.
 * query and stream both pass through streamWith, which takes the statement from the cache, binds
 * the arguments and lets a SqlRowStream step through it; execute takes the same path but discards
 * rows. Hooks set in the constructor log row changes in the main database and drop the log on a
 * rollback. SQLite keeps an error's text only until a later call replaces it, so failures are
 * turned into exceptions at once.
 */
#include "store/sql/SqliteConnection.h"

#include "store/sql/SqlErrors.h"

#include <sqlite3.h>

#include <string_view>

namespace welmora::store {
namespace {

// Resets a cached statement however its use ends.
struct StatementReset {
    sqlite3_stmt* stmt;
    ~StatementReset()
    {
        // Resetting ends the statement's read and makes it ready to bind again. It leaves the
        // bindings in place, so they are cleared separately, which also frees the copied texts and
        // blobs. The result code is ignored because it only repeats the error of the last step.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

void logRowChange(void* log, int, const char* database, const char* table, sqlite3_int64 rowid)
{
    // Changes to temporary tables and attached databases are left out.
    if (std::string_view(database) == "main") {
        static_cast<RowChangeLog*>(log)->record(table, rowid);
    }
}

void forgetRowChanges(void* log)
{
    static_cast<RowChangeLog*>(log)->forget();
}

}  // namespace

SqliteConnection::SqliteConnection(const QString& path) : path_(path)
{
    const QByteArray file = path.toUtf8();
    // Only the worker's thread ever uses the connection, so SQLite need not
    // lock it around every call (a large result makes several calls a column).
    const int rc =
        sqlite3_open_v2(file.constData(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite usually hands out a handle even when opening fails. The destructor does not run after
    // a throwing constructor, so the handle is closed here, once its message and code have been
    // read.
    if (rc != SQLITE_OK) {
        const QString message =
            db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(rc));
        const int extended = db_ ? sqlite3_extended_errcode(db_) : rc;
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqlException(rc & 0xff, extended, message, QString());
    }
    // From here on result codes arrive in extended form, which is why the other methods mask them
    // with 0xff: 2067 & 0xff is 19, the primary code.
    sqlite3_extended_result_codes(db_, 1);
    // Waits up to 5 seconds for another connection's lock before a call fails with SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 5000);
    // A page cache of up to 32 MiB (SQLite's default is 2 MiB): the watches
    // scan whole tables after every change, and a table that does not fit
    // is read from the file again at every scan. Memory only; the file is
    // not touched.
    sqlite3_exec(db_, "PRAGMA cache_size = -32768", nullptr, nullptr, nullptr);
    // Both hooks keep the address of changes_, which stays fixed because the connection can be
    // neither copied nor moved. The destructor closes the database before that member is
    // destroyed.
    sqlite3_update_hook(db_, &logRowChange, &changes_);
    sqlite3_rollback_hook(db_, &forgetRowChanges, &changes_);
}

SqliteConnection::~SqliteConnection()
{
    // Statements go first: sqlite3_close_v2 would keep the connection open behind the scenes until
    // the last one was finalized.
    for (sqlite3_stmt* stmt : std::as_const(statements_)) {
        sqlite3_finalize(stmt);
    }
    sqlite3_close_v2(db_);
}

void SqliteConnection::fail(int rc, const QString& sql)
{
    // The exception is built before unwinding runs StatementReset, so the message read here still
    // belongs to the failed call.
    throw SqlException(rc & 0xff, sqlite3_extended_errcode(db_),
                       QString::fromUtf8(sqlite3_errmsg(db_)), sql);
}

sqlite3_stmt* SqliteConnection::prepare(const QString& sql)
{
    // The exact SQL text is the key, so values belong in placeholders: text with values written
    // into it would add a new statement for each value, and entries stay until the connection
    // closes.
    if (sqlite3_stmt* cached = statements_.value(sql)) {
        return cached;
    }
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db_, text.constData(), static_cast<int>(text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    // A failed prepare leaves no statement behind, so there is nothing to finalize and nothing
    // enters the cache.
    if (rc != SQLITE_OK) {
        fail(rc, sql);
    }
    statements_.insert(sql, stmt);
    return stmt;
}

void SqliteConnection::bind(sqlite3_stmt* stmt, const SqlArgs& args, const QString& sql)
{
    const int expected = sqlite3_bind_parameter_count(stmt);
    // SQLite would treat an unbound parameter as NULL without complaint, so a wrong count is
    // refused before anything is bound: three placeholders with two values throw here.
    if (expected != static_cast<int>(args.size())) {
        throw SqlException(
            SQLITE_RANGE, SQLITE_RANGE,
            QStringLiteral("statement takes %1 values, %2 given").arg(expected).arg(args.size()),
            sql);
    }
    for (int i = 0; i < expected; ++i) {
        const SqlValue& v = args[static_cast<size_t>(i)];
        int rc = SQLITE_OK;
        if (const auto* n = std::get_if<qint64>(&v)) {
            // SQLite numbers parameters from 1, the argument list from 0.
            rc = sqlite3_bind_int64(stmt, i + 1, *n);
        } else if (const auto* d = std::get_if<double>(&v)) {
            rc = sqlite3_bind_double(stmt, i + 1, *d);
        } else if (const auto* s = std::get_if<QString>(&v)) {
            const QByteArray utf8 = s->toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy; `utf8` is gone at the end of this
            // branch, long before the statement is stepped.
            rc = sqlite3_bind_text(stmt, i + 1, utf8.constData(), static_cast<int>(utf8.size()),
                                   SQLITE_TRANSIENT);
        } else if (const auto* b = std::get_if<QByteArray>(&v)) {
            rc = sqlite3_bind_blob(stmt, i + 1, b->constData(), static_cast<int>(b->size()),
                                   SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_bind_null(stmt, i + 1);
        }
        if (rc != SQLITE_OK) {
            fail(rc, sql);
        }
    }
}

SqlRowStream::SqlRowStream(SqliteConnection& connection, sqlite3_stmt* stmt, const QString& sql)
    : connection_(connection), stmt_(stmt), sql_(sql)
{
    const int columnCount = sqlite3_column_count(stmt);
    // Built once per run and shared by all rows that readAll creates.
    auto names = std::make_shared<QStringList>();
    names->reserve(columnCount);
    for (int c = 0; c < columnCount; ++c) {
        names->append(QString::fromUtf8(sqlite3_column_name(stmt, c)));
    }
    columns_ = std::move(names);
}

bool SqlRowStream::next()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc != SQLITE_DONE) {
        connection_.fail(rc, sql_);
    }
    // Do not call next() again after false: SQLite restarts a finished statement on the next step,
    // and the rows would begin anew.
    return false;
}

SqlType SqlRowStream::type(int column) const
{
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return SqlType::integer;
    case SQLITE_FLOAT:
        return SqlType::real;
    case SQLITE_TEXT:
        return SqlType::text;
    case SQLITE_BLOB:
        return SqlType::blob;
    default:
        return SqlType::null;
    }
}

qint64 SqlRowStream::integer(int column) const
{
    return static_cast<qint64>(sqlite3_column_int64(stmt_, column));
}

double SqlRowStream::real(int column) const
{
    return sqlite3_column_double(stmt_, column);
}

QByteArrayView SqlRowStream::utf8(int column) const
{
    // The text must be fetched before its length, because fetching may convert the value to UTF-8
    // and change the byte count. A NULL gives an empty view.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return QByteArrayView(text, sqlite3_column_bytes(stmt_, column));
}

QString SqlRowStream::text(int column) const
{
    const QByteArrayView bytes = utf8(column);
    return QString::fromUtf8(bytes.data(), bytes.size());
}

SqlValue SqlRowStream::value(int column) const
{
    // The type is asked first, since SQLite no longer defines it once a getter has converted the
    // value.
    switch (type(column)) {
    case SqlType::integer:
        return integer(column);
    case SqlType::real:
        return real(column);
    case SqlType::text:
        return text(column);
    case SqlType::blob:
        // Copies the bytes, as SQLite's buffer lasts only until the next step. An empty blob stays
        // a QByteArray and does not become NULL.
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt_, column)),
                          sqlite3_column_bytes(stmt_, column));
    case SqlType::null:
        break;
    }
    return std::monostate{};
}

SqlRows SqlRowStream::readAll()
{
    const int columnCount = static_cast<int>(columns_->size());
    SqlRows rows;
    // Starts with the row after the current one, so rows already passed by next() are missing from
    // the result.
    while (next()) {
        std::vector<SqlValue> values;
        values.reserve(static_cast<size_t>(columnCount));
        for (int c = 0; c < columnCount; ++c) {
            values.push_back(value(c));
        }
        rows.emplace_back(columns_, std::move(values));
    }
    return rows;
}

void SqliteConnection::streamWith(const QString& sql, const SqlArgs& args,
                                  const std::function<void(SqlRowStream&)>& read)
{
    sqlite3_stmt* stmt = prepare(sql);
    // Declared before bind, so a failed binding or an exception from `read` also leaves the cached
    // statement reset.
    StatementReset reset{stmt};
    bind(stmt, args, sql);
    SqlRowStream rows(*this, stmt, sql);
    // `read` must not run the same SQL text again on this connection: prepare would return this
    // very statement, and the inner reset would end the outer scan.
    read(rows);
}

SqlRows SqliteConnection::query(const QString& sql, const SqlArgs& args)
{
    return stream(sql, args, [](SqlRowStream& rows) { return rows.readAll(); });
}

qint64 SqliteConnection::execute(const QString& sql, const SqlArgs& args)
{
    sqlite3_stmt* stmt = prepare(sql);
    StatementReset reset{stmt};
    bind(stmt, args, sql);
    int rc = sqlite3_step(stmt);
    // A statement may yield rows, as with a RETURNING clause; they are dropped, but it has to be
    // stepped to its end to count as done.
    while (rc == SQLITE_ROW) {
        rc = sqlite3_step(stmt);
    }
    if (rc != SQLITE_DONE) {
        fail(rc, sql);
    }
    return sqlite3_changes64(db_);
}

void SqliteConnection::executeScript(const QString& sql)
{
    char* error = nullptr;
    const QByteArray text = sql.toUtf8();
    // Stops at the first failing statement. Those before it stay in effect unless the script or
    // its caller opened a transaction and rolls it back.
    const int rc = sqlite3_exec(db_, text.constData(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        const QString message =
            error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errstr(rc));
        // The text belongs to SQLite's allocator and has already been copied into `message`.
        sqlite3_free(error);
        throw SqlException(rc & 0xff, sqlite3_extended_errcode(db_), message, sql);
    }
}

qint64 SqliteConnection::userVersion()
{
    const SqlRows rows = query(QStringLiteral("PRAGMA user_version"));
    return rows.empty() ? 0 : rows.front().integer(u"user_version");
}

void SqliteConnection::setUserVersion(qint64 version)
{
    // A pragma takes no bound value; the number is our own.
    executeScript(QStringLiteral("PRAGMA user_version = %1").arg(version));
}

bool SqliteConnection::columnExists(const QString& table, const QString& column)
{
    // The table-valued form of the pragma takes the table name as a bound value.
    const SqlRows rows = query(QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = ?"),
                               SqlArgs{table, column});
    return !rows.empty();
}

bool SqliteConnection::inTransaction() const
{
    // SQLite leaves autocommit mode at BEGIN and returns to it at COMMIT or ROLLBACK.
    return sqlite3_get_autocommit(db_) == 0;
}

}  // namespace welmora::store
