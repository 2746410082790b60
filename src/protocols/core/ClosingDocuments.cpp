/*
 * Passes the writes of a closing on to the file store and the PDF service, moving byte arrays and
 * strings along. Each coroutine waits for the work it hands over and gives its path or bytes back
 * to the caller. Removal is done here, with the store deciding whether a path belongs to the
 * protocol.
 */
#include "protocols/core/ClosingDocuments.h"

#include "protocols/core/ProtocolPdfService.h"
#include "store/sql/Background.h"

#include <QFile>

namespace welmora::protocols {

QCoro::Task<QString> StoreClosingDocuments::saveSignaturePng(QByteArray png, QString protocolId,
                                                             store::DateTime moment)
{
    QString file = co_await files_.saveSignaturePng(std::move(png), std::move(protocolId), moment);
    co_return file;
}

QCoro::Task<QByteArray> StoreClosingDocuments::buildProtocolPdf(ProtocolPdfData data)
{
    QByteArray pdf = co_await pdf_.buildProtocolPdf(std::move(data));
    co_return pdf;
}

QCoro::Task<QString> StoreClosingDocuments::savePdf(QByteArray pdf, QString documentNumber,
                                                    QString protocolId, store::DateTime moment)
{
    QString file = co_await files_.savePdf(std::move(pdf), std::move(documentNumber),
                                           std::move(protocolId), moment);
    co_return file;
}

QCoro::Task<void> StoreClosingDocuments::removeWritten(QString protocolId, QString path)
{
    // The work holds its own values, so it needs neither this object nor the parameters. The
    // result of the removal is not used, so a file already gone is no error.
    auto work = [dataDir = files_.dataDir(), protocolId = std::move(protocolId),
                 path = std::move(path)] {
        if (store::ProtocolFileStore::isFileOfProtocol(dataDir, protocolId, path)) {
            QFile::remove(path);
        }
    };
    co_await store::runInBackground(std::move(work));
}

}  // namespace welmora::protocols
