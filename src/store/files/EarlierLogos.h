#pragma once

#include "store/files/DataDir.h"

#include <QString>
#include <QStringList>

namespace welmora::store {

// Every seal covers the company logo file as it was at sealing. A logo that
// is replaced or removed is therefore never deleted: it is kept in
// "branding/poprzednie" under the SHA-256 of its content followed by its own
// extension, so that a protocol sealed under it still verifies (the seal
// check tries the kept logos when the current one does not match). A backup
// copies them with the rest of "branding".

// "branding/poprzednie" in the support directory.
QString earlierLogosFolder(const DataDir& dataDir);

// Keeps `logoFile` among the earlier logos, named by its content, and returns
// that path. With `move` the file leaves its place (a copy of the same
// content kept already makes the move a deletion); without it the file stays
// where it is. Raises FileSystemException; the file is then left as it was.
QString keepEarlierLogo(const DataDir& dataDir, const QString& logoFile, bool move);

// The files kept so far, by name.
QStringList earlierLogoFiles(const DataDir& dataDir);

}  // namespace welmora::store
