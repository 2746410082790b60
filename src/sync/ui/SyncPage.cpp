/*
 * Shows one of three views inside a scroll area: no network, the address choice with the start
 * button, or a running server with its pairing code and event log. rebuild() picks the view from
 * server_, session_ and candidates_ and makes its widgets anew, so code that changes this state
 * calls it afterwards. startPairing() and stopPairing() are coroutines started from button clicks,
 * while stopNow() is the synchronous way to end a server. Between rebuilds, the one-second ticker
 * and the server's events update the running view in place through refreshRunning() and
 * onServerEvent().
 */
#include "sync/ui/SyncPage.h"

#include "services/AppServices.h"
#include "store/records/ErrorText.h"
#include "store/records/UserErrorText.h"
#include "sync/ui/PairingQrCode.h"
#include "sync/ui/QrBox.h"
#include "sync/ui/SyncEventTiles.h"
#include "sync/ui/SyncInstructions.h"
#include "views/async/Spawn.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/EmptyState.h"
#include "views/widgets/ErrorPanel.h"
#include "views/widgets/LabelValueRow.h"
#include "views/widgets/PageHeader.h"
#include "views/widgets/ScrollFocus.h"
#include "views/widgets/SectionHeader.h"
#include "views/widgets/SectionTitle.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace welmora::sync {

namespace c = views::theme::colors;
using views::icons::Glyph;
using views::theme::TextRole;

namespace {

// The pairing card on the left: its width and its padding at the sides.
constexpr int kPairingCardWidth = 340;
constexpr int kPairingCardPadding = 4;

}  // namespace

