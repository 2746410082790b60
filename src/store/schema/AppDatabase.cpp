#include "store/schema/AppDatabase.h"

#include "store/files/DataDir.h"
#include "store/files/FileOps.h"
#include "store/records/ErrorText.h"
#include "store/records/UserErrorText.h"
#include "store/schema/SchemaTooNewException.h"
#include "store/schema/TableDef.h"
#include "store/sql/SqlErrors.h"
#include "store/sql/SqliteConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <system_error>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace welmora::store {
namespace {

// One step of the upgrade of an older file: it runs when the stored version is
// below `before`. Without a column it creates the table; with one it adds that
// column unless the table has it already.
struct UpgradeStep {
    int before;
    const TableDef& (*table)();
    const char* column;
};

const UpgradeStep kUpgradeSteps[] = {
    {2, tables::damageMarkers, nullptr},
    {3, tables::protocols, "expected_return_at"},
    {4, tables::protocolSeals, nullptr},
    {4, tables::photos, "source"},
    {5, tables::reservations, nullptr},
    {6, tables::vehicles, "photo_path"},
    {6, tables::vehicles, "oc_expires_at"},
    {6, tables::vehicles, "ac_expires_at"},
    {6, tables::vehicles, "inspection_expires_at"},
    {7, tables::companyProfiles, "website_url"},
};

void createTables(SqliteConnection& c)
{
    for (const TableDef* table : tables::all()) {
        c.executeScript(table->createStatement());
    }
}

void upgrade(SqliteConnection& c, qint64 storedVersion)
{
    for (const UpgradeStep& step : kUpgradeSteps) {
        if (storedVersion >= step.before) {
            continue;
        }
        const TableDef& table = step.table();
        if (!step.column) {
            c.executeScript(table.createStatement());
            continue;
        }
        const QString column = QString::fromLatin1(step.column);
        if (!c.columnExists(table.sqlName, column)) {
            c.executeScript(table.addColumnStatement(column));
        }
    }
}

// Each guard exactly as we wrote it: a missing one is created, and one that
// differs from ours in any way (rewritten to do nothing, moved to another
// table) is dropped and created anew.
void restoreTriggers(SqliteConnection& c)
{
    static const QString selectStored = QStringLiteral(
        "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ? COLLATE NOCASE");
    for (const GuardTrigger& trigger : AppDatabase::triggerStatements()) {
        const SqlRows rows = c.query(selectStored, SqlArgs{trigger.name});
        if (rows.size() == 1 && rows.front().text(u"sql") == trigger.storedSql()) {
            continue;
        }
        c.executeScript(QStringLiteral("DROP TRIGGER IF EXISTS \"") + trigger.name +
                        QLatin1Char('"'));
        c.executeScript(trigger.sql);
    }
}

// The query indexes of a file that lacks them (one written before they came,
// or one whose index was dropped); an index already there stays as it is.
void createIndexes(SqliteConnection& c)
{
    for (const QueryIndex& index : AppDatabase::indexStatements()) {
        c.executeScript(index.sql);
    }
}

// Settings of the connection that guard the file against statements hidden
// in its own schema: no writes to the schema itself, and no functions with
// side effects called from triggers or views.
void hardenConnection(SqliteConnection& c)
{
    int enabled = 0;
    if (sqlite3_db_config(c.handle(), SQLITE_DBCONFIG_DEFENSIVE, 1, &enabled) != SQLITE_OK ||
        enabled != 1) {
        throw DataException(
            QStringLiteral("Nie udało się włączyć trybu obronnego połączenia z bazą danych."));
    }
    c.executeScript(QStringLiteral("PRAGMA trusted_schema = OFF"));
}

GuardTrigger guard(const char* name, const char* table, const char* event, const char* when,
                   const char* message)
{
    QString sql = QStringLiteral("CREATE TRIGGER IF NOT EXISTS ") + QString::fromLatin1(name) +
                  QLatin1Char(' ') + QString::fromLatin1(event);
    if (when) {
        sql += QStringLiteral(" WHEN ") + QString::fromLatin1(when);
    }
    sql += QStringLiteral(" BEGIN SELECT RAISE(ABORT, '") + QString::fromLatin1(message) +
           QStringLiteral("'); END");
    return GuardTrigger{QString::fromLatin1(name), QString::fromLatin1(table), sql};
}

// A protocol row deleted takes its amendments with it (ON DELETE CASCADE), so
// watchers of amendments hear of it too.
void expandChanges(const QString& sql, QSet<QString>& tables)
{
    static const QRegularExpression deleteFromProtocols(
        QStringLiteral(R"(^\s*DELETE\s+FROM\s+"?protocols"?(?=[\s;]|$))"),
        QRegularExpression::CaseInsensitiveOption);
    if (deleteFromProtocols.match(sql).hasMatch()) {
        tables.insert(QStringLiteral("amendments"));
    }
}

}  // namespace

