/*
 * Runs the two screens that follow a closing as one coroutine, each awaited in turn, and ends
 * early when the navigator is gone.
 */
#include "protocols/ui/ClosingHandOff.h"

#include "protocols/ui/ClosingSuccessBanner.h"
#include "protocols/ui/SecuredProtocolScreen.h"
#include "views/navigation/Navigator.h"

namespace welmora::protocols {

QCoro::Task<void> showClosedProtocol(QPointer<views::Navigator> navigator,
                                     services::AppServices& services, store::Protocol finalized)
{
    if (!navigator) {
        co_return;
    }
    views::OverlayOptions options;
    options.width = ClosingSuccessBanner::kWidth;
    auto* banner = new ClosingSuccessBanner(finalized);
    std::optional<bool> ignored = co_await navigator->showDialog<bool>(banner, options);
    (void)ignored;
    // The window may have been destroyed while the banner was up; the QPointer is then null.
    if (!navigator) {
        co_return;
    }
    auto* secured = new SecuredProtocolScreen(services, finalized);
    co_await navigator->push(secured);
}

}  // namespace welmora::protocols
