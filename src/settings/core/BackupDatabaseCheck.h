#pragma once

#include <QString>

namespace welmora::settings {

// The check of a backup's database file behind
// BackupService::verifyBackupDatabase: refuses with BackupException a file
// that cannot be opened, is damaged, lacks a table or column of its schema
// version, has a version this program does not know, or holds anything in its
// schema but tables, indexes and the program's own guards. Opens exactly the
// file's bytes ("immutable"): no journal beside it is read, nothing is
// written beside it.
void checkBackupDatabaseFile(const QString& databaseFile);

}  // namespace welmora::settings
