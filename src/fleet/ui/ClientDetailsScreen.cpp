#include "fleet/ui/ClientDetailsScreen.h"

#include "fleet/core/ClientRules.h"
#include "fleet/core/VehicleRules.h"
#include "fleet/ui/FleetButtons.h"
#include "fleet/ui/ProtocolHistory.h"
#include "fleet/ui/ScrollingColumn.h"
#include "services/AppServices.h"
#include "services/ProtocolParties.h"
#include "store/records/Domain.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/navigation/Snackbar.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/DangerButtons.h"
#include "views/widgets/DetailsFrame.h"
#include "views/widgets/ErrorPanel.h"
#include "views/widgets/InitialsAvatar.h"
#include "views/widgets/LabelValueRow.h"
#include "views/widgets/SectionHeader.h"
#include "views/widgets/SectionTitle.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"
#include "views/widgets/TabOrder.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::icons::Glyph;
using views::theme::TextRole;

namespace {

// The dialog "Usunięcie danych osobowych"; answers true for the erasure.
class ErasureDialog : public QWidget {
public:
    explicit ErasureDialog(const QStringList& paragraphs)
    {
        setObjectName(QStringLiteral("erasureDialog"));
        setFixedWidth(480);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(14);
        column->addWidget(views::theme::makeLabel(QStringLiteral("Usunięcie danych osobowych"),
                                                  TextRole::dialogTitle, this));
        QLabel* text = views::theme::makeLabel(paragraphs.join(QStringLiteral("\n\n")),
                                               TextRole::dialogBody, this);
        text->setObjectName(QStringLiteral("erasureText"));
        text->setWordWrap(true);
        column->addWidget(text);
        auto* actions = new QHBoxLayout;
        actions->addStretch(1);
        QPushButton* cancel = textButton(
            QStringLiteral("Anuluj"), QStringLiteral("cancelButton"),
            [this] { views::popWith(this, false); }, this);
        // The erasure cannot be undone: Enter keeps the data, the erasure
        // button has to be reached on purpose.
        cancel->setDefault(true);
        actions->addWidget(cancel);
        QPushButton* erase =
            views::makeDangerFilledButton(QStringLiteral("Usuń dane nieodwracalnie"));
        erase->setObjectName(QStringLiteral("confirmErasure"));
        connect(erase, &QPushButton::clicked, this, [this] { views::popWith(this, true); });
        actions->addWidget(erase);
        column->addLayout(actions);
    }
};

}  // namespace

ClientDetailsScreen::ClientDetailsScreen(services::AppServices& services, QString clientId,
                                         QWidget* parent)
    : QWidget(parent), services_(services), clientId_(std::move(clientId))
{
    setObjectName(QStringLiteral("clientDetailsScreen"));
    header_ = views::addDetailsFrame(
        this, scrollingColumn(body_, 880, 16, this, QStringLiteral("Karta klienta")),
        QMargins(20, 14, 28, 14), 12);

    client_ = services_.clients.watchById(this, clientId_);
    protocols_ = services_.protocols.watchForClient(this, clientId_);
    parties_ = new services::ProtocolParties(services_.protocols, this);
    history_ = new ProtocolHistory(
        services_, *parties_,
        {QStringLiteral("Historia protokołów"), QStringLiteral("Brak protokołów dla tego klienta"),
         QStringLiteral("Gdy wydasz temu klientowi pojazd zastępczy, protokół pojawi się tutaj.")},
        this);
    history_->hide();
    connect(client_, &store::WatchBase::changed, this, &ClientDetailsScreen::rebuild);
    connect(protocols_, &store::WatchBase::changed, this, &ClientDetailsScreen::onProtocols);
    rebuild();
}

bool ClientDetailsScreen::focusNextPrevChild(bool next)
{
    // The header is made anew as the data changes, and new controls join the
    // end of the focus chain: Tab follows what the screen shows now.
    views::setReadingTabOrder(this);
    return QWidget::focusNextPrevChild(next);
}

void ClientDetailsScreen::onProtocols()
{
    // The header follows the open handover; the history follows in place.
    history_->showProtocols(*protocols_);
    if (client_->hasData() && client_->value()) {
        const views::FocusKeeper keeper(this);
        views::clearLayout(header_);
        buildHeader(*client_->value());
    }
}

void ClientDetailsScreen::rebuild()
{
    // The history stays; the header and the contact card are made anew.
    const views::FocusKeeper keeper(this);
    body_->removeWidget(history_);
    views::clearLayout(header_);
    views::clearLayout(body_);
    if (views::addPendingState(body_, *client_, client_->hasData() && client_->value(),
                               QStringLiteral("Nie udało się wczytać danych klienta."),
                               QStringLiteral("clientError"))) {
        history_->hide();
        body_->addStretch(1);
        buildHeader(std::nullopt);
        return;
    }
    const store::Client& client = *client_->value();
    buildHeader(client);
    body_->addWidget(contactCard(client));
    body_->addWidget(history_);
    history_->showProtocols(*protocols_);
    history_->show();
    body_->addStretch(1);
}

