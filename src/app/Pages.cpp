/*
 * Turns a page index into a newly made page widget. The factory handed to the window forwards each
 * call to createPage together with the database it captured; createPage checks the index, builds
 * the matching screen and makes sure it has an object name.
 */
#include "app/Pages.h"

#include "app/SyncPageSource.h"

#include "fleet/ui/ClientsPage.h"
#include "fleet/ui/FleetCalendarScreen.h"
#include "fleet/ui/VehiclesPage.h"
#include "protocols/ui/ProtocolsPage.h"
#include "settings/ui/SettingsPage.h"
#include "shell/dashboard/DashboardPage.h"

#include <stdexcept>

namespace welmora::app {
namespace {

// The object name of each page, for tests and style sheets.
const char* const kObjectNames[pages::count] = {
    "dashboardPage", "calendarPage", "protocolsPage", "clientsPage",
    "vehiclesPage",  "syncPage",     "settingsPage",
};

}  // namespace

QWidget* createPage(int index, services::AppServices& services, store::Database& database,
                    QWidget* parent)
{
    // Also guards the name table, which is indexed without a further check. Each index that passes
    // needs its own case below, or `page` would still be null when its name is read.
    if (index < 0 || index >= pages::count) {
        throw std::out_of_range("no page of this index");
    }
    QWidget* page = nullptr;
    switch (index) {
    case pages::dashboard:
        page = new shell::DashboardPage(services, parent);
        break;
    case pages::protocols:
        page = new protocols::ProtocolsPage(services, parent);
        break;
    case pages::calendar:
        page = new fleet::FleetCalendarScreen(services, parent);
        break;
    case pages::clients:
        page = new fleet::ClientsPage(services, parent);
        break;
    case pages::vehicles:
        page = new fleet::VehiclesPage(services, parent);
        break;
    case pages::sync:
        page = createSyncPage(services, database, parent);
        break;
    case pages::settings:
        page = new settings::SettingsPage(services, parent);
        break;
    }
    // A name the page set for itself wins; the table, ordered by page index, only fills in a
    // missing one.
    if (page->objectName().isEmpty()) {
        page->setObjectName(QString::fromLatin1(kObjectNames[index]));
    }
    return page;
}

services::PageFactory pageFactory(store::Database& database)
{
    // The database is captured by reference, so it must outlive the factory and its copies.
    return [&database](int index, services::AppServices& services, QWidget* parent) {
        return createPage(index, services, database, parent);
    };
}

}  // namespace welmora::app
