#pragma once

#include "protocols/core/ProtocolPdfData.h"
#include "store/files/ProtocolFileStore.h"
#include "store/records/DateTime.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

namespace welmora::protocols {

class ProtocolPdfService;

// The files and the document that closing a protocol writes. One seam, so
// that a test can make each of them fail in turn; the program uses
// StoreClosingDocuments.
class ClosingDocuments {
public:
    virtual ~ClosingDocuments() = default;

    // Writes "podpis.png" into the protocol's folder for `moment`; the file.
    virtual QCoro::Task<QString> saveSignaturePng(QByteArray png, QString protocolId,
                                                  store::DateTime moment) = 0;
    virtual QCoro::Task<QByteArray> buildProtocolPdf(ProtocolPdfData data) = 0;
    // Writes the document into the protocol's folder for `moment`; the file.
    virtual QCoro::Task<QString> savePdf(QByteArray pdf, QString documentNumber, QString protocolId,
                                         store::DateTime moment) = 0;
    // Removes a file that a failed closing wrote. Only a regular file in one
    // of the protocol's own folders is touched; anything else, and a file
    // that is gone already, is left alone.
    virtual QCoro::Task<void> removeWritten(QString protocolId, QString path) = 0;
};

// The real writing: ProtocolFileStore and ProtocolPdfService.
class StoreClosingDocuments final : public ClosingDocuments {
public:
    StoreClosingDocuments(
        store::DataDir dataDir, const ProtocolPdfService& pdf,
        std::shared_ptr<store::FileOps> fileOps = std::make_shared<store::SystemFileOps>())
        : files_(std::move(dataDir), std::move(fileOps)), pdf_(pdf)
    {
    }

    QCoro::Task<QString> saveSignaturePng(QByteArray png, QString protocolId,
                                          store::DateTime moment) override;
    QCoro::Task<QByteArray> buildProtocolPdf(ProtocolPdfData data) override;
    QCoro::Task<QString> savePdf(QByteArray pdf, QString documentNumber, QString protocolId,
                                 store::DateTime moment) override;
    QCoro::Task<void> removeWritten(QString protocolId, QString path) override;

private:
    store::ProtocolFileStore files_;
    const ProtocolPdfService& pdf_;
};

}  // namespace welmora::protocols