void ClientDetailsScreen::buildHeader(const std::optional<store::Client>& client)
{
    QToolButton* back = backButton(nullptr);
    connect(back, &QToolButton::clicked, this, [this] { views::popNoResult(this); });
    header_->addWidget(back);
    if (!client) {
        header_->addWidget(views::theme::makeLabel(QStringLiteral("Klient"), TextRole::titleLarge));
        header_->addStretch(1);
        return;
    }
    header_->addWidget(new views::InitialsAvatar(client->fullName(), 40));
    QLabel* name = views::theme::makeLabel(client->fullName(), TextRole::titleLarge);
    name->setObjectName(QStringLiteral("clientName"));
    header_->addWidget(name);
    const std::optional<store::Protocol> openIssue =
        protocols_->hasData() ? findOpenIssue(protocols_->value()) : std::nullopt;
    if (openIssue) {
        auto* pill = new views::StatusPill(QStringLiteral("Auto u klienta"),
                                           store::StatusTone::warning, Glyph::vehicles);
        pill->setObjectName(QStringLiteral("carOutPill"));
        header_->addWidget(pill);
    }
    header_->addStretch(1);
    if (busy_) {
        return;
    }
    if (openIssue) {
        const QString issueId = openIssue->id();
        header_->addWidget(filledButton(
            QStringLiteral("Przyjmij zwrot"), QStringLiteral("returnButton"), [this, issueId] {
                views::spawn(this, runBusy([this, issueId] {
                                 return services_.protocolEntrances().openReturnWizard(this,
                                                                                       issueId);
                             }));
            }));
    }
    QPushButton* erase = views::makeDangerFilledButton(QStringLiteral("Usuń dane (RODO)"));
    erase->setObjectName(QStringLiteral("eraseButton"));
    const store::Client copy = *client;
    const bool out = openIssue.has_value();
    connect(erase, &QPushButton::clicked, this, [this, copy, out] {
        views::spawn(this, runBusy([this, copy, out] { return confirmClientErasure(copy, out); }));
    });
    header_->addWidget(erase);
}

QWidget* ClientDetailsScreen::contactCard(const store::Client& client)
{
    auto* card = new views::SurfaceCard(nullptr, 18);
    card->setObjectName(QStringLiteral("clientContactCard"));
    card->body()->setSpacing(views::LabelValueRow::spacing);
    card->body()->addWidget(
        new views::SectionHeader(Glyph::person, QStringLiteral("Dane kontaktowe")));
    card->body()->addSpacing(4);
    card->body()->addWidget(new views::LabelValueRow(QStringLiteral("Telefon"),
                                                     client.phone().value_or(QString()), true));
    card->body()->addWidget(new views::LabelValueRow(QStringLiteral("E-mail"),
                                                     client.email().value_or(QString()), true));
    card->body()->addWidget(new views::LabelValueRow(
        QStringLiteral("Dokument"), client.idDocumentNumber().value_or(QString()), true));
    if (client.notes() && !client.notes()->isEmpty()) {
        card->body()->addWidget(new views::LabelValueRow(QStringLiteral("Uwagi"), *client.notes()));
    }
    return card;
}

QCoro::Task<void> ClientDetailsScreen::runBusy(std::function<QCoro::Task<void>()> action)
{
    QPointer<ClientDetailsScreen> self(this);
    if (busy_) {
        co_return;
    }
    // The buttons go while the action runs: the focus waits on the screen
    // and goes back to the button of that name after.
    const bool hadFocus = views::hasFocusWithin(this);
    const QString focusName = hadFocus ? QApplication::focusWidget()->objectName() : QString();
    if (hadFocus) {
        setFocus(Qt::OtherFocusReason);
    }
    busy_ = true;
    rebuild();
    std::exception_ptr failure;
    try {
        QCoro::Task<void> task = action();
        co_await std::move(task);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        busy_ = false;
        rebuild();
        if (hadFocus && isVisible() && views::mayTakeFocus(this)) {
            views::focusNamed(this, focusName);
        }
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> ClientDetailsScreen::confirmClientErasure(store::Client client,
                                                            bool hasOpenHandover)
{
    QPointer<ClientDetailsScreen> self(this);
    // The wording follows the repository's own rule, not this screen's list.
    const store::ClientReferences references = co_await services_.clients.referencesOf(client.id());
    if (!self) {
        co_return;
    }
    views::Navigator* navigator = views::Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    auto* dialog = new ErasureDialog(erasureParagraphs(hasOpenHandover, references));
    const std::optional<bool> answer = co_await navigator->showDialog<bool>(dialog);
    if (!self || answer != true) {
        co_return;
    }
    QString failure;
    try {
        co_await services_.clients.erase(client.id());
    } catch (const store::DomainValidationException& e) {
        failure = e.message();
    } catch (...) {
        failure = QStringLiteral("Nie udało się usunąć danych: ") + views::currentExceptionText();
    }
    if (!self) {
        co_return;
    }
    if (!failure.isEmpty()) {
        views::Snackbar::show(this, failure);
        co_return;
    }
    views::popNoResult(this);
}

QCoro::Task<void> ClientDetailsScreen::open(QWidget* from, services::AppServices& services,
                                            QString clientId)
{
    views::Navigator* navigator = views::Navigator::of(from);
    if (!navigator) {
        co_return;
    }
    co_await navigator->push(new ClientDetailsScreen(services, std::move(clientId)),
                             views::PageOptions{.escapeCloses = true});
}

}  // namespace welmora::fleet
