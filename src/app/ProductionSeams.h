#pragma once

#include "services/AppSeams.h"

namespace welmora::app {

// The current user's support directory, the computer's clock, the system's
// secure store, the native file pickers, the system viewer and a real exit.
services::AppSeams productionSeams();

}  // namespace welmora::app
