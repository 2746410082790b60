#include "store/files/PathGuards.h"

#include "store/records/StoreErrors.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <utility>

namespace welmora::store {
namespace {

constexpr qsizetype kMaxIdentifierLength = 80;
// Symbolic links followed while resolving one path before giving up.
constexpr int kMaxLinkDepth = 32;

bool isIdentifierChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' ||
           u == '_' || u == '#' || u == '-';
}

// Windows opens a device instead of a file for these names, also when an
// extension follows ("nul.txt", "com1.tar.gz").
bool isWindowsDeviceName(const QString& id)
{
    const QString base = id.section(QLatin1Char('.'), 0, 0).toUpper();
    if (base == u"CON" || base == u"PRN" || base == u"AUX" || base == u"NUL") {
        return true;
    }
    return base.size() == 4 && (base.startsWith(u"COM") || base.startsWith(u"LPT")) &&
           base[3].isDigit();
}

bool isSafeIdentifier(const QString& id)
{
    if (id.isEmpty() || id.size() > kMaxIdentifierLength) {
        return false;
    }
    for (QChar c : id) {
        if (!isIdentifierChar(c)) {
            return false;
        }
    }
    // Windows drops a trailing dot (and blank), so "abc." would name "abc".
    return !id.contains(u"..") && !id.endsWith(QLatin1Char('.')) && !isWindowsDeviceName(id);
}

QString absolute(const QString& path)
{
    QString result = QDir::fromNativeSeparators(path);
    if (QDir::isRelativePath(result)) {
        result = QDir::currentPath() + QLatin1Char('/') + result;
    }
    return result;
}

QString join(const QString& directory, const QString& name)
{
    return directory.endsWith(QLatin1Char('/')) ? directory + name
                                                : directory + QLatin1Char('/') + name;
}

QStringList segments(const QString& path)
{
    return path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// Splits an absolute path into its root ("/", "C:/", "//server/share/") and the rest.
std::pair<QString, QString> splitRoot(const QString& path)
{
    if (path.startsWith(u"//")) {
        const qsizetype server = path.indexOf(QLatin1Char('/'), 2);
        const qsizetype share = server < 0 ? -1 : path.indexOf(QLatin1Char('/'), server + 1);
        if (share < 0) {
            return {path + QLatin1Char('/'), QString()};
        }
        return {path.left(share + 1), path.mid(share + 1)};
    }
    if (path.startsWith(QLatin1Char('/'))) {
        return {QStringLiteral("/"), path.mid(1)};
    }
    const qsizetype slash = path.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        return {path + QLatin1Char('/'), QString()};
    }
    return {path.left(slash + 1), path.mid(slash + 1)};
}

QString parentOf(const QString& path)
{
    const auto [root, rest] = splitRoot(path);
    QStringList parts = segments(rest);
    if (!parts.isEmpty()) {
        parts.removeLast();
    }
    return parts.isEmpty() ? root : join(root, parts.join(QLatin1Char('/')));
}

// Walks an absolute path from its root the way the file system does: an
// existing step becomes its canonical form (so links are followed before a
// later ".." applies), a symbolic link whose target is missing is judged by
// its target, and the steps below the deepest existing one are taken as they
// stand. Empty when links go round in a loop.
QString resolvePath(const QString& path, int depth)
{
    if (depth > kMaxLinkDepth) {
        return {};
    }
    const auto [root, rest] = splitRoot(path);
    QString current = root;
    bool existing = true;
    for (const QString& segment : segments(rest)) {
        if (segment == u".") {
            continue;
        }
        if (segment == u"..") {
            current = parentOf(current);
            continue;
        }
        current = join(current, segment);
        if (!existing) {
            continue;
        }
        const QFileInfo info(current);
        if (info.exists()) {
            current = info.canonicalFilePath();
            if (current.isEmpty()) {
                return {};
            }
        } else if (info.isSymLink()) {
            current = resolvePath(absolute(info.symLinkTarget()), depth + 1);
            if (current.isEmpty()) {
                return {};
            }
        } else {
            existing = false;
        }
    }
    return current;
}

bool isStrictlyBelow(const QString& target, const QString& directory)
{
#ifdef Q_OS_WIN
    constexpr Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    const QStringList dir = segments(directory);
    const QStringList inner = segments(target);
    if (inner.size() <= dir.size()) {
        return false;
    }
    for (qsizetype i = 0; i < dir.size(); ++i) {
        if (dir[i].compare(inner[i], cs) != 0) {
            return false;
        }
    }
    return true;
}

}  // namespace

QString checkSafeIdentifier(const QString& id, const QString& label)
{
    if (!isSafeIdentifier(id)) {
        throw InvalidArgumentException(
            QStringLiteral("id"), id,
            QStringLiteral("Identyfikator ") + label +
                QStringLiteral(" ma nieoczekiwaną postać i został odrzucony."));
    }
    return id;
}

void ensureInsideDataDirectory(const DataDir& dataDir, const QString& path)
{
    // Windows applies ".." to the text of a path before it looks at links; other
    // systems follow links first. The target must be inside by both readings.
    const QString directory = resolvePath(QDir::cleanPath(absolute(dataDir.root())), 0);
    const QString textual = resolvePath(QDir::cleanPath(absolute(path)), 0);
    const QString physical = resolvePath(absolute(path), 0);
    if (path.isEmpty() || directory.isEmpty() || textual.isEmpty() || physical.isEmpty() ||
        !isStrictlyBelow(textual, directory) || !isStrictlyBelow(physical, directory)) {
        throw InvalidArgumentException(
            QStringLiteral("path"), path,
            QStringLiteral("Próba zapisu poza katalogiem danych aplikacji."));
    }
}

}  // namespace welmora::store
