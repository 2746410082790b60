#pragma once

#include "store/platform/Clock.h"
#include "store/files/DataDir.h"
#include "store/platform/SecretStore.h"
#include "views/platform/Seams.h"

#include <memory>

namespace welmora::app {

// What a run of the program takes from outside: the support directory, the
// clock, the secure store and the platform's dialogs, viewer and exit. The
// program runs over the real ones; tests pass a temporary directory and fakes.
struct AppSeams {
    store::DataDir dataDir;
    std::shared_ptr<const store::Clock> clock;
    std::shared_ptr<store::SecretStore> secretStore;
    std::shared_ptr<views::FileDialogs> fileDialogs;
    std::shared_ptr<views::DocumentOpener> documentOpener;
    std::shared_ptr<views::AppExit> appExit;
};

// The current user's support directory, the computer's clock, the system's
// secure store, the native file pickers, the system viewer and a real exit.
AppSeams productionSeams();

}  // namespace welmora::app
