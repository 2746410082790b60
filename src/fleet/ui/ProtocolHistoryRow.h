#pragma once

#include "store/records/Records.h"

class QWidget;

namespace welmora::services {
class AppServices;
}

namespace welmora::fleet {

// One protocol of a vehicle's or a client's history: kind, number, state and
// date; a click opens the protocol's details. It stands in for the protocol
// tile of the protocol workflow, which other subsystems cannot reach yet.
QWidget* protocolHistoryRow(services::AppServices& services, const store::Protocol& protocol);

}  // namespace welmora::fleet
