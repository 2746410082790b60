#pragma once

#include "store/files/DataDir.h"
#include "store/records/Enums.h"
#include "store/records/Records.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <map>
#include <vector>

// How each photo file of a protocol compares with the hash stored when it was
// added. Read through resolveStoredPath, so a support directory moved by a
// restore is measured at its new place.
namespace welmora::protocols {

// Missing when no file is there, otherwise ok or changed by an exact
// comparison of the file's SHA-256 with the stored one. A file that is there
// but cannot be read raises its error. Blocking; for a worker thread.
store::PhotoIntegrity checkPhotoFileNow(const store::Photo& photo, const store::DataDir& dataDir);

// Every photo, one after another on a worker thread, by photo id.
QCoro::Task<std::map<QString, store::PhotoIntegrity>> checkPhotoIntegrity(
    std::vector<store::Photo> photos, store::DataDir dataDir);

}  // namespace welmora::protocols
