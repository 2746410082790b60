#pragma once

#include "protocols/core/ProtocolPdfData.h"
#include "store/files/DataDir.h"
#include "store/records/Records.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

namespace welmora::protocols {

// Builds the protocol documents: the PDF of a closed protocol and a vehicle's
// QR label. Made once at start-up; keeps no state between builds. The fonts
// are read anew for every build; the layout and painting run on a worker
// thread.
class ProtocolPdfService {
public:
    // Stored photo paths are resolved against this support directory.
    explicit ProtocolPdfService(store::DataDir dataDir) : dataDir_(std::move(dataDir)) {}

    // The document's bytes; no file is written. A font asset that cannot be
    // loaded or a car drawing that cannot be decoded fails the build; missing
    // or broken photos and signature only get placeholders.
    QCoro::Task<QByteArray> buildProtocolPdf(ProtocolPdfData data) const;

    // The one-page QR label of a vehicle (100 by 70 mm) that the phone scans
    // to open its handover or return.
    QCoro::Task<QByteArray> buildVehicleQrLabelPdf(store::Vehicle vehicle) const;

private:
    store::DataDir dataDir_;
};

}  // namespace welmora::protocols