QString GuardTrigger::storedSql() const
{
    static const QString prefix = QStringLiteral("CREATE TRIGGER IF NOT EXISTS ");
    Q_ASSERT(sql.startsWith(prefix));
    return QStringLiteral("CREATE TRIGGER ") + sql.mid(prefix.size());
}

AppDatabase::AppDatabase(const DataDir& dir, QObject* parent)
    : AppDatabase(dir.filePath(fileName()), parent)
{
}

AppDatabase::AppDatabase(QString filePath, QObject* parent)
    : Database(std::move(filePath), &AppDatabase::openConnection, parent)
{
    setChangeExpander(&expandChanges);
}

const std::vector<const TableDef*>& AppDatabase::allTables()
{
    return tables::all();
}

std::vector<std::pair<QString, QStringList>> AppDatabase::tablesAtVersion(int version)
{
    std::vector<std::pair<QString, QStringList>> result;
    if (version < 1 || version > schemaVersion) {
        return result;
    }
    for (const TableDef* table : tables::all()) {
        bool present = true;
        QStringList columns;
        for (const ColumnDef& column : table->columns) {
            columns << column.sqlName;
        }
        // What a later upgrade step brings is not there yet.
        for (const UpgradeStep& step : kUpgradeSteps) {
            if (&step.table() != table || version >= step.before) {
                continue;
            }
            if (step.column) {
                columns.removeAll(QString::fromLatin1(step.column));
            } else {
                present = false;
            }
        }
        if (present) {
            result.emplace_back(table->sqlName, columns);
        }
    }
    return result;
}

const std::vector<GuardTrigger>& AppDatabase::triggerStatements()
{
    static const char* const kProtocolFinalized = "OLD.status = 'finalized'";
    static const char* const kParentFinalized =
        "(SELECT status FROM protocols WHERE id = OLD.protocol_id) = 'finalized'";
    static const std::vector<GuardTrigger> triggers{
        guard("trg_protocols_no_update_after_finalize", "protocols", "BEFORE UPDATE ON protocols",
              kProtocolFinalized, "Zamknietego protokolu nie mozna edytowac."),
        guard("trg_protocols_no_delete_after_finalize", "protocols", "BEFORE DELETE ON protocols",
              kProtocolFinalized, "Zamknietego protokolu nie mozna usunac."),
        guard("trg_audit_events_no_update", "audit_events", "BEFORE UPDATE ON audit_events",
              nullptr, "Dziennik audytu jest append-only."),
        guard("trg_audit_events_no_delete", "audit_events", "BEFORE DELETE ON audit_events",
              nullptr, "Dziennik audytu jest append-only."),
        guard("trg_amendments_no_update", "amendments", "BEFORE UPDATE ON amendments", nullptr,
              "Korekty sa append-only."),
        guard("trg_amendments_no_delete", "amendments", "BEFORE DELETE ON amendments", nullptr,
              "Korekty sa append-only."),
        guard("trg_photos_no_update_after_finalize", "photos", "BEFORE UPDATE ON photos",
              kParentFinalized, "Zdjecia zamknietego protokolu sa niezmienne."),
        guard("trg_photos_no_delete_after_finalize", "photos", "BEFORE DELETE ON photos",
              kParentFinalized, "Zdjecia zamknietego protokolu nie mozna usunac."),
        guard("trg_damage_markers_no_update_after_finalize", "damage_markers",
              "BEFORE UPDATE ON damage_markers", kParentFinalized,
              "Znaczniki uszkodzen zamknietego protokolu sa niezmienne."),
        guard("trg_damage_markers_no_delete_after_finalize", "damage_markers",
              "BEFORE DELETE ON damage_markers", kParentFinalized,
              "Znacznikow uszkodzen zamknietego protokolu nie mozna usunac."),
        guard("trg_protocol_seals_no_update", "protocol_seals", "BEFORE UPDATE ON protocol_seals",
              nullptr, "Lancuch integralnosci jest append-only."),
        guard("trg_protocol_seals_no_delete", "protocol_seals", "BEFORE DELETE ON protocol_seals",
              nullptr, "Lancuch integralnosci jest append-only."),
        guard("trg_protocols_no_delete_with_amendments", "protocols", "BEFORE DELETE ON protocols",
              "EXISTS (SELECT 1 FROM amendments WHERE original_protocol_id = OLD.id)",
              "Nie mozna usunac protokolu z korektami."),
    };
    return triggers;
}

