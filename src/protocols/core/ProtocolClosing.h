#pragma once

#include "store/files/DataDir.h"
#include "store/records/DateTime.h"
#include "store/records/Domain.h"
#include "store/records/Records.h"
#include "store/sql/SqlValue.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace welmora::store {
class Clock;
class CompanyProfileRepository;
class DamageMarkerRepository;
class PhotoRepository;
class ProtocolRepository;
class ReservationRepository;
}  // namespace welmora::store

namespace welmora::protocols {

class ClosingDocuments;

// What the closing works with; all of it outlives any closing.
struct ClosingServices {
    store::ProtocolRepository& protocols;
    store::PhotoRepository& photos;
    store::DamageMarkerRepository& markers;
    store::ReservationRepository& reservations;
    store::CompanyProfileRepository& companyProfile;
    ClosingDocuments& documents;
    const store::Clock& clock;
    store::DataDir dataDir;
};

// One closing as the signature step asks for it.
struct ClosingRequest {
    QString protocolId;
    QByteArray signaturePng;
    // For a return: the handover's photos and markers, as the wizard holds them.
    std::vector<store::Photo> issuePhotos;
    std::vector<store::DamageMarker> issueMarkers;
    std::optional<store::Protocol> issueProtocol;
};

// The closing refused because photo files no longer match what was imported:
// sealing them would prove nothing. Carries the photos' names for the user.
class BrokenPhotoEvidenceException : public store::DomainValidationException {
public:
    explicit BrokenPhotoEvidenceException(const QStringList& photoNames);
    const QStringList& photoNames() const { return photoNames_; }

private:
    QStringList photoNames_;
};

// The files of an attempt whose commit may have happened without its answer
// arriving. Kept by the step between attempts: when the protocol turns out
// to be closed with exactly these files, that attempt did close it.
struct ClosingMemory {
    std::optional<QString> signaturePath;
    std::optional<QString> pdfPath;
};

// The closing failure shown under the pad, followed by the failure's text.
QString closingFailureText(const QString& details);

// Closes the draft: reads it again (a protocol closed meanwhile stops here
// with the repository's refusal and nothing written, unless it was closed by
// an earlier attempt of this step with `memory`'s files), measures every photo
// file against its stored hash (a missing or changed one stops it with
// BrokenPhotoEvidenceException, nothing written), writes the signature
// image, gathers the document's data from the stored parties and the row as
// it will be finalized, builds and writes the PDF, finalizes with the same
// closing moment, and, for a handover, marks the vehicle's reservation active
// now as fulfilled (a failure there is ignored). A failure before the commit
// removes both files again. Returns the finalized protocol.
QCoro::Task<store::Protocol> closeProtocolSequence(ClosingServices services, ClosingRequest request,
                                                   std::shared_ptr<ClosingMemory> memory);

// The stored row of a protocol as finalize will leave it at `closedAt`:
// status finalized, closed and updated at that moment, version + 1, with the
// signature image. The PDF is built from it.
store::Protocol protocolAsFinalized(const store::SqlRow& stored, store::DateTime closedAt,
                                    const QString& signaturePath);

}  // namespace welmora::protocols
