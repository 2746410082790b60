#pragma once

#include "protocols/core/ClosingDocuments.h"
#include "protocols/core/ProtocolClosing.h"
#include "protocols/core/ProtocolPdfService.h"
#include "services/AppSeams.h"
#include "services/FleetEntrances.h"
#include "services/ProtocolEntrances.h"
#include "services/Thumbnails.h"
#include "settings/core/DatabaseBackups.h"
#include "store/files/DataDir.h"
#include "store/integrity/DeviceIdentity.h"
#include "store/integrity/DeviceKeyStore.h"
#include "store/integrity/SealChainService.h"
#include "store/platform/Clock.h"
#include "store/platform/Notifier.h"
#include "store/records/Enums.h"
#include "store/repositories/AuditLog.h"
#include "store/repositories/ClientRepository.h"
#include "store/repositories/CompanyProfileRepository.h"
#include "store/repositories/DamageMarkerRepository.h"
#include "store/repositories/FirstProtocolMarker.h"
#include "store/repositories/PhotoRepository.h"
#include "store/repositories/ProtocolRepository.h"
#include "store/repositories/ReservationRepository.h"
#include "store/repositories/VehicleRepository.h"

#include <memory>
#include <optional>

namespace welmora::store {
class AppDatabase;
}

namespace welmora::services {

// The services every screen works with, made once at start-up and passed by
// reference to every page, pushed screen and dialog. The database itself is
// not among them: a screen reads and writes through the repositories and the
// services below, which the composition root builds over it.
class AppServices {
public:
    // `firstProtocolMarker` is told after every closed protocol; it outlives this object.
    AppServices(store::AppDatabase& database, AppSeams seams,
                store::FirstProtocolMarker& firstProtocolMarker);
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    const AppSeams seams;
    const store::Clock& clock;

    // Declared before the repositories, so that they are made before the
    // protocol repository, which holds these same objects.
    store::DeviceIdentity deviceIdentity;
    store::DeviceKeyStore deviceKeys;
    store::SealChainService seals;

    store::ClientRepository clients;
    store::VehicleRepository vehicles;
    store::ProtocolRepository protocols;
    store::ReservationRepository reservations;
    store::PhotoRepository photos;
    store::DamageMarkerRepository damageMarkers;
    store::AuditLog auditLog;
    store::CompanyProfileRepository companyProfile;
    protocols::ProtocolPdfService pdf;
    // What closing a protocol writes (the signature image, the PDF): over
    // `pdf` and the protocol file store. A test puts a failing one in its place.
    std::shared_ptr<protocols::ClosingDocuments> closingDocuments;
    // The small pictures of stored photos that cards and tiles show.
    Thumbnails thumbnails;
    // The backup and the restore of the open database.
    settings::DatabaseBackups backups;

    // What a closing of a protocol works with, writing through `documents`.
    protocols::ClosingServices closingServices(protocols::ClosingDocuments& documents);

    // A page index (0 "Pulpit" to 6 "Ustawienia") asked for by a screen; the
    // main window takes it and sets it back to empty.
    store::Notifier<std::optional<int>> navigationRequest;
    // A filter for the protocols page, set before asking for page 2.
    store::Notifier<std::optional<store::ProtocolsFilter>> protocolsFilterRequest;
    // The number of restores begun in this run. It grows just before a
    // restore closes the database, so that work on it (the phone sync) stops
    // first.
    store::Notifier<int> restoresBegun{0};

    // The screens of other subsystems, set once by the composition root (or a
    // test) before the first screen is built. Reaching one that was not set
    // is a programming error and throws std::logic_error.
    void setEntrances(std::unique_ptr<ProtocolEntrances> protocolScreens,
                      std::unique_ptr<FleetEntrances> fleetScreens);
    ProtocolEntrances& protocolEntrances() const;
    FleetEntrances& fleetEntrances() const;

private:
    std::unique_ptr<ProtocolEntrances> protocolEntrances_;
    std::unique_ptr<FleetEntrances> fleetEntrances_;
};

}  // namespace welmora::services
