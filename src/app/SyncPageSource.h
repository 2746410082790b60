#pragma once

class QString;
class QWidget;

namespace welmora::services {
class AppServices;
}
namespace welmora::store {
class Database;
}

namespace welmora::app {

// The page "Synchronizacja": from the sync module beside the executable,
// loaded at the first call and kept for the rest of the run, or from the
// factory that a program linking the page itself has named. When the module
// cannot be loaded, a page with the same heading that says so.
// The page reaches the database only through the repository made over
// `database` here.
QWidget* createSyncPage(services::AppServices& services, store::Database& database,
                        QWidget* parent);
// The same from the module in `folder`.
QWidget* createSyncPageFromModule(const QString& folder, services::AppServices& services,
                                  store::Database& database, QWidget* parent);

using SyncPageFactory = QWidget* (*)(services::AppServices& services, store::Database& database,
                                     QWidget* parent);
// Null goes back to the module.
void setSyncPageFactory(SyncPageFactory factory);

}  // namespace welmora::app
