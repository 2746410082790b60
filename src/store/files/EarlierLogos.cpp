/*
 * Keeps replaced logo files in one folder under names made from the hash of their content and the
 * original extension. keepEarlierLogo() first looks for that name, then tries a plain rename when
 * moving, and otherwise copies through a ".part" file that is renamed at the end.
 * earlierLogoFiles() relies on that suffix to leave out copies that were not completed.
 */
#include "store/files/EarlierLogos.h"

#include "store/integrity/FileHasher.h"
#include "store/records/Domain.h"
#include "store/records/StoreErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace welmora::store {
namespace {

const QString kFolder = QStringLiteral("branding/poprzednie");

// ".png", ".JPG" as written; nothing for a name without one.
QString extensionOf(const QString& file)
{
    const QString name = QFileInfo(file).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place does not count: ".png" gives nothing, while "logo.old.PNG" gives
    // ".PNG", with its case kept.
    return dot > 0 ? name.mid(dot) : QString();
}

}  // namespace

QString earlierLogosFolder(const DataDir& dataDir)
{
    return dataDir.filePath(kFolder);
}

QString keepEarlierLogo(const DataDir& dataDir, const QString& logoFile, bool move)
{
    const QString folder = earlierLogosFolder(dataDir);
    if (!QDir().mkpath(folder)) {
        throw FileSystemException(QStringLiteral("Nie udało się utworzyć katalogu"), folder);
    }
    // The same content with another extension gets a name of its own, because the extension is
    // part of the name looked up below.
    const QString kept =
        QDir(folder).filePath(FileHasher::sha256OfFileNow(logoFile) + extensionOf(logoFile));
    if (QFileInfo(kept).isFile()) {
        // The same content is kept already.
        if (move && !QFile::remove(logoFile)) {
            throw FileSystemException(QStringLiteral("Nie udało się usunąć pliku"), logoFile);
        }
        return kept;
    }
    if (move && QFile::rename(logoFile, kept)) {
        return kept;
    }
    // Another volume, or the file must stay: a copy, completed under a
    // temporary name first, so that a kept name always holds the whole file.
    const QString part = kept + QStringLiteral(".") + newId() + QStringLiteral(".part");
    QFile source(logoFile);
    if (!source.copy(part)) {
        const QString reason = source.errorString();
        QFile::remove(part);
        throw FileSystemException(QStringLiteral("Nie udało się zachować poprzedniego logo"),
                                  logoFile, reason);
    }
    if (!QFile::rename(part, kept)) {
        QFile::remove(part);
        throw FileSystemException(QStringLiteral("Nie udało się zachować poprzedniego logo"), kept);
    }
    // The original goes only after the copy has its final name, so a failure in any earlier step
    // leaves it in place.
    if (move && !QFile::remove(logoFile)) {
        throw FileSystemException(QStringLiteral("Nie udało się usunąć pliku"), logoFile);
    }
    return kept;
}

QStringList earlierLogoFiles(const DataDir& dataDir)
{
    QStringList files;
    const QFileInfoList entries =
        QDir(earlierLogosFolder(dataDir)).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!entry.isSymLink() && !entry.fileName().endsWith(QLatin1String(".part"))) {
            files << entry.absoluteFilePath();
        }
    }
    return files;
}

}  // namespace welmora::store
