/*
 * Clears away a restore's staged copies and the data it moved aside, on the caller's thread or on
 * the removal's. It must run after recoverRestore, as in restoreNow, because an unfinished swap
 * still needs both copies to be finished or undone.
 */
#include "settings/core/RestoreLeftovers.h"

#include "settings/core/BackupFiles.h"
#include "settings/core/BackupService.h"
#include "settings/core/LeftoverRemoval.h"

#include <utility>

namespace welmora::settings::detail {
namespace {

const QString kStaging = QString::fromLatin1(kStagingSuffix);
const QString kPrevious = QString::fromLatin1(kPreviousSuffix);

// Removes a file or a folder: at once without `stop`, otherwise file by file
// until `stop` is set; what is left then is removed the next time.
void removeUnlessStopped(store::FileOps& files, const QString& path, const std::atomic_bool* stop)
{
    if (!exists(path)) {
        return;
    }
    if (stop && isRealFolder(path)) {
        for (const QString& relative : files.listFiles(path)) {
            if (*stop) {
                return;
            }
            files.remove(joined(path, relative));
        }
    }
    // Takes the single file, or the folder tree once its files are gone, unless the stop came in
    // meanwhile.
    if (!stop || !*stop) {
        files.remove(path);
    }
}

}  // namespace

void removeRestoreLeftovers(store::FileOps& files, const LivePaths& live,
                            const std::atomic_bool* stop)
{
    for (const QString& path : {live.database, live.photos, live.branding}) {
        removeUnlessStopped(files, path + kStaging, stop);
        // Without a live entry the previous copy may be the last one left, and recoverRestore
        // renames it back.
        if (exists(path)) {
            removeUnlessStopped(files, path + kPrevious, stop);
        }
    }
    if (stop && *stop) {
        return;
    }
    for (const QString& suffix : kJournalSuffixes) {
        files.remove(live.database + kStaging + suffix);
    }
    files.remove(live.journal + kWriteTemporary);
    files.remove(live.pending + kWriteTemporary);
}

void removeRestoreLeftoversLater(std::shared_ptr<store::FileOps> files, const LivePaths& live)
{
    // start() first waits for a removal still running, so this call can block. The work shares
    // ownership of files and copies the paths, since it outlives this call.
    LeftoverRemoval::instance().start(
        [files = std::move(files), live](const std::atomic_bool& stop) {
            removeRestoreLeftovers(*files, live, &stop);
        });
}

}  // namespace welmora::settings::detail