const std::vector<QueryIndex>& AppDatabase::indexStatements()
{
    static const std::vector<QueryIndex> indexes{
        // The live protocols newest first (watchAll, the recent ones): read in
        // the index's order, not sorted. Equal times follow the rowid, which
        // every index entry ends with.
        {QStringLiteral("idx_protocols_live_created"),
         QStringLiteral("CREATE INDEX IF NOT EXISTS idx_protocols_live_created ON protocols "
                        "(created_at) WHERE is_deleted = 0")},
        // The closed live handovers with their ids, without reading their rows.
        {QStringLiteral("idx_protocols_kind_status"),
         QStringLiteral("CREATE INDEX IF NOT EXISTS idx_protocols_kind_status ON protocols "
                        "(kind, status, is_deleted, id)")},
        // Whether a live return names a handover, and the return of a handover.
        {QStringLiteral("idx_protocols_related"),
         QStringLiteral("CREATE INDEX IF NOT EXISTS idx_protocols_related ON protocols "
                        "(related_protocol_id, kind, is_deleted)")},
        // The seals of one protocol in chain order: whether a draft is sealed
        // (asked before every save of a draft) and the chain to verify,
        // without reading the seals of every other protocol.
        {QStringLiteral("idx_protocol_seals_protocol"),
         QStringLiteral("CREATE INDEX IF NOT EXISTS idx_protocol_seals_protocol ON protocol_seals "
                        "(protocol_id, sequence)")},
    };
    return indexes;
}

// Runs on the database worker before any other statement of the run.
void AppDatabase::openConnection(SqliteConnection& c)
{
    hardenConnection(c);
    const qint64 stored = c.userVersion();
    if (stored > schemaVersion) {
        throw SchemaTooNewException(stored, schemaVersion);
    }
    if (stored < 0) {
        throw DataException(
            QStringLiteral("Nieznana wersja schematu bazy danych: %1.").arg(stored));
    }

    // A pragma that SQLite ignores inside a transaction.
    c.executeScript(QStringLiteral("PRAGMA foreign_keys = ON"));
    // Deleted and overwritten content is zeroed in the file, not merely
    // marked free: an erased client's data must not stay readable on the
    // disk. Some builds of SQLite do so by default, not all.
    c.executeScript(QStringLiteral("PRAGMA secure_delete = ON"));

    // Creation or upgrade, triggers and version as one change of the file: a
    // failure anywhere leaves the file as it was.
    c.executeScript(QStringLiteral("BEGIN IMMEDIATE"));
    try {
        if (stored == 0) {
            createTables(c);
        } else {
            upgrade(c, stored);
        }
        restoreTriggers(c);
        createIndexes(c);
        if (stored != schemaVersion) {
            c.setUserVersion(schemaVersion);
        }
        c.executeScript(QStringLiteral("COMMIT"));
    } catch (...) {
        if (c.inTransaction()) {
            try {
                c.executeScript(QStringLiteral("ROLLBACK"));
            } catch (...) {
                // The first error is the one to report.
            }
        }
        throw;
    }

    // Only a file that is ours and up to date is switched to write-ahead logging.
    c.executeScript(QStringLiteral("PRAGMA journal_mode = WAL"));
}

