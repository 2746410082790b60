/*
 * Opens the wizard, the details, the return picker and the documents of protocols for callers that
 * know only the ProtocolEntrances interface. Its coroutines gather what a screen needs and then
 * wait for the screen's own task. Where data is read first, a QPointer watches `from`, which can
 * be destroyed during the wait.
 */
#include "protocols/ui/ProtocolScreens.h"

#include "protocols/ui/ProtocolDetailsScreen.h"
#include "protocols/ui/ProtocolListView.h"
#include "protocols/ui/ProtocolWizard.h"
#include "protocols/ui/ReturnVehiclePickerDialog.h"
#include "protocols/ui/documents/DocumentActions.h"
#include "services/AppServices.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/navigation/Snackbar.h"

namespace welmora::protocols {

QCoro::Task<void> ProtocolScreens::openIssueWizard(QWidget* from,
                                                   std::optional<QString> presetVehicleId)
{
    QPointer<QWidget> guard(from);
    WizardInput input;
    input.kind = store::ProtocolKind::issue;
    if (presetVehicleId) {
        input.presetVehicle = co_await services_.vehicles.getById(*presetVehicleId);
        // After the wait `from` may dangle; only the guard can tell, so it is checked before the
        // pointer is used again.
        if (!guard) {
            co_return;
        }
    }
    co_await openWizard(from, services_, std::move(input));
}

// The id is taken by value, so the coroutine owns it however long it is suspended.
QCoro::Task<void> ProtocolScreens::openReturnWizard(QWidget* from, QString issueProtocolId)
{
    WizardInput input;
    input.kind = store::ProtocolKind::return_;
    input.issueProtocolId = std::move(issueProtocolId);
    co_await openWizard(from, services_, std::move(input));
}

QCoro::Task<void> ProtocolScreens::chooseIssueForReturn(QWidget* from)
{
    QPointer<QWidget> guard(from);
    std::vector<store::Protocol> open = co_await services_.protocols.getOpenHandovers();
    if (!guard) {
        co_return;
    }
    // With nothing to choose from, a message takes the place of an empty picker.
    if (open.empty()) {
        views::Snackbar::show(
            from, QStringLiteral("Żaden pojazd nie jest obecnie wydany — nie ma czego przyjąć."));
        co_return;
    }
    views::Navigator* navigator = views::Navigator::of(from);
    if (!navigator) {
        co_return;
    }
    auto* picker = new ReturnVehiclePickerDialog(services_, std::move(open));
    // The answer is not used; the wait only keeps this task going until the dialog is done.
    std::optional<bool> ignored = co_await navigator->showDialog<bool>(picker);
    (void)ignored;
}

QCoro::Task<void> ProtocolScreens::openProtocolDetails(QWidget* from, QString protocolId)
{
    co_await ProtocolDetailsScreen::open(from, services_, std::move(protocolId));
}

QCoro::Task<void> ProtocolScreens::openPdf(QWidget* from, QString path)
{
    co_await openProtocolPdf(from, services_, std::move(path), detailsPdfOpenTexts());
}

QCoro::Task<void> ProtocolScreens::printVehicleQrLabel(QWidget* from, store::Vehicle vehicle)
{
    // The namespace is needed: the bare name would find this method, not the free function.
    co_await protocols::printVehicleQrLabel(from, services_, std::move(vehicle));
}

services::ProtocolList* ProtocolScreens::createProtocolList(services::ProtocolParties& parties,
                                                            QWidget* parent)
{
    // The list is as tall as its rows, so the caller's column must do the scrolling.
    return new ProtocolListView(services_, parties, ProtocolListView::Sizing::fitsRows, 0, parent);
}

void openIssueWizardAction(services::AppServices& services, QWidget* from)
{
    // A button's handler cannot wait for a coroutine, so the task is handed to spawn.
    views::spawn(from, services.protocolEntrances().openIssueWizard(from));
}

}  // namespace welmora::protocols
