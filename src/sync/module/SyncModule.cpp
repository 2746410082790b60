/*
 * Exports, under a plain C name that can be looked up, the function that builds the sync page over
 * a repository made from the database, the data directory and the clock.
 */
#include "sync/module/SyncModule.h"

#include "services/AppServices.h"
#include "sync/core/SyncRepository.h"
#include "sync/ui/SyncPage.h"

// The program looks this up by name after loading the module.
extern "C" Q_DECL_EXPORT QWidget* welmora_create_sync_page(welmora::services::AppServices* services,
                                                           welmora::store::Database* database,
                                                           QWidget* parent)
{
    // Both pointers are dereferenced without a test, so services and database must not be null.
    return new welmora::sync::SyncPage(
        *services,
        welmora::sync::syncRepositoryOver(*database, services->seams.dataDir, services->clock),
        parent);
}
