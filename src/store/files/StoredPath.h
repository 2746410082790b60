#pragma once

#include "store/files/DataDir.h"

#include <QString>

namespace welmora::store {

// Where a file path stored in the database points on this computer. Stored
// paths are absolute, so after a restore on another computer or user profile
// they name another support directory. The path itself serves when the file
// is there; otherwise a path below "photos" or "branding" is read at the same
// relative place in this support directory. Stored rows are never rewritten.
// Used by everything that reads a protocol's files: the seal check, the photo
// check and opening documents.
QString resolveStoredPath(const DataDir& dataDir, const QString& storedPath);

}  // namespace welmora::store
