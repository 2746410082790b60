#pragma once

#include "store/files/DataDir.h"

#include <QString>

namespace welmora::store {

// Returns `id` when it can serve as a file or folder name on every platform
// the program runs on: 1 to 80 characters out of A-Z a-z 0-9 . _ # -, no ".."
// anywhere, not ".", no trailing dot, and not a Windows device name (CON, PRN,
// AUX, NUL, COM0-COM9, LPT0-LPT9, in any case and with any extension).
// Otherwise raises InvalidArgumentException("id", id) with a message that
// names the identifier by `label` (a noun in the genitive: "protokołu").
QString checkSafeIdentifier(const QString& id, const QString& label);

// Raises InvalidArgumentException("path", path) unless `path` lies strictly
// below the support directory. Both paths are compared segment by segment
// after resolving "." and ".." and following symbolic links: through their
// canonical form where they exist, through the deepest existing ancestor
// where they do not yet.
void ensureInsideDataDirectory(const DataDir& dataDir, const QString& path);

}  // namespace welmora::store
