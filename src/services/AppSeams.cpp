/*
 * Assembles the outside services for a real run, making new objects on each call; the initialisers
 * are positional and must follow the field order of AppSeams.
 */
#include "services/AppSeams.h"

#include "store/platform/KeychainSecretStore.h"

namespace welmora::app {

AppSeams productionSeams()
{
    return AppSeams{
        store::DataDir::standard(),
        std::make_shared<store::UtcClock>(),
        std::make_shared<store::KeychainSecretStore>(),
        std::make_shared<views::QtFileDialogs>(),
        std::make_shared<views::SystemDocumentOpener>(),
        std::make_shared<views::ProcessExit>(),
    };
}

}  // namespace welmora::app
