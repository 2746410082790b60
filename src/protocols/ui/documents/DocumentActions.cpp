/*
 * Runs the printing, opening and sending of documents as coroutines over the program's services.
 * Each takes a QPointer to the screen before doing anything else, because the screen may be
 * destroyed while the coroutine waits. For a stored PDF the path is resolved, tested for
 * existence, checked by checkedPdfFile() and then handed to the opener or the sharer. Errors
 * thrown in the try blocks, the helpers' own included, end as one snack bar text. `services` is
 * held by reference and has to outlive the running operation.
 */
#include "protocols/ui/documents/DocumentActions.h"

#include "protocols/core/VehicleQrLabel.h"
#include "services/AppServices.h"
#include "store/files/PathGuards.h"
#include "store/files/StoredPath.h"
#include "store/records/ErrorText.h"
#include "store/records/StoreErrors.h"
#include "store/records/UserErrorText.h"
#include "store/sql/Background.h"
#include "views/navigation/Snackbar.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QWidget>

#include <stdexcept>

namespace welmora::protocols {

namespace {

// Drops the message when the screen is gone; the callers need no test of their own.
void tell(const QPointer<QWidget>& screen, const QString& text)
{
    if (screen) {
        views::Snackbar::show(screen, text);
    }
}

// The stored document's file on this computer, refused unless it is a PDF
// inside the support directory.
QString checkedPdfFile(const store::DataDir& dataDir, const QString& resolved)
{
    // The ending is compared without regard to case, so "A.PDF" passes too.
    if (!resolved.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        throw std::runtime_error("to nie jest plik PDF protokołu");
    }
    store::ensureInsideDataDirectory(dataDir, resolved);
    return resolved;
}

// Turns the opener's false into an exception, so that the callers have a single path for failures.
void openWith(services::DocumentOpener& opener, const QString& path)
{
    if (!opener.open(path)) {
        throw std::runtime_error("nie udało się uruchomić przeglądarki plików");
    }
}

}  // namespace

const PdfOpenTexts& detailsPdfOpenTexts()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const PdfOpenTexts texts{QStringLiteral("Nie udało się otworzyć pliku PDF: "),
                                    QStringLiteral("Plik PDF nie znajduje się już w lokalizacji: "),
                                    QStringLiteral(". Mógł zostać przeniesiony lub usunięty.")};
    return texts;
}

const PdfOpenTexts& securedPdfOpenTexts()
{
    static const PdfOpenTexts texts{QStringLiteral("Nie udało się otworzyć PDF-u: "),
                                    QStringLiteral("Plik PDF nie znajduje się w: "), QString()};
    return texts;
}

// `vehicle` comes by value: the coroutine uses it again after the wait, when a caller's object
// could be gone.
QCoro::Task<void> printVehicleQrLabel(QWidget* screen, services::AppServices& services,
                                      store::Vehicle vehicle)
{
    QPointer<QWidget> guard(screen);
    try {
        const QByteArray pdf = co_await services.pdf.buildVehicleQrLabelPdf(vehicle);
        // The file is left in place, as the viewer reads it after this function has ended. It is
        // opened even if the screen was closed during the wait.
        const QString path =
            writeVehicleQrLabel(pdf, QDir::tempPath(), vehicle.registrationNumber());
        openWith(*services.seams.documentOpener, path);
    } catch (const std::exception& error) {
        tell(guard, QStringLiteral("Nie udało się wygenerować etykiety: ") +
                        store::userErrorTextLogged(error));
    }
}

QCoro::Task<void> openProtocolPdf(QWidget* screen, services::AppServices& services,
                                  std::optional<QString> pdfPath, PdfOpenTexts texts)
{
    const QPointer<QWidget> guard(screen);
    if (!pdfPath) {
        co_return;
    }
    const QString resolved = store::resolveStoredPath(services.seams.dataDir, *pdfPath);
    // Tested before checkedPdfFile(), so a missing file gets its own message; a directory counts
    // as missing too. The message names the path as stored, not the resolved one.
    if (!QFileInfo(resolved).isFile()) {
        tell(guard, texts.missingBefore + *pdfPath + texts.missingAfter);
        co_return;
    }
    try {
        openWith(*services.seams.documentOpener, checkedPdfFile(services.seams.dataDir, resolved));
    } catch (const std::exception& error) {
        tell(guard, texts.failed + store::userErrorTextLogged(error));
    }
}

QCoro::Task<void> sendProtocolPdf(QWidget* screen, services::AppServices& services,
                                  store::Protocol protocol, std::function<void()> markOpening,
                                  std::function<void()> clearOpening)
{
    const QPointer<QWidget> guard(screen);
    if (!protocol.pdfPath()) {
        co_return;
    }
    const QString resolved = store::resolveStoredPath(services.seams.dataDir, *protocol.pdfPath());
    if (!QFileInfo(resolved).isFile()) {
        tell(guard, QStringLiteral("Plik PDF nie jest już dostępny na dysku."));
        co_return;
    }
    // Placed after both early returns, since those leave without calling clearOpening().
    markOpening();
    try {
        const QString path = checkedPdfFile(services.seams.dataDir, resolved);
        // Read whole first, so that an unreadable file is reported here and
        // not by the mail program.
        auto readAll = [path] {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                throw store::FileSystemException(QStringLiteral("Nie udało się odczytać pliku"),
                                                 path, file.errorString());
            }
            // Only the size goes back; the contents are dropped once the read has succeeded.
            return file.readAll().size();
        };
        const qint64 size = co_await store::runInBackground(std::move(readAll));
        Q_UNUSED(size);
        // The guard is tested first: if the screen was closed during the read, nothing is shared
        // and no error is raised.
        if (guard && !services.seams.documentSharer->share(
                         path, QStringLiteral("Protokół ") + protocol.documentNumber())) {
            throw std::runtime_error("nie udało się uruchomić programu pocztowego");
        }
    } catch (const std::exception& error) {
        tell(guard, QStringLiteral("Nie udało się otworzyć okna wysyłki: ") +
                        store::userErrorTextLogged(error));
    }
    // Reached after success and after a caught error alike, so a failed sending does not leave the
    // screen marked as opening.
    if (guard) {
        clearOpening();
    }
}

}  // namespace welmora::protocols
