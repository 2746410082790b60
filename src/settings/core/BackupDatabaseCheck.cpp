#include "settings/core/BackupDatabaseCheck.h"

#include "settings/core/BackupService.h"
#include "store/records/UserErrorText.h"
#include "store/schema/AppDatabase.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QUrl>

#include <sqlite3.h>

#include <vector>

namespace welmora::settings {
namespace {

const QString kCannotOpen = QStringLiteral(
    "Plik bazy w kopii zapasowej jest uszkodzony i nie może zostać otwarty (%1). Spróbuj wskazać "
    "wcześniejszą kopię.");
const QString kDamaged = QStringLiteral(
    "Plik bazy w kopii zapasowej jest uszkodzony i nie może zostać odtworzony (%1). Spróbuj "
    "wskazać wcześniejszą kopię.");
const QString kTooNew = QStringLiteral(
    "Ta kopia zapasowa pochodzi z nowszej wersji Welmora (schemat %1), a ta instalacja obsługuje "
    "schemat do %2. Zaktualizuj program przed odtworzeniem tej kopii.");
const QString kUnknownVersion = QStringLiteral(
    "Plik bazy w kopii zapasowej ma nieznaną wersję schematu (%1) i nie może zostać odtworzony. "
    "Spróbuj wskazać wcześniejszą kopię.");
const QString kForeignSchema = QStringLiteral(
    "Plik bazy w kopii zapasowej zawiera nieznane wyzwalacze lub widoki i nie może zostać "
    "odtworzony.");

QString sqliteMessage(sqlite3* db, int rc)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
}

struct QueryError {
    int code;
    QString message;
};

// The program's Polish reason of an engine failure, to stand in brackets
// within a sentence; the engine's own words go to the details.
QString reasonOf(int code)
{
    QString reason = store::sqliteErrorReason(code);
    if (reason.isEmpty()) {
        return QStringLiteral("błąd bazy danych");
    }
    reason[0] = reason[0].toLower();
    return reason;
}

// The rows of a statement that takes no values, each cell as text (a null
// cell as a null QString).
std::vector<QStringList> queryText(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db, text.constData(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        throw QueryError{rc, sqliteMessage(db, rc)};
    }
    std::vector<QStringList> rows;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        QStringList row;
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            const auto* cell = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            row << (cell ? QString::fromUtf8(cell) : QString());
        }
        rows.push_back(row);
    }
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) {
        throw QueryError{rc, sqliteMessage(db, rc)};
    }
    return rows;
}

std::vector<QStringList> queryOrDamaged(sqlite3* db, const QString& sql)
{
    try {
        return queryText(db, sql);
    } catch (const QueryError& e) {
        throw BackupException(kDamaged.arg(reasonOf(e.code)), e.message);
    }
}

void checkIntegrity(sqlite3* db)
{
    const std::vector<QStringList> rows =
        queryOrDamaged(db, QStringLiteral("PRAGMA integrity_check"));
    const QString verdict = rows.empty() || rows.front().isEmpty() ? QString() : rows.front()[0];
    if (verdict != u"ok") {
        throw BackupException(kDamaged.arg(reasonOf(SQLITE_CORRUPT)),
                              QStringLiteral("integrity_check: ") + verdict);
    }
}

qint64 checkVersion(sqlite3* db)
{
    const std::vector<QStringList> rows = queryOrDamaged(db, QStringLiteral("PRAGMA user_version"));
    const qint64 version = rows.empty() ? 0 : rows.front().value(0).toLongLong();
    if (version > store::AppDatabase::schemaVersion) {
        throw BackupException(kTooNew.arg(version).arg(store::AppDatabase::schemaVersion));
    }
    if (version < 0) {
        throw BackupException(kUnknownVersion.arg(version));
    }
    if (version == 0) {
        // A new, empty file: it holds none of the program's tables.
        throw BackupException(kDamaged.arg(QStringLiteral("brak tabel programu")));
    }
    return version;
}

