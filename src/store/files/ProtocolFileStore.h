#pragma once

#include "store/files/DataDir.h"
#include "store/files/FileOps.h"
#include "store/records/DateTime.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace welmora::store {

// The folders of the protocols' files below the support directory:
// photos/<year>/<protocol id>/, where the year is that of the moment the
// caller passes, in that moment's own zone (local or UTC). The file work runs
// on a worker thread; errors reach the caller with their own type
// (InvalidArgumentException from the guards, FileSystemException).
class ProtocolFileStore {
public:
    static constexpr auto kPhotosFolder = "photos";
    static constexpr auto kSignatureFileName = "podpis.png";
    static constexpr auto kPdfExtension = ".pdf";
    // Appended to the name of a photo while it is being received from the phone.
    static constexpr auto kReceivingSuffix = ".odbieranie";

    // The signature and the document are written through `files` (the real
    // file system unless a test plants a failure).
    explicit ProtocolFileStore(DataDir dataDir,
                               std::shared_ptr<FileOps> files = std::make_shared<SystemFileOps>())
        : dataDir_(std::move(dataDir)), files_(std::move(files))
    {
    }

    const DataDir& dataDir() const { return dataDir_; }

    // The protocol's folder for `moment`, created with its parents when missing.
    QCoro::Task<QString> protocolDirectory(QString protocolId, DateTime moment) const;
    // Copies the picked file into the protocol's folder under a new id and the
    // file's lower-case extension (".jpg" when it has none); returns the copy.
    // The picked file stays where it is.
    QCoro::Task<QString> copyPhoto(QString protocolId, QString sourcePath, DateTime moment) const;
    // Writes "podpis.png" in the protocol's folder, replacing an earlier one in
    // one step: a reader sees the old file or the new one, never a part.
    QCoro::Task<QString> saveSignaturePng(QByteArray png, QString protocolId,
                                          DateTime moment) const;

    // Whether `path` names an existing regular file (not a link) directly in
    // one of the protocol's folders, of any year. Reads the file system on
    // the calling thread.
    static bool isFileOfProtocol(const DataDir& dataDir, const QString& protocolId,
                                 const QString& path);

    // Writes a protocol's document into its folder as the document number
    // with "/" replaced by "-" and ".pdf" (WYD-2026-0001-0A1B2C3D.pdf),
    // replacing an earlier one in one step; returns the file. Refuses a number
    // or id that cannot be a file name (InvalidArgumentException).
    QCoro::Task<QString> savePdf(QByteArray pdf, QString documentNumber, QString protocolId,
                                 DateTime moment) const;

    // The same work done on the calling thread, for code already on a worker.
    static QString protocolDirectoryNow(const DataDir& dataDir, const QString& protocolId,
                                        const DateTime& moment);
    // The same folder's path, behind the same guards, without making it.
    static QString protocolDirectoryPath(const DataDir& dataDir, const QString& protocolId,
                                         const DateTime& moment);

    // Removes the files of photos whose receiving a previous run left unfinished
    // (photos/<year>/<protocol id>/*.odbieranie); returns how many. Best
    // effort, on the calling thread; call before anything receives photos.
    static int removeUnfinishedReceipts(const DataDir& dataDir);

private:
    DataDir dataDir_;
    std::shared_ptr<FileOps> files_;
};

}  // namespace welmora::store
