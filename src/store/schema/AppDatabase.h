#pragma once

#include "store/sql/Database.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace welmora::store {

class DataDir;
struct TableDef;

// One guard trigger: its name, the table it watches and the statement that
// creates it.
struct GuardTrigger {
    QString name;
    QString table;
    QString sql;  // "CREATE TRIGGER IF NOT EXISTS <name> ..."

    // The text SQLite keeps for it in sqlite_master: "CREATE TRIGGER <name> ...".
    QString storedSql() const;
};

// One index of the program's queries: its name and the statement that
// creates it. An index holds no data of its own, so a file with or without it
// is the same file to every version of the program.
struct QueryIndex {
    QString name;
    QString sql;  // "CREATE INDEX IF NOT EXISTS <name> ..."
};

// The program's database "app.db". Its first statement opens the file and
// brings it to `schemaVersion` in one transaction: the tables of a new file or
// the upgrade steps of an older one, the guard triggers, the query indexes and
// the version. A
// file of a newer schema is refused with SchemaTooNewException and left as it
// is. See docs/schema.md.
class AppDatabase final : public Database {
    Q_OBJECT

public:
    static constexpr int schemaVersion = 7;

    // "app.db" in the support directory.
    explicit AppDatabase(const DataDir& dir, QObject* parent = nullptr);
    // Any database file of this schema (tests, checks of other copies).
    explicit AppDatabase(QString filePath, QObject* parent = nullptr);

    static QString fileName() { return QStringLiteral("app.db"); }

    // The ten tables in creation order.
    static const std::vector<const TableDef*>& allTables();
    // The tables a file of schema `version` (1 to schemaVersion) holds, each
    // with the columns it has at that version; empty for any other version.
    static std::vector<std::pair<QString, QStringList>> tablesAtVersion(int version);
    // The 13 guard triggers, created at every opening.
    static const std::vector<GuardTrigger>& triggerStatements();
    // The indexes of the protocol lists, created at every opening when missing.
    static const std::vector<QueryIndex>& indexStatements();

    QCoro::Task<bool> columnExists(QString table, QString column);

private:
    static void openConnection(SqliteConnection& connection);
};

// Why the program cannot start: the Polish message for the start-up error
// window, and the technical text for its "Szczegóły techniczne" (empty when
// there is none).
struct StartupProblem {
    QString message;
    QString details;
};

// Opens the database with "SELECT 1". Nothing when it is usable, otherwise
// the problem, with the file's path and the Polish reason.
QCoro::Task<std::optional<StartupProblem>> probeDatabase(AppDatabase& db);

// Whether a file can be made in the support directory and "app.db" (when it
// exists) can be opened for writing; the problem, with the path, when not.
// Writes nothing that stays. On the calling thread.
std::optional<StartupProblem> checkWritable(const DataDir& dataDir);

}  // namespace welmora::store
