#pragma once

#include "app/AppSeams.h"
#include "store/AppDatabase.h"
#include "store/AuditLog.h"
#include "store/ClientRepository.h"
#include "store/Clock.h"
#include "store/DamageMarkerRepository.h"
#include "store/DataDir.h"
#include "store/DeviceIdentity.h"
#include "store/Enums.h"
#include "store/PhotoRepository.h"
#include "store/ReservationRepository.h"
#include "store/VehicleRepository.h"
#include "views/Notifier.h"

#include <optional>

namespace welmora::app {

// The services every screen works with, made once at start-up and passed by
// reference to every page, pushed screen and dialog.
class AppServices {
public:
    AppServices(store::AppDatabase& database, AppSeams seams);
    AppServices(const AppServices&) = delete;
    AppServices& operator=(const AppServices&) = delete;

    store::AppDatabase& database;
    const AppSeams seams;
    const store::Clock& clock;

    // Declared before the repositories, so that it is made before the
    // protocol repository, which holds this same object.
    store::DeviceIdentity deviceIdentity;

    store::ClientRepository clients;
    store::VehicleRepository vehicles;
    // The protocol repository goes here: made over the database, the clock,
    // `deviceIdentity` above, its own seal chain service and the program's
    // TelemetryClient as the first-protocol marker (made by start-up before
    // this object).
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
