#include "store/files/StoredPath.h"

#include "store/files/PathGuards.h"

#include <QDir>
#include <QFileInfo>

namespace welmora::store {

QString resolveStoredPath(const DataDir& dataDir, const QString& storedPath)
{
    if (storedPath.isEmpty() || QFileInfo::exists(storedPath)) {
        return storedPath;
    }
    // Windows paths use backslashes; treat both separators alike.
    const QStringList segments = QString(storedPath)
                                     .replace(QLatin1Char('\\'), QLatin1Char('/'))
                                     .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = segments.size() - 2; i >= 0; --i) {
        const QString& segment = segments[i];
        if (segment != QLatin1String("photos") && segment != QLatin1String("branding")) {
            continue;
        }
        const QString candidate = dataDir.filePath(segments.mid(i).join(QLatin1Char('/')));
        try {
            ensureInsideDataDirectory(dataDir, candidate);
        } catch (...) {
            return storedPath;
        }
        return QFileInfo::exists(candidate) ? candidate : storedPath;
    }
    return storedPath;
}

}  // namespace welmora::store
