#pragma once

#include "protocols/core/ProtocolDetailsData.h"

#include <QStringList>

class QVBoxLayout;
class QWidget;

namespace welmora::services {
class AppServices;
}

namespace welmora::protocols {

// The parts of the protocol details screen's column, each built from the
// loaded data and read-only.

// The verdict of the seal chain with the content signature the PDF prints,
// and the photos whose files failed (failedPhotoNames); null for a draft.
QWidget* makeIntegrityBanner(const store::IntegrityReport& report,
                             const QStringList& failedPhotos = {});

// The client card and the vehicle card side by side.
QWidget* makePartiesRow(const store::Client& client, const store::Vehicle& vehicle);

// Mileage, fuel, equipment, damage notes and the times.
QWidget* makeStateCard(const store::Protocol& protocol);

// Adds the damage schema (when there are markers), the photographs (or the
// comparison with the handover for a return) and the amendments to `column`.
void addEvidenceSections(QVBoxLayout* column, const ProtocolDetailsData& data,
                         services::AppServices& services);

}  // namespace welmora::protocols
