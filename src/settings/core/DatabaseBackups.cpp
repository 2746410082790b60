/*
 * Passes each call on to the given BackupService together with the one database held here, and
 * hands back its result or its exception unchanged.
 */
#include "settings/core/DatabaseBackups.h"

#include "store/schema/AppDatabase.h"

namespace welmora::settings {

// The service is held by reference and must outlive the task; the path is the task's own.
QCoro::Task<BackupResult> DatabaseBackups::createBackup(BackupService& service, QString target)
{
    co_return co_await service.createBackup(std::move(target), database_);
}

QCoro::Task<RestoreResult> DatabaseBackups::restoreInPlace(BackupService& service, QString folder,
                                                           store::Notifier<int>& restoresBegun)
{
    co_return co_await service.restoreInPlace(std::move(folder), database_, restoresBegun);
}

bool DatabaseBackups::databaseClosed() const
{
    return database_.isClosed();
}

}  // namespace welmora::settings
