#pragma once

#include "services/Pages.h"

namespace welmora::store {
class Database;
}

namespace welmora::app {

namespace pages = services::pages;

// The program's page factory: the screen of each of the seven pages. Only
// the sync page's repository is built here over `database`; every other
// page works through the services.
QWidget* createPage(int index, services::AppServices& services, store::Database& database,
                    QWidget* parent);
// The same as a factory for the window, over `database`.
services::PageFactory pageFactory(store::Database& database);

}  // namespace welmora::app
