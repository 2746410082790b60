#include "protocols/ui/ProtocolScreens.h"

#include "protocols/ui/ProtocolWizard.h"
#include "protocols/ui/ReturnVehiclePickerDialog.h"
#include "services/AppServices.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/navigation/Snackbar.h"
#include "views/theme/Theme.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace welmora::protocols {

namespace {

// Stands for the protocol details until that screen is built: the number and
// a way back.
class ProtocolSummaryPage : public QWidget {
public:
    explicit ProtocolSummaryPage(const store::Protocol& protocol)
    {
        setObjectName(QStringLiteral("protocolSummaryPage"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(32, 32, 32, 32);
        layout->setSpacing(12);
        QLabel* number = views::theme::makeLabel(protocol.documentNumber(),
                                                 views::theme::TextRole::headlineSmall);
        number->setObjectName(QStringLiteral("protocolSummaryNumber"));
        layout->addWidget(number);
        auto* back = new QPushButton(QStringLiteral("Wróć"));
        back->setObjectName(QStringLiteral("protocolSummaryBack"));
        views::theme::setVariant(back, "outlined");
        layout->addWidget(back, 0, Qt::AlignLeft);
        layout->addStretch(1);
        connect(back, &QPushButton::clicked, this, [this] { views::popWith(this, true); });
    }
};

}  // namespace

QCoro::Task<void> ProtocolScreens::openIssueWizard(QWidget* from,
                                                   std::optional<QString> presetVehicleId)
{
    QPointer<QWidget> guard(from);
    WizardInput input;
    input.kind = store::ProtocolKind::issue;
    if (presetVehicleId) {
        input.presetVehicle = co_await services_.vehicles.getById(*presetVehicleId);
        if (!guard) {
            co_return;
        }
    }
    co_await openWizard(from, services_, std::move(input));
}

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
    std::optional<bool> ignored = co_await navigator->showDialog<bool>(picker);
    (void)ignored;
}

QCoro::Task<void> ProtocolScreens::openProtocolDetails(QWidget* from, QString protocolId)
{
    QPointer<QWidget> guard(from);
    store::Protocol protocol = co_await services_.protocols.getById(protocolId);
    if (!guard) {
        co_return;
    }
    views::Navigator* navigator = views::Navigator::of(from);
    if (!navigator) {
        co_return;
    }
    auto* page = new ProtocolSummaryPage(protocol);
    co_await navigator->push(page);
}

QCoro::Task<void> ProtocolScreens::openPdf(QWidget* from, QString path)
{
    const auto& opener = services_.seams.documentOpener;
    if (!opener || !opener->open(path)) {
        views::Snackbar::show(from, QStringLiteral("Nie udało się otworzyć dokumentu: ") + path);
    }
    co_return;
}

void openIssueWizardAction(services::AppServices& services, QWidget* from)
{
    views::spawn(from, services.protocolEntrances().openIssueWizard(from));
}

}  // namespace welmora::protocols
