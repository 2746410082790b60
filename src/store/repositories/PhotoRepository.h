#pragma once

#include "store/platform/Clock.h"
#include "store/files/DataDir.h"
#include "store/records/Enums.h"
#include "store/records/Records.h"
#include "store/sql/Watch.h"

#include <QCoro/QCoroTask>

#include <vector>

namespace welmora::store {

// The photo rows of the protocols. Photos of a finalized protocol are never
// added or removed here. Not audited.
class PhotoRepository {
public:
    PhotoRepository(Database& db, const Clock& clock, DataDir dataDir);

    // The number of photo rows of all protocols, deleted ones included.
    Watch<qint64>* watchCount(QObject* owner);
    // The protocol's photos not marked deleted, in the order they were taken.
    QCoro::Task<std::vector<Photo>> getForProtocol(QString protocolId);

    // Records a photo file that is already in the protocol's folder below the
    // support directory, with the SHA-256 of its content (computed on a worker
    // thread). A missing file is refused with its path and nothing is written;
    // a file outside the support directory raises InvalidArgumentException.
    QCoro::Task<Photo> addPhoto(PhotoAngle angle, QString filePath, QString protocolId);
    // Removes the row of a draft's photo for good; the file stays on disk.
    QCoro::Task<void> deletePhoto(QString photoId);

private:
    QCoro::Task<void> ensureCanAddTo(QString protocolId);

    Database& db_;
    const Clock& clock_;
    DataDir dataDir_;
};

}  // namespace welmora::store
