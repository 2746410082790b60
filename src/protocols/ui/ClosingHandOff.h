#pragma once

#include "store/records/Records.h"

#include <QCoro/QCoroTask>
#include <QPointer>

namespace welmora::services {
class AppServices;
}
namespace welmora::views {
class Navigator;
}

namespace welmora::protocols {

// What follows a closing, on the navigator that held the wizard: the closing
// banner until it goes, then the secured-protocol screen of `finalized`.
QCoro::Task<void> showClosedProtocol(QPointer<views::Navigator> navigator,
                                     services::AppServices& services, store::Protocol finalized);

}  // namespace welmora::protocols
