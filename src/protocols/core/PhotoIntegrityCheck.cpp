/*
 * Compares photo files on disk with their stored hashes, one at a time or as a batch in the
 * background. The batch applies the single check to each photo and returns the results keyed by
 * photo id.
 */
#include "protocols/core/PhotoIntegrityCheck.h"

#include "store/files/StoredPath.h"
#include "store/integrity/FileHasher.h"
#include "store/sql/Background.h"

#include <QFileInfo>

namespace welmora::protocols {

store::PhotoIntegrity checkPhotoFileNow(const store::Photo& photo, const store::DataDir& dataDir)
{
    const QString path = store::resolveStoredPath(dataDir, photo.filePath());
    const QFileInfo info(path);
    // A directory at the path also counts as missing.
    if (!info.exists() || !info.isFile()) {
        return store::PhotoIntegrity::missing;
    }
    return store::FileHasher::sha256OfFileNow(path) == photo.sha256Hash()
               ? store::PhotoIntegrity::ok
               : store::PhotoIntegrity::changed;
}

QCoro::Task<std::map<QString, store::PhotoIntegrity>> checkPhotoIntegrity(
    std::vector<store::Photo> photos, store::DataDir dataDir)
{
    // The task owns its photos and data directory, so the worker does not depend on the caller's
    // objects.
    auto work = [photos = std::move(photos), dataDir = std::move(dataDir)] {
        std::map<QString, store::PhotoIntegrity> entries;
        for (const store::Photo& photo : photos) {
            entries[photo.id()] = checkPhotoFileNow(photo, dataDir);
        }
        return entries;
    };
    std::map<QString, store::PhotoIntegrity> report =
        co_await store::runInBackground(std::move(work));
    co_return report;
}

}  // namespace welmora::protocols
