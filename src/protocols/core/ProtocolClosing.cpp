#include "protocols/core/ProtocolClosing.h"

#include "protocols/core/ClosingDocuments.h"
#include "protocols/core/PhotoIntegrityCheck.h"
#include "protocols/core/ProtocolPdfData.h"
#include "protocols/core/pdf/PdfResources.h"
#include "store/files/StoredPath.h"
#include "store/integrity/SealChainService.h"
#include "store/platform/Clock.h"
#include "store/records/Companions.h"
#include "store/records/Domain.h"
#include "store/records/FieldValue.h"
#include "store/repositories/CompanyProfileRepository.h"
#include "store/repositories/DamageMarkerRepository.h"
#include "store/repositories/PhotoRepository.h"
#include "store/repositories/ProtocolRepository.h"
#include "store/repositories/ReservationRepository.h"
#include "store/sql/Background.h"

#include <exception>

namespace welmora::protocols {

using store::DomainValidationException;
using store::Protocol;
using store::ProtocolStatus;

namespace {

// The repository's refusals. Made outside the coroutines: GCC 12 cannot keep
// a string literal's array in a coroutine frame.
QString missingProtocol(const QString& id)
{
    return QStringLiteral("Protokół ") + id + QStringLiteral(" nie istnieje.");
}

QString alreadyClosed(const QString& id)
{
    return QStringLiteral("Protokół ") + id + QStringLiteral(" jest już zamknięty.");
}

bool closedWith(const Protocol& protocol, const ClosingMemory& memory)
{
    return protocol.status() == ProtocolStatus::finalized && memory.signaturePath &&
           memory.pdfPath && protocol.signaturePngPath() == memory.signaturePath &&
           protocol.pdfPath() == memory.pdfPath;
}

// Marks the reservation of the handed-over vehicle active at `now` as
// fulfilled; any failure leaves the reservation as it was.
QCoro::Task<void> fulfilReservation(store::ReservationRepository& reservations, store::DateTime now,
                                    Protocol finalized)
{
    if (finalized.kind() != store::ProtocolKind::issue) {
        co_return;
    }
    try {
        std::optional<store::Reservation> active =
            co_await reservations.activeForVehicle(now, finalized.vehicleId());
        if (active) {
            co_await reservations.markFulfilled(active->id(), finalized.id());
        }
    } catch (...) {
        // The protocol is closed; the reservation keeps its state.
    }
}

// Removes what this attempt wrote; a file that cannot be removed stays, as
// the closing's own failure is what the user must see.
QCoro::Task<void> removeWritten(ClosingDocuments& documents, QString protocolId,
                                std::vector<QString> paths)
{
    for (const QString& path : paths) {
        try {
            co_await documents.removeWritten(protocolId, path);
        } catch (...) {
        }
    }
}

// Reads the company logo's file on a worker; none without a logo or a file.
QCoro::Task<std::optional<QByteArray>> readLogo(const std::optional<store::CompanyProfile>& profile,
                                                store::DataDir dataDir)
{
    if (!profile || !profile->logoPath()) {
        co_return std::nullopt;
    }
    const QString path = store::resolveStoredPath(dataDir, *profile->logoPath());
    // A named lambda, moved in: GCC 12 destroys a lambda temporary written
    // inside the awaited call twice, and its captured path with it.
    auto read = [path] {
        return store::readFileIfExists(path);
    };
    std::optional<QByteArray> bytes = co_await store::runInBackground(std::move(read));
    co_return bytes;
}

// The draft's photos, each measured against its stored hash: the seal will
// cover the files as they are now, so a photo changed or gone since its
// import stops the closing before anything is written.
struct CheckedPhotos {
    std::vector<store::Photo> photos;
    PhotoIntegrityReport integrity;
};

QCoro::Task<CheckedPhotos> checkedPhotos(ClosingServices& services, QString id)
{
    CheckedPhotos checked;
    checked.photos = co_await services.photos.getForProtocol(id);
    auto entries = co_await checkPhotoIntegrity(checked.photos, services.dataDir);
    checked.integrity = PhotoIntegrityReport(std::move(entries));
    if (!checked.integrity.isClean()) {
        throw BrokenPhotoEvidenceException(failedPhotoNames(checked.photos, checked.integrity));
    }
    co_return checked;
}

// The two files a closing writes before it finalizes.
struct ClosingFiles {
    QString signaturePath;
    QString pdfPath;
};

// Writes the signature image, then the PDF built from the stored parties and
// the row as finalize will leave it at `closedAt`. A failure removes what
// this attempt wrote and is raised.
QCoro::Task<ClosingFiles> writeClosingFiles(ClosingServices& services, ClosingRequest& request,
                                            const store::SqlRow& stored, const Protocol& current,
                                            std::pair<store::Client, store::Vehicle> parties,
                                            CheckedPhotos photos, store::DateTime closedAt)
{
    const QString id = request.protocolId;
    const store::DateTime now = closedAt.toLocal();
    std::vector<QString> written;
    ClosingFiles files;
    std::exception_ptr failure;
    try {
        files.signaturePath =
            co_await services.documents.saveSignaturePng(request.signaturePng, id, now);
        written.push_back(files.signaturePath);
        std::vector<store::DamageMarker> markers = co_await services.markers.getForProtocol(id);
        VehicleDiagramImages diagrams = co_await loadVehicleDiagramImages();
        std::optional<store::CompanyProfile> profile = co_await services.companyProfile.get();
        std::optional<QByteArray> logo = co_await readLogo(profile, services.dataDir);

        ProtocolPdfData data{
            .protocol = protocolAsFinalized(stored, closedAt, files.signaturePath),
            .client = parties.first,
            .vehicle = parties.second,
            .photos = std::move(photos.photos),
            .companyProfile = std::move(profile),
            .signaturePng = request.signaturePng,
            .issuePhotos = std::move(request.issuePhotos),
            .markers = std::move(markers),
            .issueMarkers = std::move(request.issueMarkers),
            .diagramImages = std::move(diagrams),
            .photoIntegrity = std::move(photos.integrity),
            .logo = std::move(logo),
            .issueProtocol = std::move(request.issueProtocol),
        };
        QByteArray pdf = co_await services.documents.buildProtocolPdf(std::move(data));
        files.pdfPath =
            co_await services.documents.savePdf(std::move(pdf), current.documentNumber(), id, now);
        written.push_back(files.pdfPath);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await removeWritten(services.documents, id, written);
        std::rethrow_exception(failure);
    }
    co_return files;
}

// Finalizes with the written files (`memory` holds them). When finalize
// fails, whether its commit happened decides what becomes of the files:
// closed with exactly these files, the closing is done; still a draft, the
// files go and the failure is raised; unknown, they stay for the next attempt
// to recognise.
QCoro::Task<Protocol> finalizeWith(ClosingServices& services, QString id, ClosingFiles files,
                                   store::DateTime closedAt, ClosingMemory& memory)
{
    std::exception_ptr failure;
    try {
        Protocol finalized =
            co_await services.protocols.finalize(id, store::SignaturePngPath(files.signaturePath),
                                                 store::PdfPath(files.pdfPath), closedAt);
        co_return finalized;
    } catch (...) {
        failure = std::current_exception();
    }
    std::optional<Protocol> after;
    try {
        after = co_await services.protocols.getById(id);
    } catch (...) {
        // Unknown: the files stay for the next attempt to recognise.
    }
    if (after && closedWith(*after, memory)) {
        co_return *after;
    }
    if (after && after->status() != ProtocolStatus::finalized) {
        memory = {};
        std::vector<QString> written{files.signaturePath, files.pdfPath};
        co_await removeWritten(services.documents, id, std::move(written));
    }
    std::rethrow_exception(failure);
}

}  // namespace

BrokenPhotoEvidenceException::BrokenPhotoEvidenceException(const QStringList& photoNames)
    : DomainValidationException(brokenPhotoEvidenceText(photoNames)), photoNames_(photoNames)
{
}

QString closingFailureText(const QString& details)
{
    return QStringLiteral(
               "Nie udało się zamknąć protokołu. Sprawdź, czy na dysku jest wolne miejsce. "
               "Szczegóły: ") +
           details;
}

store::Protocol protocolAsFinalized(const store::SqlRow& stored, store::DateTime closedAt,
                                    const QString& signaturePath)
{
    const Protocol current = Protocol::readRow(stored);
    store::ProtocolsCompanion change;
    change.setStatus(ProtocolStatus::finalized)
        .setFinalizedAt(closedAt)
        .setUpdatedAt(closedAt)
        .setVersion(current.version() + 1)
        .setSignaturePngPath(signaturePath);
    const store::RowValues& values = change.values();
    const store::TableDef& table = values.table();
    auto names = std::make_shared<QStringList>();
    std::vector<store::SqlValue> row;
    for (size_t i = 0; i < table.columns.size(); ++i) {
        const store::ColumnDef& column = table.columns[i];
        names->append(column.sqlName);
        const auto& slot = values.slot(static_cast<int>(i));
        row.push_back(slot ? store::fieldToSql(*slot, column) : stored[column.sqlName]);
    }
    return Protocol::readRow(store::SqlRow(std::move(names), std::move(row)));
}

QCoro::Task<store::Protocol> closeProtocolSequence(ClosingServices services, ClosingRequest request,
                                                   std::shared_ptr<ClosingMemory> memory)
{
    const QString id = request.protocolId;
    // Whole seconds, as stored: the PDF prints the moment that finalize writes.
    const store::DateTime closedAt =
        store::DateTime::fromSecsSinceEpoch(services.clock.now().secsSinceEpoch(), true);
    const store::DateTime now = closedAt.toLocal();

    // Nothing is written before the protocol is known to be still a draft.
    const store::SqlRow stored = co_await services.protocols.getStoredRow(id);
    const Protocol current = Protocol::readRow(stored);
    if (current.status() == ProtocolStatus::finalized) {
        if (closedWith(current, *memory)) {
            *memory = {};
            co_await fulfilReservation(services.reservations, now, current);
            co_return current;
        }
        throw DomainValidationException(alreadyClosed(id));
    }
    if (current.isDeleted()) {
        throw DomainValidationException(missingProtocol(id));
    }
    *memory = {};
    auto parties = co_await services.protocols.getClientAndVehicle(current);
    CheckedPhotos photos = co_await checkedPhotos(services, id);

    const ClosingFiles files = co_await writeClosingFiles(
        services, request, stored, current, std::move(parties), std::move(photos), closedAt);
    *memory = ClosingMemory{files.signaturePath, files.pdfPath};
    const Protocol finalized = co_await finalizeWith(services, id, files, closedAt, *memory);
    *memory = {};
    co_await fulfilReservation(services.reservations, now, finalized);
    co_return finalized;
}

}  // namespace welmora::protocols
