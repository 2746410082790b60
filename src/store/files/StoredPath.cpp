/*
 * Maps stored file paths into the current support directory and decides whether a resolved path
 * belongs to one protocol. Both functions rely on isInside, which turns the guard's exceptions
 * into a plain false. Resolving compares path segments as text, while the ownership check asks for
 * canonical paths and so answers false when the file does not exist.
 */
#include "store/files/StoredPath.h"

#include "store/files/PathGuards.h"

#include <QDir>
#include <QFileInfo>

namespace welmora::store {
namespace {

const QString kPhotos = QStringLiteral("photos");
const QString kBranding = QStringLiteral("branding");

// Windows paths use backslashes; both separators are taken alike.
QStringList segmentsOf(const QString& path)
{
    return QString(path)
        .replace(QLatin1Char('\\'), QLatin1Char('/'))
        .split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

bool isInside(const DataDir& dataDir, const QString& path)
{
    try {
        ensureInsideDataDirectory(dataDir, path);
        return true;
    } catch (...) {
        return false;
    }
}

bool isAbsolute(const QString& path)
{
    return QDir::isAbsolutePath(QDir::fromNativeSeparators(path));
}

}  // namespace

QString resolveStoredPath(const DataDir& dataDir, const QString& storedPath)
{
    const QStringList segments = segmentsOf(storedPath);
    if (segments.isEmpty() || segments.contains(QStringLiteral(".."))) {
        return {};
    }
    if (isAbsolute(storedPath) && isInside(dataDir, storedPath)) {
        return storedPath;
    }
    // Starts at the second last segment, because something must follow the folder name; a single
    // segment gives -1 and skips the loop. For "C:\old\photos\2026\ab\x.jpg" i goes from 4 down to
    // 2, and "photos/2026/ab/x.jpg" is placed below this root.
    for (qsizetype i = segments.size() - 2; i >= 0; --i) {
        if (segments[i] != kPhotos && segments[i] != kBranding) {
            continue;
        }
        const QString candidate = dataDir.filePath(segments.mid(i).join(QLatin1Char('/')));
        return isInside(dataDir, candidate) ? candidate : QString();
    }
    return {};
}

bool liesInProtocolFolder(const DataDir& dataDir, const QString& path, const QString& protocolId)
{
    if (path.isEmpty() || protocolId.isEmpty() || !isInside(dataDir, path)) {
        return false;
    }
    // Compared on the canonical forms, so that neither a link nor "." leads elsewhere.
    const QString root = QFileInfo(dataDir.root()).canonicalFilePath();
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (root.isEmpty() || canonical.isEmpty()) {
        return false;
    }
    const QStringList relative = segmentsOf(QDir(root).relativeFilePath(canonical));
    // Four segments are photos, year, id and a name, so the protocol's folder itself, with three,
    // is refused.
    return relative.size() >= 4 && relative[0] == kPhotos && relative[2] == protocolId &&
           !relative.contains(QStringLiteral(".."));
}

}  // namespace welmora::store
