#pragma once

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
#include "views/Seams.h"

#include <memory>
#include <optional>

namespace welmora::app {

// The seams a run of the program is built over; tests pass fakes.
struct AppSeams {
    store::DataDir dataDir;
    std::shared_ptr<const store::Clock> clock;
    std::shared_ptr<views::FileDialogs> fileDialogs;
    std::shared_ptr<views::DocumentOpener> documentOpener;
    std::shared_ptr<views::AppExit> appExit;
};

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

    store::ClientRepository clients;
    store::VehicleRepository vehicles;
    store::ReservationRepository reservations;
    store::PhotoRepository photos;
    store::DamageMarkerRepository damageMarkers;
    store::AuditLog auditLog;
    store::DeviceIdentity deviceIdentity;

    // A page index (0 "Pulpit" to 6 "Ustawienia") asked for by a screen; the
    // main window takes it and sets it back to empty.
    views::Notifier<std::optional<int>> navigationRequest;
    // A filter for the protocols page, set before asking for page 2.
    views::Notifier<std::optional<store::ProtocolsFilter>> protocolsFilterRequest;
};

}  // namespace welmora::app
