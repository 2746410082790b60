#pragma once

#include "settings/core/BackupService.h"
#include "store/platform/Notifier.h"

#include <QCoro/QCoroTask>
#include <QString>

namespace welmora::store {
class AppDatabase;
}

namespace welmora::settings {

// The backup and the restore of the program's own open database: the
// settings screens reach the database through nothing else.
class DatabaseBackups {
public:
    explicit DatabaseBackups(store::AppDatabase& database) : database_(database) {}

    // BackupService::createBackup of the open database.
    QCoro::Task<BackupResult> createBackup(BackupService& service, QString target);
    // BackupService::restoreInPlace over the open database.
    QCoro::Task<RestoreResult> restoreInPlace(BackupService& service, QString folder,
                                              store::Notifier<int>& restoresBegun);
    // Whether a restore has closed the database: only a restart is left.
    bool databaseClosed() const;

private:
    store::AppDatabase& database_;
};

}  // namespace welmora::settings