QCoro::Task<bool> AppDatabase::columnExists(QString table, QString column)
{
    SqlArgs args{table, column};
    const SqlRows rows =
        co_await select(QStringLiteral("SELECT 1 FROM pragma_table_info(?) WHERE name = ?"), args);
    co_return !rows.empty();
}

namespace {

const QString kAskForHelp = QStringLiteral(
    "Jeśli to się powtarza, skontaktuj się z pomocą techniczną — nie próbuj naprawiać pliku "
    "bazy ręcznie, żeby nie stracić danych.");

StartupProblem probeFailure(const QString& path, const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const SchemaTooNewException& e) {
        return StartupProblem{e.message() + QStringLiteral("\n\nPlik: ") + path, {}};
    } catch (...) {
    }
    return StartupProblem{QStringLiteral("Nie udało się otworzyć bazy danych programu.\n\nPlik: ") +
                              path + QStringLiteral("\nPowód: ") + userErrorText(error) +
                              QStringLiteral("\n\n") + kAskForHelp,
                          errorText(error)};
}

// What the system says when `path` is opened for writing (a new file in a
// folder, or the existing file kept as it is); empty when it can be.
std::error_code writeAccessError(const QString& path, bool folder)
{
#ifdef Q_OS_WIN
    if (folder) {
        QTemporaryFile probe(QDir(path).filePath(QStringLiteral(".zapis-XXXXXX")));
        return probe.open() ? std::error_code{}
                            : std::make_error_code(std::errc::permission_denied);
    }
    QFile file(path);
    return file.open(QIODevice::ReadWrite) ? std::error_code{}
                                           : std::make_error_code(std::errc::permission_denied);
#else
    const QByteArray name =
        folder ? QFile::encodeName(QDir(path).filePath(
                     QStringLiteral(".zapis-%1").arg(QCoreApplication::applicationPid())))
               : QFile::encodeName(path);
    const int flags =
        folder ? O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC : O_WRONLY | O_CLOEXEC;
    const int fd = ::open(name.constData(), flags, 0600);
    if (fd < 0) {
        return {errno, std::generic_category()};
    }
    ::close(fd);
    if (folder) {
        ::unlink(name.constData());
    }
    return {};
#endif
}

}  // namespace

std::optional<StartupProblem> checkWritable(const DataDir& dataDir)
{
    const QString root = dataDir.root();
    if (const std::error_code error = writeAccessError(root, true)) {
        return StartupProblem{
            QStringLiteral("Program nie może zapisywać w swoim folderze danych.\n\nFolder: ") +
                root + QStringLiteral("\nPowód: ") + fileErrorReason(error) +
                QStringLiteral(".\n\nSprawdź uprawnienia do tego folderu i wolne miejsce na "
                               "dysku."),
            QString::fromLocal8Bit(error.message())};
    }
    const QString database = dataDir.filePath(AppDatabase::fileName());
    if (!QFileInfo::exists(database)) {
        return std::nullopt;
    }
    if (const std::error_code error = writeAccessError(database, false)) {
        return StartupProblem{
            QStringLiteral("Program nie może zapisywać w pliku bazy danych.\n\nPlik: ") + database +
                QStringLiteral("\nPowód: ") + fileErrorReason(error) +
                QStringLiteral(".\n\nSprawdź, czy plik nie jest oznaczony jako tylko do "
                               "odczytu i czy masz do niego uprawnienia."),
            QString::fromLocal8Bit(error.message())};
    }
    return std::nullopt;
}

QCoro::Task<std::optional<StartupProblem>> probeDatabase(AppDatabase& db)
{
    std::exception_ptr error;
    try {
        co_await db.select(QStringLiteral("SELECT 1"));
    } catch (...) {
        error = std::current_exception();
    }
    if (!error) {
        co_return std::nullopt;
    }
    co_return probeFailure(db.filePath(), error);
}

}  // namespace welmora::store
