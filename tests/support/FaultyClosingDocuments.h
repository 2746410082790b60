/*
 * Forwards each step of a closing to the real documents, throwing first when that step is the one
 * in `failAt`. The counters rise only after the real call returns, so a failed step leaves them
 * unchanged. A test can set `hold`, wait for `holding`, act, then clear `hold` to let the build go
 * on.
 */
#pragma once

#include "protocols/core/ClosingDocuments.h"
#include "protocols/core/ProtocolPdfService.h"
#include "store/records/StoreErrors.h"

#include <QCoro/QCoroTimer>

#include <chrono>
#include <optional>
#include <stdexcept>

namespace welmora::test {

// The real closing documents, with a failure planted at a chosen step, a
// hold before the PDF is built (so a test can act while a closing runs) and
// a record of what the PDF was built from.
class FaultyClosingDocuments final : public protocols::ClosingDocuments {
public:
    enum class Step { signature, pdfBuild, pdfSave };

    FaultyClosingDocuments(store::DataDir dataDir, const protocols::ProtocolPdfService& pdf)
        : real_(std::move(dataDir), pdf)
    {
    }

    // Stays set after it fires, so a retry fails at the same step until the test resets it.
    std::optional<Step> failAt;
    // While set, the PDF build waits.
    bool hold = false;
    bool holding = false;
    // Left as it was by a planted build failure, but already filled if the real build throws.
    std::optional<protocols::ProtocolPdfData> builtFrom;
    int signaturesWritten = 0;
    int pdfsWritten = 0;
    QStringList removed;

    QCoro::Task<QString> saveSignaturePng(QByteArray png, QString protocolId,
                                          store::DateTime moment) override
    {
        failIf(Step::signature);
        QString path =
            co_await real_.saveSignaturePng(std::move(png), std::move(protocolId), moment);
        ++signaturesWritten;
        co_return path;
    }

    QCoro::Task<QByteArray> buildProtocolPdf(protocols::ProtocolPdfData data) override
    {
        // Awaiting the sleep hands control back to the event loop, so the test can run and clear
        // `hold`; a blocking wait would stop both.
        while (hold) {
            holding = true;
            co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        }
        holding = false;
        // Checked after the wait, so a failure set during the hold still takes effect.
        failIf(Step::pdfBuild);
        // Copied before `data` is moved into the real build.
        builtFrom = data;
        QByteArray pdf = co_await real_.buildProtocolPdf(std::move(data));
        co_return pdf;
    }

    QCoro::Task<QString> savePdf(QByteArray pdf, QString documentNumber, QString protocolId,
                                 store::DateTime moment) override
    {
        failIf(Step::pdfSave);
        QString path = co_await real_.savePdf(std::move(pdf), std::move(documentNumber),
                                              std::move(protocolId), moment);
        ++pdfsWritten;
        co_return path;
    }

    QCoro::Task<void> removeWritten(QString protocolId, QString path) override
    {
        // Recorded before `path` is moved away, so a removal that throws is listed too.
        removed.append(path);
        co_await real_.removeWritten(std::move(protocolId), std::move(path));
    }

private:
    void failIf(Step step) const
    {
        // An empty `failAt` equals no step, so nothing is thrown by default.
        if (failAt == step) {
            throw store::FileSystemException(QStringLiteral("Brak miejsca na dysku"),
                                             QStringLiteral("(test)"));
        }
    }

    protocols::StoreClosingDocuments real_;
};

}  // namespace welmora::test
