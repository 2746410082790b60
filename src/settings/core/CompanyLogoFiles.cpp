#include "settings/core/CompanyLogoFiles.h"

#include "store/files/EarlierLogos.h"
#include "store/records/Domain.h"
#include "store/records/StoreErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace welmora::settings {
namespace {

const QString kBrandingFolder = QStringLiteral("branding");
const QString kLogoName = QStringLiteral("logo");
const QString kPendingPrefix = QStringLiteral("logo-");
const QString kPendingSuffix = QStringLiteral(".part");

// Whether two names in one folder denote the same file where the file system
// ignores case.
Qt::CaseSensitivity fileNameCase()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return Qt::CaseInsensitive;
#else
    return Qt::CaseSensitive;
#endif
}

// Replaces `to` by `from` in one step: a reader sees the old file or the new one.
void replaceFile(const QString& from, const QString& to)
{
#ifdef Q_OS_WIN
    const std::wstring source = QDir::toNativeSeparators(from).toStdWString();
    const std::wstring target = QDir::toNativeSeparators(to).toStdWString();
    if (!MoveFileExW(source.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        throw store::FileSystemException(QStringLiteral("Nie udało się zastąpić pliku"), to,
                                         QStringLiteral("kod błędu %1").arg(GetLastError()));
    }
#else
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        const int error = errno;
        throw store::FileSystemException(QStringLiteral("Nie udało się zastąpić pliku"), to,
                                         QString::fromLocal8Bit(std::strerror(error)));
    }
#endif
}

}  // namespace

CompanyLogoFiles::CompanyLogoFiles(const store::DataDir& dataDir)
    : dataDir_(dataDir), folder_(dataDir.filePath(kBrandingFolder))
{
}

QString CompanyLogoFiles::storedPathFor(const QString& pickedFile) const
{
    const QString name = QFileInfo(pickedFile).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    return QDir(folder_).filePath(kLogoName + extension);
}

CompanyLogoFiles::Staged CompanyLogoFiles::stage(const QString& pickedFile,
                                                 const QString& currentFile) const
{
    if (!QDir().mkpath(folder_)) {
        throw store::FileSystemException(QStringLiteral("Nie udało się utworzyć katalogu"),
                                         folder_);
    }
    Staged staged;
    staged.storedPath = storedPathFor(pickedFile);
    const QString copy = QDir(folder_).filePath(kPendingPrefix + store::newId() + kPendingSuffix);
    QFile source(pickedFile);
    if (!source.copy(copy)) {
        const QString reason = source.errorString();
        QFile::remove(copy);
        throw store::FileSystemException(QStringLiteral("Nie udało się skopiować logo"), pickedFile,
                                         reason);
    }
    // Compared without regard to case: where the file system does care, the
    // later replacement is merely a step later than it had to be.
    const bool replacesCurrent =
        !currentFile.isEmpty() &&
        QFileInfo(currentFile)
                .absoluteFilePath()
                .compare(QFileInfo(staged.storedPath).absoluteFilePath(), Qt::CaseInsensitive) == 0;
    if (replacesCurrent) {
        staged.pendingPath = copy;
        return staged;
    }
    try {
        // A file under that name that is not the logo in force may still be
        // covered by a seal: it is kept before it is replaced.
        if (QFileInfo(staged.storedPath).isFile()) {
            store::keepEarlierLogo(dataDir_, staged.storedPath, false);
        }
        replaceFile(copy, staged.storedPath);
    } catch (...) {
        QFile::remove(copy);
        throw;
    }
    staged.placedEarly = true;
    return staged;
}

void CompanyLogoFiles::commit(const Staged& staged) const
{
    if (!staged.pendingPath.isEmpty()) {
        try {
            // The logo in force is covered by the seals made under it.
            if (QFileInfo(staged.storedPath).isFile()) {
                store::keepEarlierLogo(dataDir_, staged.storedPath, false);
            }
            replaceFile(staged.pendingPath, staged.storedPath);
        } catch (...) {
            QFile::remove(staged.pendingPath);
            throw;
        }
    }
    removeLogoFilesExcept(staged.storedPath);
}

void CompanyLogoFiles::abandon(const Staged& staged) const noexcept
{
    if (!staged.pendingPath.isEmpty()) {
        QFile::remove(staged.pendingPath);
    }
    if (staged.placedEarly) {
        QFile::remove(staged.storedPath);
    }
}

void CompanyLogoFiles::removeAll() const noexcept
{
    removeLogoFilesExcept(QString());
}

void CompanyLogoFiles::removeLogoFilesExcept(const QString& keep) const noexcept
{
    const QString kept = keep.isEmpty() ? QString() : QFileInfo(keep).fileName();
    const QFileInfoList entries = QDir(folder_).entryInfoList(QDir::Files | QDir::Hidden);
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (!kept.isEmpty() && name.compare(kept, fileNameCase()) == 0) {
            continue;
        }
        const bool logo = entry.completeBaseName().compare(kLogoName, fileNameCase()) == 0;
        const bool pending = name.startsWith(kPendingPrefix) && name.endsWith(kPendingSuffix);
        if (pending) {
            QFile::remove(entry.absoluteFilePath());
        } else if (logo) {
            // Never deleted: a seal may cover it. One that cannot be kept now
            // stays where it is and goes at the next save.
            try {
                store::keepEarlierLogo(dataDir_, entry.absoluteFilePath(), true);
            } catch (...) {
            }
        }
    }
}

}  // namespace welmora::settings