bool isGuard(const QString& name, const QString& table, const QString& sql)
{
    for (const store::GuardTrigger& guard : store::AppDatabase::triggerStatements()) {
        if (guard.name.compare(name, Qt::CaseInsensitive) == 0 &&
            guard.table.compare(table, Qt::CaseInsensitive) == 0 && guard.storedSql() == sql) {
            return true;
        }
    }
    return false;
}

// SQLite builds its schema from the statement text of each row, whatever its
// type column says, and takes the words in any case. So every row is judged
// by both: tables and indexes whose statement creates exactly that, and the
// program's own guards word for word. Triggers run with the program's rights
// at every write and views at every read, so nothing else may come in. A
// missing guard is created again at the next opening.
void checkSchemaRows(sqlite3* db)
{
    static const QRegularExpression createTable(QStringLiteral(R"(^\s*CREATE\s+TABLE\s)"),
                                                QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression createIndex(
        QStringLiteral(R"(^\s*CREATE\s+(UNIQUE\s+)?INDEX\s)"),
        QRegularExpression::CaseInsensitiveOption);
    const std::vector<QStringList> rows =
        queryOrDamaged(db, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"));
    for (const QStringList& row : rows) {
        const QString type = row.value(0).toLower();
        const QString& sql = row.value(3);
        bool known = false;
        if (type == u"table") {
            known = createTable.match(sql).hasMatch();
        } else if (type == u"index") {
            // SQLite's own indexes of UNIQUE and PRIMARY KEY constraints have no statement.
            known = sql.isNull() || createIndex.match(sql).hasMatch();
        } else if (type == u"trigger") {
            known = isGuard(row.value(1), row.value(2), sql);
        }
        if (!known) {
            throw BackupException(kForeignSchema);
        }
    }
}

// Every table and column that a file of `version` holds.
void checkTables(sqlite3* db, qint64 version)
{
    for (const auto& [table, columns] :
         store::AppDatabase::tablesAtVersion(static_cast<int>(version))) {
        // The table names are the program's own constants.
        const std::vector<QStringList> rows =
            queryOrDamaged(db, QStringLiteral("PRAGMA table_info(\"%1\")").arg(table));
        if (rows.empty()) {
            throw BackupException(kDamaged.arg(QStringLiteral("brak tabeli ") + table));
        }
        QSet<QString> present;
        for (const QStringList& row : rows) {
            present.insert(row.value(1).toLower());
        }
        for (const QString& column : columns) {
            if (!present.contains(column.toLower())) {
                throw BackupException(
                    kDamaged.arg(QStringLiteral("brak kolumny ") + table + u'.' + column));
            }
        }
    }
}

// Opens exactly the bytes of the file: "immutable" makes SQLite read no
// journal beside it and create none.
sqlite3* openImmutable(const QString& databaseFile)
{
    const QString uri = QUrl::fromLocalFile(QFileInfo(databaseFile).absoluteFilePath())
                            .toString(QUrl::FullyEncoded) +
                        QStringLiteral("?mode=ro&immutable=1");
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(uri.toUtf8().constData(), &db,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    if (rc == SQLITE_OK && !QFileInfo(databaseFile).isFile()) {
        sqlite3_close_v2(db);
        throw BackupException(kCannotOpen.arg(reasonOf(SQLITE_CANTOPEN)),
                              QString::fromUtf8(sqlite3_errstr(SQLITE_CANTOPEN)));
    }
    if (rc != SQLITE_OK) {
        const QString reason = sqliteMessage(db, rc);
        sqlite3_close_v2(db);
        throw BackupException(kCannotOpen.arg(reasonOf(rc)), reason);
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    return db;
}

}  // namespace

void checkBackupDatabaseFile(const QString& databaseFile)
{
    sqlite3* db = openImmutable(databaseFile);
    struct Closer {
        sqlite3* db;
        ~Closer() { sqlite3_close_v2(db); }
    } closer{db};
    checkIntegrity(db);
    const qint64 version = checkVersion(db);
    checkSchemaRows(db);
    checkTables(db, version);
}

}  // namespace welmora::settings
