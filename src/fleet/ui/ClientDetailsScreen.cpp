/*
 * Shows one client's page and keeps it current from two watches, one on the client record and one
 * on that client's protocols. The constructor builds the widgets once; after that a change of the
 * record runs showClient and a change of the protocols runs onProtocols, and both end in
 * showHeader, which decides what the header offers. Returning a car and erasing the client's data
 * both run through busy_, and showHeader hides their buttons while it is busy. The erasure is a
 * coroutine that can outlive the screen, so it checks for that after each wait.
 */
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
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"
#include "views/widgets/TabOrder.h"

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
    // The dialog is created without a parent and handed to the navigator by confirmClientErasure.
    // Its two buttons pop it with false or true, and that value becomes the result of showDialog.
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

// The order matters. scrollingColumn fills body_ while the frame's arguments are evaluated, and
// buildHeader needs the header_ that the frame returns. The watches, contact_ and history_ must
// all exist before the first showClient, because it uses each of them.
ClientDetailsScreen::ClientDetailsScreen(services::AppServices& services, QString clientId,
                                         QWidget* parent)
    : QWidget(parent), services_(services), clientId_(std::move(clientId))
{
    setObjectName(QStringLiteral("clientDetailsScreen"));
    header_ = views::addDetailsFrame(
        this, scrollingColumn(body_, 880, 16, this, QStringLiteral("Karta klienta")),
        QMargins(20, 14, 28, 14), 12);
    buildHeader();
    pending_ = new QVBoxLayout;
    pending_->setContentsMargins(0, 0, 0, 0);
    body_->addLayout(pending_);
    body_->addWidget(buildContactCard());

    client_ = services_.clients.watchById(this, clientId_);
    protocols_ = services_.protocols.watchForClient(this, clientId_);
    parties_ = new services::ProtocolParties(services_.protocols, this);
    history_ = new ProtocolHistory(
        services_, *parties_,
        {QStringLiteral("Historia protokołów"), QStringLiteral("Brak protokołów dla tego klienta"),
         QStringLiteral("Gdy wydasz temu klientowi pojazd zastępczy, protokół pojawi się tutaj.")},
        this);
    body_->addWidget(history_);
    body_->addStretch(1);
    connect(client_, &store::WatchBase::changed, this, &ClientDetailsScreen::showClient);
    connect(protocols_, &store::WatchBase::changed, this, &ClientDetailsScreen::onProtocols);
    // Called once by hand so that the page shows its pending state, or data already present,
    // without waiting for a first change signal.
    showClient();
}

bool ClientDetailsScreen::focusNextPrevChild(bool next)
{
    // Tab follows the screen in reading order, whatever was made first.
    views::setReadingTabOrder(this);
    return QWidget::focusNextPrevChild(next);
}

// Null covers two cases: nothing has loaded yet, or the watch has loaded and holds no record. The
// pointer leads into the watch's own value, so use it at once and copy the record before anything
// asynchronous.
const store::Client* ClientDetailsScreen::client() const
{
    return client_->hasData() && client_->value() ? &*client_->value() : nullptr;
}

// Until the protocols have loaded this answers as if no car were out, which keeps the pill and the
// return button hidden. The result is a copy and does not depend on later changes of the watch.
std::optional<store::Protocol> ClientDetailsScreen::openIssue() const
{
    return protocols_->hasData() ? findOpenIssue(protocols_->value()) : std::nullopt;
}

void ClientDetailsScreen::onProtocols()
{
    // The header follows the open handover; the history follows in place.
    history_->showProtocols(*protocols_);
    showHeader();
}

void ClientDetailsScreen::showClient()
{
    // The same widgets throughout, with the texts of the record now: a
    // control that has the focus keeps it.
    views::clearLayout(pending_);
    // Dereferencing client() below relies on addPendingState returning true whenever its third
    // argument, the presence of a record, is false.
    const bool pending = views::addPendingState(
        pending_, *client_, client() != nullptr,
        QStringLiteral("Nie udało się wczytać danych klienta."), QStringLiteral("clientError"));
    contact_->setVisible(!pending);
    history_->setVisible(!pending);
    if (!pending) {
        showContact(*client());
        // Protocols may have arrived while the client was still pending, so the history is brought
        // up to date as it becomes visible.
        history_->showProtocols(*protocols_);
    }
    showHeader();
}

