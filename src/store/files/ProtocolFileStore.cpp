/*
 * Stores the photos, signature and PDF of a protocol in a folder made of the photos folder, the
 * year of a moment and the protocol's identifier. The coroutines only pack their arguments and
 * hand the blocking work to runInBackground(); the functions ending in "Now" do it. Each save
 * first goes through protocolDirectoryNow(), which checks the path before it creates the folder.
 * The same protocol must come with a moment of the same year each time, or its files end up in
 * different folders.
 */
#include "store/files/ProtocolFileStore.h"

#include "store/files/PathGuards.h"
#include "store/records/Domain.h"
#include "store/records/StoreErrors.h"
#include "store/sql/Background.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace welmora::store {
namespace {

// The extension of the picked file's name from its last dot, in lower case;
// ".jpg" when the name has none.
QString copyExtension(const QString& sourcePath)
{
    const QString name = QFileInfo(sourcePath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place counts here: "IMG_1.JPG" gives ".jpg", and ".photo" gives ".photo".
    if (dot < 0) {
        return QStringLiteral(".jpg");
    }
    return name.mid(dot).toLower();
}

QString copyPhotoNow(const DataDir& dataDir, const QString& protocolId, const QString& sourcePath,
                     const DateTime& moment)
{
    if (!QFileInfo::exists(sourcePath)) {
        throw FileSystemException(QStringLiteral("Plik nie istnieje"), sourcePath);
    }
    const QString folder = ProtocolFileStore::protocolDirectoryNow(dataDir, protocolId, moment);
    // The copy takes its name from newId() and not from the source, so two picked files with equal
    // names do not clash. QFile::copy() refuses an existing target, so an earlier photo is not
    // overwritten.
    const QString target = QDir(folder).filePath(newId() + copyExtension(sourcePath));
    QFile source(sourcePath);
    if (!source.copy(target)) {
        // The source may have disappeared since the check at the top; it then gets the same
        // message as a file that was missing from the start.
        if (!QFileInfo::exists(sourcePath)) {
            throw FileSystemException(QStringLiteral("Plik nie istnieje"), sourcePath);
        }
        throw FileSystemException(QStringLiteral("Nie udało się skopiować zdjęcia"), sourcePath,
                                  source.errorString());
    }
    return target;
}

// Writes `content` at `target` in one step and durably; a failure names the
// file with the Polish reason of the one mapping (a full disk, a read-only one).
void writeWhole(FileOps& files, const QString& target, const QByteArray& content,
                const QString& failure)
{
    try {
        files.writeFile(target, content);
    } catch (const FileSystemException& e) {
        // Only the system's reason is kept from the caught exception; the sentence and the path
        // become those of the document being saved.
        throw FileSystemException(failure, target, e.detail());
    }
}

QString saveSignatureNow(FileOps& files, const DataDir& dataDir, const QByteArray& png,
                         const QString& protocolId, const DateTime& moment)
{
    const QString folder = ProtocolFileStore::protocolDirectoryNow(dataDir, protocolId, moment);
    // The name is fixed, so saving a signature again for the same protocol and year replaces the
    // earlier one.
    const QString target =
        QDir(folder).filePath(QString::fromLatin1(ProtocolFileStore::kSignatureFileName));
    writeWhole(files, target, png, QStringLiteral("Nie udało się zapisać obrazu podpisu"));
    return target;
}

QString savePdfNow(FileOps& files, const DataDir& dataDir, const QByteArray& pdf,
                   const QString& documentNumber, const QString& protocolId, const DateTime& moment)
{
    const QString folder = ProtocolFileStore::protocolDirectoryNow(dataDir, protocolId, moment);
    QString name = documentNumber;
    // A slash would otherwise split the name into folders: "12/2024" becomes "12-2024". Other
    // characters outside the permitted set are not replaced but make the check below raise. The
    // check sees the name without its extension, so the length limit applies to the number alone.
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name = checkSafeIdentifier(name, QStringLiteral("numeru dokumentu")) +
           QString::fromLatin1(ProtocolFileStore::kPdfExtension);
    const QString target = QDir(folder).filePath(name);
    // The folder has been checked already, but the file name itself could be a link that leads out
    // of the support directory.
    ensureInsideDataDirectory(dataDir, target);
    // Through a temporary file and a rename: a reader never sees half a document.
    writeWhole(files, target, pdf, QStringLiteral("Nie udało się zapisać pliku PDF"));
    return target;
}

}  // namespace

QString ProtocolFileStore::protocolDirectoryPath(const DataDir& dataDir, const QString& protocolId,
                                                 const DateTime& moment)
{
    // Checked before it becomes part of a path, so an identifier such as "../x" raises here and
    // does not name another folder.
    const QString id = checkSafeIdentifier(protocolId, QStringLiteral("protokołu"));
    const QString year = QString::number(moment.toQDateTime().date().year());
    const QString folder = dataDir.filePath(QString::fromLatin1(kPhotosFolder) + QLatin1Char('/') +
                                            year + QLatin1Char('/') + id);
    // The identifier check looks at the text only; this one follows links, and so also catches a
    // year folder that is linked to another place.
    ensureInsideDataDirectory(dataDir, folder);
    return folder;
}

QString ProtocolFileStore::protocolDirectoryNow(const DataDir& dataDir, const QString& protocolId,
                                                const DateTime& moment)
{
    // Raises before mkpath() runs, so a refused path leaves no folders behind.
    const QString folder = protocolDirectoryPath(dataDir, protocolId, moment);
    if (!QDir().mkpath(folder)) {
        throw FileSystemException(QStringLiteral("Nie udało się utworzyć folderu protokołu"),
                                  folder);
    }
    return folder;
}

bool ProtocolFileStore::isFileOfProtocol(const DataDir& dataDir, const QString& protocolId,
                                         const QString& path)
{
    // A relative path is refused, as its meaning would depend on the current folder.
    if (path.isEmpty() || protocolId.isEmpty() || !QDir::isAbsolutePath(path)) {
        return false;
    }
    const QFileInfo file(path);
    if (file.isSymLink() || !file.isFile()) {
        return false;
    }
    // Compared as the file system resolves them, so that a linked folder
    // cannot lead out of the support directory.
    const QString photos =
        QFileInfo(dataDir.filePath(QString::fromLatin1(kPhotosFolder))).canonicalFilePath();
    // Climbs from the resolved file: for "2024/abc/x.jpg" below the photos folder, the file's
    // folder must be "abc", the one above it a number, and the next one the photos folder itself.
    // A file in a subfolder of "abc" therefore does not belong. The photos path is empty when that
    // folder does not exist, and the answer is then false.
    const QFileInfo resolved(file.canonicalFilePath());
    const QDir protocolFolder = resolved.dir();
    QDir yearFolder = protocolFolder;
    if (photos.isEmpty() || !yearFolder.cdUp()) {
        return false;
    }
    static const QRegularExpression year(QStringLiteral("^[0-9]{1,6}$"));
    return protocolFolder.dirName() == protocolId && year.match(yearFolder.dirName()).hasMatch() &&
           QFileInfo(yearFolder.absolutePath()).path() == photos;
}

QCoro::Task<QString> ProtocolFileStore::protocolDirectory(QString protocolId, DateTime moment) const
{
    // The lambda holds its own copies of all it uses, so the work refers neither to this object
    // nor to the caller's arguments.
    auto work = [dataDir = dataDir_, protocolId = std::move(protocolId), moment] {
        return protocolDirectoryNow(dataDir, protocolId, moment);
    };
    QString folder = co_await runInBackground(std::move(work));
    co_return folder;
}

QCoro::Task<QString> ProtocolFileStore::copyPhoto(QString protocolId, QString sourcePath,
                                                  DateTime moment) const
{
    auto work = [dataDir = dataDir_, protocolId = std::move(protocolId),
                 sourcePath = std::move(sourcePath), moment] {
        return copyPhotoNow(dataDir, protocolId, sourcePath, moment);
    };
    QString copy = co_await runInBackground(std::move(work));
    co_return copy;
}

QCoro::Task<QString> ProtocolFileStore::saveSignaturePng(QByteArray png, QString protocolId,
                                                         DateTime moment) const
{
    // The file operations are captured beside the data, because the write goes through them and
    // not through QFile.
    auto work = [files = files_, dataDir = dataDir_, png = std::move(png),
                 protocolId = std::move(protocolId), moment] {
        return saveSignatureNow(*files, dataDir, png, protocolId, moment);
    };
    QString file = co_await runInBackground(std::move(work));
    co_return file;
}

QCoro::Task<QString> ProtocolFileStore::savePdf(QByteArray pdf, QString documentNumber,
                                                QString protocolId, DateTime moment) const
{
    auto work = [files = files_, dataDir = dataDir_, pdf = std::move(pdf),
                 documentNumber = std::move(documentNumber), protocolId = std::move(protocolId),
                 moment] {
        return savePdfNow(*files, dataDir, pdf, documentNumber, protocolId, moment);
    };
    QString file = co_await runInBackground(std::move(work));
    co_return file;
}

// Looks exactly two levels down, year and then protocol, and only at files directly in the
// protocol folder. Links are left out at each level, so nothing is removed through them. Without a
// photos folder the lists are empty and the result is 0.
int ProtocolFileStore::removeUnfinishedReceipts(const DataDir& dataDir)
{
    const QString pattern = QStringLiteral("*") + QString::fromLatin1(kReceivingSuffix);
    const QDir photos(dataDir.filePath(QString::fromLatin1(kPhotosFolder)));
    int removed = 0;
    const QDir::Filters folders = QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks;
    for (const QString& year : photos.entryList(folders)) {
        const QDir yearFolder(photos.filePath(year));
        for (const QString& protocol : yearFolder.entryList(folders)) {
            QDir folder(yearFolder.filePath(protocol));
            for (const QString& name :
                 folder.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
                // A file that cannot be removed is passed over: it stays, is not counted, and does
                // not stop the rest.
                if (folder.remove(name)) {
                    ++removed;
                }
            }
        }
    }
    return removed;
}

}  // namespace welmora::store
