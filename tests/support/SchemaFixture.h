#pragma once

#include "store/schema/TableDef.h"
#include "store/sql/Database.h"
#include "store/sql/SqliteConnection.h"
#include "support/TempDir.h"

#include <QStringList>

#include <memory>

namespace welmora::test {

// A database over a temporary file holding the ten tables as their
// definitions create them, with foreign keys on; no migrations and no guard
// triggers. `extraStatements` (triggers a test needs, say) run after the
// tables at the opening.
class SchemaDatabase {
public:
    explicit SchemaDatabase(QStringList extraStatements = {})
        : db_(std::make_unique<store::Database>(
              dir_.filePath(QStringLiteral("app.db")),
              [extra = std::move(extraStatements)](store::SqliteConnection& connection) {
                  for (const store::TableDef* table : store::tables::all()) {
                      connection.executeScript(table->createStatement());
                  }
                  connection.executeScript(QStringLiteral("PRAGMA foreign_keys = ON"));
                  for (const QString& statement : extra) {
                      connection.executeScript(statement);
                  }
              }))
    {
    }

    store::Database& db() { return *db_; }
    const TempDataDir& dir() const { return dir_; }

private:
    TempDataDir dir_;
    std::unique_ptr<store::Database> db_;
};

}  // namespace welmora::test
