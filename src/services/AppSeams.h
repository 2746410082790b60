#pragma once

#include "services/Seams.h"
#include "store/files/DataDir.h"
#include "store/platform/Clock.h"
#include "store/platform/SecretStore.h"

#include <memory>

namespace welmora::services {

// What a run of the program takes from outside: the support directory, the
// clock, the secure store and the platform's dialogs, viewer, exit and sending of documents. The
// program runs over the real ones; tests pass a temporary directory and fakes.
struct AppSeams {
    store::DataDir dataDir;
    std::shared_ptr<const store::Clock> clock;
    std::shared_ptr<store::SecretStore> secretStore;
    std::shared_ptr<FileDialogs> fileDialogs;
    std::shared_ptr<DocumentOpener> documentOpener;
    std::shared_ptr<AppExit> appExit;
    std::shared_ptr<DocumentSharer> documentSharer;
};

}  // namespace welmora::services
