#include "app/Pages.h"

#include "fleet/ui/ClientsPage.h"
#include "fleet/ui/FleetCalendarScreen.h"
#include "fleet/ui/VehiclesPage.h"
#include "protocols/ui/ProtocolsPage.h"
#include "settings/ui/SettingsPage.h"
#include "shell/PlaceholderPage.h"
#include "shell/dashboard/DashboardPage.h"
#include "sync/ui/SyncPage.h"

#include <stdexcept>

namespace welmora::app {
namespace {

struct PageText {
    const char* objectName;
    const char* title;
    const char* subtitle;
};

// Object name, title and subtitle of each page while it shows only its header.
const PageText kPageTexts[pages::count] = {
    {"dashboardPage", "Pulpit", "Przegląd floty i protokołów"},
    {"calendarPage", "Kalendarz", "Wydania i rezerwacje pojazdów w czasie"},
    {"protocolsPage", "Protokoły", "Protokoły wydania i zwrotu pojazdów"},
    {"clientsPage", "Klienci", "Osoby, którym wydajesz pojazdy zastępcze"},
    {"vehiclesPage", "Pojazdy", "Pojazdy zastępcze warsztatu"},
    {"syncPage", "Synchronizacja", "Przenoszenie protokołów z telefonu"},
    {"settingsPage", "Ustawienia", "Konfiguracja programu"},
};

QString titleOf(int index)
{
    return QString::fromUtf8(kPageTexts[index].title);
}

QString subtitleOf(int index)
{
    return QString::fromUtf8(kPageTexts[index].subtitle);
}

QWidget* placeholder(int index, services::AppServices& services, QWidget* parent)
{
    return new shell::PlaceholderPage(services, titleOf(index), subtitleOf(index), parent);
}

}  // namespace

QWidget* createPage(int index, services::AppServices& services, QWidget* parent)
{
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
        page = new sync::SyncPage(services, parent);
        break;
    case pages::settings:
        page = new settings::SettingsPage(services, parent);
        break;
    default:
        page = placeholder(index, services, parent);
        break;
    }
    if (page->objectName().isEmpty()) {
        page->setObjectName(QString::fromLatin1(kPageTexts[index].objectName));
    }
    return page;
}

}  // namespace welmora::app
