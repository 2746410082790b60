#pragma once

#include "settings/core/RestoreJournal.h"
#include "store/files/DataDir.h"
#include "store/files/FileOps.h"

namespace welmora::settings::detail {

// Refuses with BackupException a restore from `folder` while another process
// holds the support directory, or when the folder's path has a line break,
// lies in the support directory or does not look like a backup.
void checkSourceFolder(const store::DataDir& dataDir, const QString& folder);

// A swap the journal says was under way is finished from the staged copies,
// which were complete and durable before it began, unless it was being
// undone or a staged copy is gone; then it is undone. Without a journal, a
// previous copy whose live entry is missing goes back in place. Renames
// only: the work copies are left to removeRestoreLeftovers.
void recoverRestore(store::FileOps& files, const LivePaths& live);

// The staged restore. Until the swap nothing live is touched; the swap is a
// series of renames under a journal, undone on failure; the pending note is
// the point after which the restore counts as done. Returns the number of
// restored photo files.
qint64 restoreNow(store::FileOps& files, const store::DataDir& dataDir, const LivePaths& live,
                  const QString& folder, const QString& momentUtc);

}  // namespace welmora::settings::detail