// The fixed frame (header, stop button, scroll area) is built once; only the scroll area's content
// changes later. rebuild() writes to subtitle_, stopButton_ and scroll_, so it can run only after
// all three exist. It shows the no-network view at first, because candidates_ stays empty until
// loadAddresses() delivers a list.
SyncPage::SyncPage(services::AppServices& services, SyncRepositoryFactory repositories,
                   QWidget* parent)
    : QWidget(parent), services_(services), repositories_(std::move(repositories))
{
    setObjectName(QStringLiteral("syncPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    stopButton_ = new QPushButton(QStringLiteral("Zatrzymaj"));
    stopButton_->setObjectName(QStringLiteral("stopSyncButton"));
    views::theme::setVariant(stopButton_, "outlined");
    stopButton_->setIcon(views::icons::icon(Glyph::close, c::text, 16));
    stopButton_->hide();
    connect(stopButton_, &QPushButton::clicked, this,
            [this] { views::spawn(this, stopPairing()); });
    auto* header = new views::PageHeader(QStringLiteral("Synchronizacja z telefonem"), QString(),
                                         {stopButton_}, this);
    subtitle_ = header->subtitleLabel();
    column->addWidget(header);

    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    views::makeKeyScrollable(scroll_, QStringLiteral("Synchronizacja"));
    scroll_->setFrameShape(QFrame::NoFrame);
    column->addWidget(scroll_, 1);

    ticker_.setInterval(1000);
    connect(&ticker_, &QTimer::timeout, this, [this] { refreshRunning(); });
    // A restore can begin while this page is hidden, so the page listens for it instead of relying
    // on the user to press stop.
    services_.restoresBegun.listen(this, [this] { stopNow(); });

    rebuild();
    views::spawn(this, loadAddresses());
}

SyncPage::~SyncPage()
{
    // Runs while the child widgets still exist, which the rebuild() inside stopNow() needs.
    stopNow();
}

QCoro::Task<void> SyncPage::loadAddresses()
{
    // The flag is set before the first suspension, so a second call returns at once even while the
    // first listing is still under way.
    if (addressesLoaded_) {
        co_return;
    }
    addressesLoaded_ = true;
    QPointer<SyncPage> self(this);
    std::vector<NetworkAddressCandidate> list;
    try {
        std::vector<NetworkAddressCandidate> found = co_await listLanIpv4Addresses();
        list = std::move(found);
    } catch (...) {
        // No listing: the page shows that there is no network.
    }
    if (!self) {
        co_return;
    }
    // Set after a failed listing too: it says that the attempt is over, not that addresses were
    // found.
    addressesListed_ = true;
    setCandidates(std::move(list));
}

// Selects the first address of the new list, dropping an earlier choice. An empty list leaves
// selected_ without a value, which startPairing() takes as a reason to return.
void SyncPage::setCandidates(std::vector<NetworkAddressCandidate> candidates)
{
    candidates_ = std::move(candidates);
    selected_ = candidates_.empty() ? std::nullopt : std::optional<int>(0);
    rebuild();
}

// Creates a server, waits for its pairing session and only then publishes both in server_ and
// session_. Until that point isRunning() is false and isStarting_ alone blocks a second start.
// Every failure, from the device identity to the server's start, ends in the idle view with an
// error text.
QCoro::Task<void> SyncPage::startPairing()
{
    if (!selected_ || isStarting_ || isRunning()) {
        co_return;
    }
    isStarting_ = true;
    errorText_.reset();
    // The log of the previous run stays readable through eventLog() until this point.
    eventLog_.clear();
    rebuild();
    QPointer<SyncPage> self(this);
    // Copied before the first suspension, because candidates_ and selected_ may change while the
    // coroutine waits.
    const QString host = candidates_.at(static_cast<size_t>(*selected_)).address;
    QPointer<SyncServer> server;
    std::optional<PairingSession> started;
    QString failure;
    try {
        const QString deviceId = co_await services_.deviceIdentity.deviceId();
        // The page may have been destroyed while the identity was being read. Without this test
        // the server would get a dead parent and repositories_ would be read from freed memory.
        if (self) {
            server = new SyncServer(repositories_(), deviceId, defaultComputerName(),
                                    services_.clock, this);
            PairingSession session =
                co_await server->start(host, QHostAddress(QHostAddress::AnyIPv4));
            started = session;
        }
    } catch (...) {
        failure = store::userErrorTextLogged(std::current_exception());
    }
    // Reached by an exception or by the page's destruction. The server is a child of the page, so
    // when the page goes the QPointer becomes null and the cleanup skips it. The page's own
    // members are touched only when self is still set.
    if (!self || !started) {
        // Never leave a server with a live pairing code behind a failed start.
        if (server) {
            server->closeServer();
            server->deleteLater();
        }
        if (self) {
            isStarting_ = false;
            errorText_ = QStringLiteral("Nie udało się uruchomić synchronizacji: ") + failure;
            rebuild();
        }
        co_return;
    }
    // Server and session are set together before the subscription, so an event handler already
    // finds isRunning() true.
    server_ = server;
    session_ = started;
    eventSubscription_ = connect(server, &SyncServer::serverEvent, this, &SyncPage::onServerEvent);
    ticker_.start();
    isStarting_ = false;
    rebuild();
}

// Takes the server out of the page first and waits for its stop afterwards. The idle view returns
// at once, and a second call during the wait finds server_ null and has nothing left to stop.
QCoro::Task<void> SyncPage::stopPairing()
{
    ticker_.stop();
    disconnect(eventSubscription_);
    QPointer<SyncServer> old = server_;
    server_ = nullptr;
    session_.reset();
    rebuild();
    if (old) {
        co_await old->stop();
        // Only the local pointer is used after the wait, since the page may be gone by now. In
        // that case its child server went with it and old reads null.
        if (old) {
            old->deleteLater();
        }
    }
}

// Cannot wait, so it closes the server directly instead of awaiting stop(). It may be called when
// nothing runs: the view is rebuilt only if there was a session to drop.
void SyncPage::stopNow()
{
    ticker_.stop();
    disconnect(eventSubscription_);
    if (server_) {
        server_->closeServer();
        server_->deleteLater();
    }
    server_ = nullptr;
    if (session_) {
        session_.reset();
        rebuild();
    }
}

// Appends one event and keeps at most kMaxEvents of them. The 201st event makes the size 201, the
// oldest entry is erased, and the log is back at 200.
void SyncPage::onServerEvent(const SyncServerEvent& event)
{
    eventLog_.push_back(event);
    const bool full = eventLog_.size() > static_cast<size_t>(kMaxEvents);
    if (full) {
        eventLog_.erase(eventLog_.begin());
    }
    // A rebuild draws the log from eventLog_, which already holds this event, so no tile is added
    // here.
    if (!logCard_) {
        rebuild();
        return;
    }
    // The log grows by one tile; the rest of the view stays as it is.
    QLayout* tiles = logCard_->layout();
    // The first item of the card goes in two cases: on the very first event, and when the oldest
    // event has just been erased, so that the tiles keep matching eventLog_.
    if (eventLog_.size() == 1 || full) {
        QLayoutItem* first = tiles->takeAt(0);
        // takeAt() only detaches the item and hands it over. Deleting the layout item does not
        // delete its widget, so both are deleted, the widget first because it is reached through
        // the item.
        delete first->widget();
        delete first;
    }
    tiles->addWidget(eventTile(event));
    refreshRunning();
}

// The paired state is read from the log rather than kept in a flag. startPairing() clears the log,
// so a phone paired in an earlier run does not count.
bool SyncPage::hasPairedEvent() const
{
    return std::any_of(eventLog_.begin(), eventLog_.end(), [](const SyncServerEvent& e) {
        return e.kind == SyncServerEventKind::paired;
    });
}

void SyncPage::rebuild()
{
    if (isRunning()) {
        subtitle_->setText(
            QStringLiteral("Adres dla telefonu: %1:%2").arg(session_->host).arg(session_->port));
    } else {
        subtitle_->setText(QStringLiteral("Przenieś protokoły z telefonu na ten komputer"));
    }
    // The header was created with an empty subtitle, so the label is shown explicitly once it has
    // text.
    subtitle_->setVisible(true);
    stopButton_->setVisible(isRunning());
    // These point into the content that setWidget() deletes below. Clearing them first keeps the
    // ticker and the event handler from using dead widgets; buildRunning() sets them again.
    logCard_ = nullptr;
    pillHost_ = nullptr;
    QWidget* content = isRunning()           ? buildRunning()
                       : candidates_.empty() ? buildNoNetwork()
                                             : buildIdle();
    content->setObjectName(isRunning() ? QStringLiteral("syncRunning")
                                       : QStringLiteral("syncIdle"));
    // The scroll area takes ownership of the new content and deletes the previous one.
    scroll_->setWidget(content);
}

QWidget* SyncPage::buildNoNetwork()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(32, 48, 32, 32);
    auto* empty = new views::EmptyState(
        Glyph::wifi, QStringLiteral("Brak połączenia z siecią"),
        QStringLiteral("Ten komputer nie jest podłączony do żadnej sieci. Podłącz go do tego "
                       "samego Wi-Fi, w którym jest telefon, i wróć tutaj."));
    empty->setObjectName(QStringLiteral("noNetwork"));
    layout->addWidget(empty, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return page;
}

QWidget* SyncPage::buildIdle()
{
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(32, 24, 32, 32);
    layout->setSpacing(12);
    if (errorText_) {
        auto* error = new views::ErrorPanel(*errorText_);
        error->setObjectName(QStringLiteral("syncError"));
        layout->addWidget(error);
    }
    layout->addWidget(new views::SectionTitle(QStringLiteral("Jak to działa")));
    layout->addWidget(instructionsCard());

    layout->addSpacing(8);
    layout->addWidget(new views::SectionTitle(QStringLiteral("Adres, który zobaczy telefon")));
    auto* addresses = new views::SurfaceCard;
    addresses->body()->setSpacing(10);
    addresses->body()->addWidget(new views::SectionHeader(
        Glyph::wifi, QStringLiteral("Adres sieciowy"),
        candidates_.size() == 1
            ? QStringLiteral("Telefon połączy się z tym adresem po zeskanowaniu kodu.")
            : QStringLiteral("Ten komputer ma kilka adresów. Jeśli telefon nie może się "
                             "połączyć, wybierz inny.")));
    // A button's id is its index in candidates_. Clicking the second address emits id 1, selected_
    // becomes 1, and startPairing() reads candidates_[1]. The setChecked() call below restores the
    // choice after a rebuild.
    auto* group = new QButtonGroup(addresses);
    for (size_t i = 0; i < candidates_.size(); ++i) {
        const NetworkAddressCandidate& candidate = candidates_[i];
        auto* choice = new QRadioButton(candidate.address);
        choice->setObjectName(QStringLiteral("addressChoice"));
        choice->setChecked(selected_ == static_cast<int>(i));
        group->addButton(choice, static_cast<int>(i));
        auto* subtitle = views::theme::makeLabel(
            candidate.isPrivate
                ? QStringLiteral("Sieć lokalna — ") + candidate.interfaceName
                : QStringLiteral("Adres zewnętrzny (%1) — zwykle VPN, telefon go nie zobaczy")
                      .arg(candidate.interfaceName),
            TextRole::bodySmall);
        subtitle->setObjectName(QStringLiteral("addressSubtitle"));
        subtitle->setContentsMargins(26, 0, 0, 0);
        addresses->body()->addWidget(choice);
        addresses->body()->addWidget(subtitle);
    }
    connect(group, &QButtonGroup::idClicked, this, [this](int id) { selected_ = id; });
    layout->addWidget(addresses);

    auto* start = new QPushButton(isStarting_ ? QStringLiteral("Uruchamianie…")
                                              : QStringLiteral("Pokaż kod parowania"));
    start->setObjectName(QStringLiteral("startSyncButton"));
    views::theme::setVariant(start, "filled");
    start->setIcon(views::icons::icon(Glyph::qrCode, c::onAccent, 16));
    // Disabled during a start and when nothing is selected. startPairing() repeats both checks, as
    // it is public and can be called without the button.
    start->setEnabled(!isStarting_ && selected_.has_value());
    connect(start, &QPushButton::clicked, this, [this] { views::spawn(this, startPairing()); });
    layout->addWidget(start, 0, Qt::AlignLeft);
    layout->addStretch(1);
    return page;
}

// Needs a session, since the QR code, address and computer name are read from it. The code and the
// paired icon are both added to the card, and refreshRunning() at the end decides which one is
// visible.
QWidget* SyncPage::buildRunning()
{
    auto* page = new QWidget;
    auto* layout = new QHBoxLayout(page);
    layout->setContentsMargins(32, 24, 32, 32);
    layout->setSpacing(24);

    auto* left =
        new views::SurfaceCard(nullptr, QMargins(kPairingCardPadding, 16, kPairingCardPadding, 16));
    left->setObjectName(QStringLiteral("syncPairingCard"));
    left->setFixedWidth(kPairingCardWidth);
    left->body()->setSpacing(12);
    qrBox_ = new QrBox(renderPairingQr(session_->qrText()));
    pairedIcon_ = new QLabel;
    pairedIcon_->setObjectName(QStringLiteral("pairedIcon"));
    pairedIcon_->setPixmap(views::icons::pixmap(Glyph::checkCircle, c::success, 64));
    pairedIcon_->setAlignment(Qt::AlignCenter);
    left->body()->addWidget(qrBox_, 0, Qt::AlignHCenter);
    left->body()->addWidget(pairedIcon_, 0, Qt::AlignHCenter);
    // An empty host for the status pill, which refreshRunning() creates on its first call for this
    // view.
    pillHost_ = new QWidget;
    new QHBoxLayout(pillHost_);
    pillHost_->layout()->setContentsMargins(4, 0, 4, 0);
    left->body()->addWidget(pillHost_);
    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(4, 0, 4, 0);
    // The address and the computer's name may be single runs longer than the
    // card is wide: they wrap inside it as the log's texts do.
    rowsLayout->addWidget(new views::LabelValueRow(
        QStringLiteral("Adres"),
        breakable(QStringLiteral("%1:%2").arg(session_->host).arg(session_->port))));
    rowsLayout->addWidget(new views::LabelValueRow(QStringLiteral("Ten komputer"),
                                                   breakable(session_->computerName)));
    left->body()->addWidget(rows);
    layout->addWidget(left, 0, Qt::AlignTop);

    // This is the one place where logCard_ gets a value after rebuild() cleared it;
    // onServerEvent() adds its tiles to that card.
    QWidget* right = eventLogColumn(eventLog_, logCard_);
    layout->addWidget(right, 1);
    refreshRunning();
    return page;
}

void SyncPage::refreshRunning()
{
    // pillHost_ stands for the whole running view: qrBox_ and pairedIcon_ are not cleared by
    // rebuild(), so they may be used only after this test.
    if (!isRunning() || !pillHost_) {
        return;
    }
    const bool paired = hasPairedEvent();
    qrBox_->setVisible(!paired);
    pairedIcon_->setVisible(paired);
    // Microseconds divided down to milliseconds: 90,500,000 µs left gives 90,500 ms. A negative
    // result means that the code has expired.
    const qint64 remainingMs =
        (session_->expiresAt.microsSinceEpoch() - services_.clock.now().microsSinceEpoch()) / 1000;
    QString text;
    views::StatusTone tone = views::StatusTone::neutral;
    if (remainingMs < 0) {
        text = QStringLiteral("Kod wygasł — zatrzymaj i uruchom ponownie");
        tone = views::StatusTone::danger;
    } else if (paired) {
        text = QStringLiteral("Telefon połączony");
        tone = views::StatusTone::success;
    } else {
        text = QStringLiteral("Kod ważny jeszcze ") +
               formatRemaining(std::chrono::milliseconds(remainingMs));
    }
    // The pill is made once per view and then only changes its text and tone, so the ticks do not
    // recreate widgets.
    auto* pill = pillHost_->findChild<views::StatusPill*>();
    if (!pill) {
        pill = new views::StatusPill(text, tone);
        pill->setObjectName(QStringLiteral("expiryPill"));
        // The expiry's sentence is longer than the card is wide in a wide font.
        pill->setWrapWidth(kPairingCardWidth - 2 * kPairingCardPadding - 8);
        pillHost_->layout()->addWidget(pill);
        static_cast<QHBoxLayout*>(pillHost_->layout())->addStretch(1);
    }
    pill->setText(text);
    pill->setTone(tone);
}

}  // namespace welmora::sync
