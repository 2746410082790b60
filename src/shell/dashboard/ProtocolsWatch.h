#pragma once

#include "store/records/Records.h"
#include "store/sql/Watch.h"

#include <vector>

namespace welmora::shell {

// The protocol lists the dashboard's panels follow.
using ProtocolsWatch = store::Watch<std::vector<store::Protocol>>;

}  // namespace welmora::shell
