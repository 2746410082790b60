/*
 * Assembles the seams from the implementations that work on the real system, each newly made on
 * every call.
 */
#include "app/ProductionSeams.h"

#include "store/platform/KeychainSecretStore.h"
#include "views/platform/Seams.h"

namespace welmora::app {

services::AppSeams productionSeams()
{
    // The values are matched by position, so their order must follow the members of AppSeams.
    return services::AppSeams{
        store::DataDir::standard(),
        std::make_shared<store::UtcClock>(),
        std::make_shared<store::KeychainSecretStore>(),
        std::make_shared<views::QtFileDialogs>(),
        std::make_shared<views::SystemDocumentOpener>(),
        std::make_shared<views::ProcessExit>(),
        std::make_shared<views::SystemDocumentSharer>(),
    };
}

}  // namespace welmora::app
