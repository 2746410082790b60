#pragma once

#include "store/files/DataDir.h"

#include <QString>

namespace welmora::store {

// Where a file path stored in the database is read on this computer. Stored
// paths are absolute, so after a restore on another computer or user profile
// they name another support directory; stored rows are never rewritten.
// - A path inside this support directory is used as it is.
// - Any other path is mapped to the same place below "photos" or "branding"
//   of this support directory (from the last such segment on).
// - Empty, meaning "missing", for a path with a ".." segment, a path that
//   names no place below "photos" or "branding", and anything that would lead
//   out of this support directory: a file outside it is never read.
// Used by everything that reads a protocol's files: the seal check, the photo
// check, the logo and opening documents.
QString resolveStoredPath(const DataDir& dataDir, const QString& storedPath);

// Whether `path` (already resolved) names a file below the folder of protocol
// `protocolId`: "photos/<year>/<protocolId>/..." of this support directory.
// Only such files may be deleted with a draft.
bool liesInProtocolFolder(const DataDir& dataDir, const QString& path, const QString& protocolId);

}  // namespace welmora::store