void ClientDetailsScreen::buildHeader()
{
    QToolButton* back = backButton(nullptr);
    connect(back, &QToolButton::clicked, this, [this] { views::popNoResult(this); });
    header_->addWidget(back);
    placeholder_ = views::theme::makeLabel(QStringLiteral("Klient"), TextRole::titleLarge);
    header_->addWidget(placeholder_);
    avatar_ = new views::InitialsAvatar(QString(), 40);
    header_->addWidget(avatar_);
    name_ = views::theme::makeLabel(QString(), TextRole::titleLarge);
    name_->setObjectName(QStringLiteral("clientName"));
    header_->addWidget(name_);
    carOut_ = new views::StatusPill(QStringLiteral("Auto u klienta"), store::StatusTone::warning,
                                    Glyph::vehicles);
    carOut_->setObjectName(QStringLiteral("carOutPill"));
    header_->addWidget(carOut_);
    header_->addStretch(1);
    return_ =
        filledButton(QStringLiteral("Przyjmij zwrot"), QStringLiteral("returnButton"), [this] {
            // The handover is looked up again at the click, since the protocols may have changed
            // after the button was shown. Only its id is captured, by value, because the local
            // issue ends with this handler.
            const std::optional<store::Protocol> issue = openIssue();
            if (!issue) {
                return;
            }
            const QString issueId = issue->id();
            views::spawn(this, busy_.run([this, issueId] {
                return services_.protocolEntrances().openReturnWizard(this, issueId);
            }));
        });
    header_->addWidget(return_);
    erase_ = views::makeDangerFilledButton(QStringLiteral("Usuń dane (RODO)"));
    erase_->setObjectName(QStringLiteral("eraseButton"));
    connect(erase_, &QPushButton::clicked, this, [this] {
        if (!client()) {
            return;
        }
        // The record is copied because client() points into the watch, which can change while the
        // dialog is open or the erasure runs. The open handover is likewise fixed at the moment of
        // the click.
        const store::Client copy = *client();
        const bool out = openIssue().has_value();
        views::spawn(this,
                     busy_.run([this, copy, out] { return confirmClientErasure(copy, out); }));
    });
    header_->addWidget(erase_);
}

// Works out every header state from the current data, so it can be called at any time after the
// header is built. With a loaded client and an open handover, the pill and both buttons show; when
// an action starts, the buttons are hidden and the pill stays. Without a record only the
// placeholder title and the back button remain.
void ClientDetailsScreen::showHeader()
{
    const store::Client* shown = client();
    placeholder_->setVisible(!shown);
    avatar_->setVisible(shown);
    name_->setVisible(shown);
    if (shown) {
        avatar_->setName(shown->fullName());
        name_->setText(shown->fullName());
    }
    const bool out = shown && openIssue();
    carOut_->setVisible(out);
    // The actions go while one of them runs.
    return_->setVisible(out && !busy_.isBusy());
    erase_->setVisible(shown && !busy_.isBusy());
}

QWidget* ClientDetailsScreen::buildContactCard()
{
    auto* card = new views::SurfaceCard(nullptr, 18);
    card->setObjectName(QStringLiteral("clientContactCard"));
    card->body()->setSpacing(views::LabelValueRow::spacing);
    card->body()->addWidget(
        new views::SectionHeader(Glyph::person, QStringLiteral("Dane kontaktowe")));
    card->body()->addSpacing(4);
    phone_ = new views::LabelValueRow(QStringLiteral("Telefon"), QString(), true);
    email_ = new views::LabelValueRow(QStringLiteral("E-mail"), QString(), true);
    document_ = new views::LabelValueRow(QStringLiteral("Dokument"), QString(), true);
    notes_ = new views::LabelValueRow(QStringLiteral("Uwagi"), QString());
    for (views::LabelValueRow* row : {phone_, email_, document_, notes_}) {
        card->body()->addWidget(row);
    }
    // showClient hides and shows the whole card through this pointer while the client is pending.
    contact_ = card;
    return card;
}

// A missing value and an empty one are treated alike. The phone, e-mail and document rows stay in
// place with an empty value, while the notes row disappears.
void ClientDetailsScreen::showContact(const store::Client& client)
{
    phone_->setValue(client.phone().value_or(QString()));
    email_->setValue(client.email().value_or(QString()));
    document_->setValue(client.idDocumentNumber().value_or(QString()));
    const QString notes = client.notes().value_or(QString());
    notes_->setValue(notes);
    notes_->setVisible(!notes.isEmpty());
}

// Loads the references, asks for confirmation, erases, then closes the screen. The client is taken
// by value so that it lives in the coroutine's frame across the waits.
QCoro::Task<void> ClientDetailsScreen::confirmClientErasure(store::Client client,
                                                            bool hasOpenHandover)
{
    // The screen may be destroyed during any co_await below. The QPointer then turns null, and the
    // coroutine must return before it touches a member or passes this on.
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
    // An empty answer, from a dialog closed without either button, also differs from true, so only
    // an explicit confirmation goes on to erase.
    if (!self || answer != true) {
        co_return;
    }
    // The handlers only store the text. It is shown further down, after the check that the screen
    // still exists, since the erasure may also fail once the user has left.
    QString failure;
    try {
        co_await services_.clients.erase(client.id());
    } catch (const store::DomainValidationException& e) {
        // A broken domain rule brings its own message, shown unchanged; any other exception gets a
        // general prefix.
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
    // Reached only when the erasure went through. After a failure the screen stays open with the
    // message, so the user can try again.
    views::popNoResult(this);
}

// The task finishes when the pushed page's own wait ends, so a caller can await it to learn that
// the screen has closed. Without a navigator above from, it returns before a screen is created.
// The services are taken by reference and must outlive the page.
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
