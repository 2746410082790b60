#pragma once

#include "protocols/core/PhotoIntegrityReport.h"
#include "store/records/Enums.h"
#include "store/records/Records.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace welmora::protocols {

// The car drawings by view, as encoded PNG bytes.
using VehicleDiagramImages = std::map<store::DamageView, QByteArray>;

// The whole input of one protocol document, gathered by the closing sequence.
struct ProtocolPdfData {
    // The draft as the wizard holds it: not yet finalized.
    store::Protocol protocol;
    store::Client client;
    store::Vehicle vehicle;
    // The live photos, oldest first.
    std::vector<store::Photo> photos;
    std::optional<store::CompanyProfile> companyProfile;
    QByteArray signaturePng;
    // For a return: the handover's live photos and markers; empty otherwise.
    std::vector<store::Photo> issuePhotos;
    std::vector<store::DamageMarker> markers;
    std::vector<store::DamageMarker> issueMarkers;
    VehicleDiagramImages diagramImages;
    PhotoIntegrityReport photoIntegrity;
};

// The footer's short content signature: the payload hash over this input
// (the draft row, the stored photo hashes, the handover's markers as extra
// markers, no logo), formatted as four groups of four hexadecimal digits. It
// is not the hash of any seal.
QString pdfContentSignature(const ProtocolPdfData& data);

}  // namespace welmora::protocols
