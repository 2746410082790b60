#pragma once

#include "app/AppSeams.h"
#include "store/AppDatabase.h"
#include "store/AuditLog.h"
#include "store/ClientRepository.h"
#include "store/Clock.h"
#include "store/DamageMarkerRepository.h"
#include "store/DataDir.h"
#include "store/DeviceIdentity.h"
#include "store/DeviceKeyStore.h"
#include "store/Enums.h"
#include "store/FirstProtocolMarker.h"
#include "store/PhotoRepository.h"
#include "store/ProtocolRepository.h"
#include "store/ReservationRepository.h"
#include "store/SealChainService.h"
#include "store/VehicleRepository.h"
#include "views/Notifier.h"

#include <optional>

namespace welmora::app {

// The services every screen works with, made once at start-up and passed by
// reference to every page, pushed screen and dialog.
class AppServices {
public:
    // `firstProtocolMarker` is told after every closed protocol; it outlives this object.
    AppServices(store::AppDatabase& database, AppSeams seams,
                store::FirstProtocolMarker& firstProtocolMarker);
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    store::AppDatabase& database;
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

    // A page index (0 "Pulpit" to 6 "Ustawienia") asked for by a screen; the
    // main window takes it and sets it back to empty.
    views::Notifier<std::optional<int>> navigationRequest;
    // A filter for the protocols page, set before asking for page 2.
    views::Notifier<std::optional<store::ProtocolsFilter>> protocolsFilterRequest;
};

}  // namespace welmora::app
