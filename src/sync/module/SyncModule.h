#pragma once

class QWidget;

namespace welmora::services {
class AppServices;
}
namespace welmora::store {
class Database;
}

namespace welmora::sync {

// The sync subsystem (its server, the phone's wire format and the page) is a
// module of its own, loaded when the page is first built, so that starting
// the program does not load the network libraries. The program finds the
// module beside its executable under this base name and takes the page from
// the function named below. The database is handed over apart from the
// services, which give the screens none: the module builds the sync
// repository over it for the page.
inline constexpr const char* kSyncModuleName = "welmora_sync";
inline constexpr const char* kSyncPageEntry = "welmora_create_sync_page";
using SyncPageEntry = QWidget* (*)(services::AppServices* services, store::Database* database,
                                   QWidget* parent);

}  // namespace welmora::sync
