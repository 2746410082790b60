#include "sync/module/SyncModule.h"

#include "sync/ui/SyncPage.h"

// The program looks this up by name after loading the module.
extern "C" Q_DECL_EXPORT QWidget* welmora_create_sync_page(welmora::services::AppServices* services,
                                                           QWidget* parent)
{
    return new welmora::sync::SyncPage(*services, parent);
}
