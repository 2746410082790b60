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
    // The row as finalizing it will leave it.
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
    // The content of the company logo file; none without a logo or its file.
    std::optional<QByteArray> logo;
    // For a return: the handover it closes, whose state the return is compared with.
    std::optional<store::Protocol> issueProtocol;
};

// The footer's short content signature: the payload hash of the closing seal
// over this input (the row as finalized, the stored photo hashes, which the
// closing has just checked against the files, this protocol's own markers,
// the signature image and the logo), formatted as four groups of four
// hexadecimal digits. The details screen shows the same digits of the first
// seal's stored payload hash.
QString pdfContentSignature(const ProtocolPdfData& data);

}  // namespace welmora::protocols
