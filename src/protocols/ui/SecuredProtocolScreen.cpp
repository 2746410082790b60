/*
 * Builds the summary page for a closed protocol as one scrolling column that is redrawn whole
 * whenever its state changes. The constructor draws the page from the protocol alone, then starts
 * two independent coroutines: load() fetches the parties, photos, markers and history, and
 * verify() asks for the integrity status. They may finish in either order, because each stores its
 * result in members and calls rebuild(), which draws from whatever is known so far. The buttons
 * lead back to the list, on to the details, to the PDF or to a new handover; the busy state of
 * sending is kept in a member so that it outlasts a redraw.
 */
#include "protocols/ui/SecuredProtocolScreen.h"

#include "protocols/core/ClosingTexts.h"
#include "protocols/core/PhotoIntegrityCheck.h"
#include "protocols/core/PhotoIntegrityReport.h"
#include "protocols/ui/SecuredSections.h"
#include "protocols/ui/StepScrollPage.h"
#include "protocols/ui/documents/DocumentActions.h"
#include "services/AppServices.h"
#include "services/Pages.h"
#include "store/records/ErrorText.h"
#include "store/records/UserErrorText.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/theme/Icons.h"
#include "views/theme/StatusTone.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/BusyIndicator.h"
#include "views/widgets/ErrorPanel.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"
#include "views/widgets/WrapLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace welmora::protocols {

namespace c = views::theme::colors;
namespace theme = views::theme;
using views::icons::Glyph;

namespace {

constexpr int kColumnWidth = 720;

// Picks the wording for the two directions: an issue reads as "wydanie", and any other kind is
// worded as a return, "zwrot".
bool isHandover(const store::Protocol& protocol)
{
    return protocol.kind() == store::ProtocolKind::issue;
}

}  // namespace

// The column has to exist before rebuild() fills it. The first rebuild() runs before either
// coroutine is started, so the page shows its header, buttons and protocol facts at once, with
// dashes for the client and vehicle until load() delivers them.
SecuredProtocolScreen::SecuredProtocolScreen(services::AppServices& services,
                                             store::Protocol protocol, QWidget* parent)
    : QWidget(parent), services_(services), protocol_(std::move(protocol))
{
    setObjectName(QStringLiteral("securedProtocolScreen"));
    setAutoFillBackground(true);
    column_ = makeStepScrollPage(this, kColumnWidth, QMargins(32, 28, 32, 40));
    column_->setSpacing(16);

    rebuild();
    views::spawn(this, load());
    views::spawn(this, verify());
}

// Reads everything into locals and moves it into the members only after the last read has
// succeeded, so the page never mixes new data with missing parts. The screen can be destroyed
// during any co_await, hence the check of `self` after each one: past that point even protocol_
// and services_ would be read through a dead object.
QCoro::Task<void> SecuredProtocolScreen::load()
{
    QPointer<SecuredProtocolScreen> self(this);
    const QString id = protocol_.id();
    // True only on a retry, since the first run starts without an error. The rebuild takes the
    // error panel and its retry button off the page before the reads begin again.
    if (loadError_) {
        loadError_.reset();
        rebuild();
    }
    std::optional<store::Client> client;
    std::optional<store::Vehicle> vehicle;
    std::vector<store::Photo> photos;
    std::vector<store::DamageMarker> markers;
    std::vector<store::AuditEvent> events;
    int brokenPhotos = 0;
    // Carries the error out of the catch block, where co_await is not allowed, to the common check
    // of `self` below. That check covers the failure path as well as the last read.
    std::optional<QString> failure;
    try {
        client = co_await services_.clients.getById(protocol_.clientId());
        if (!self) {
            co_return;
        }
        vehicle = co_await services_.vehicles.getById(protocol_.vehicleId());
        if (!self) {
            co_return;
        }
        photos = co_await services_.photos.getForProtocol(id);
        if (!self) {
            co_return;
        }
        // Works on the photo list just read, so it has to follow getForProtocol. Only the number
        // of failed photos is kept, because the checklist needs no more than that.
        const auto integrity = co_await checkPhotoIntegrity(photos, services_.seams.dataDir);
        if (!self) {
            co_return;
        }
        brokenPhotos =
            static_cast<int>(failedPhotoNames(photos, PhotoIntegrityReport(integrity)).size());
        markers = co_await services_.damageMarkers.getForProtocol(id);
        if (!self) {
            co_return;
        }
        events = co_await services_.auditLog.getForProtocol(id);
    } catch (...) {
        failure = store::userErrorTextLogged(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    // On failure the locals are dropped and loaded_ stays false, so the checklist goes on treating
    // its photo and marker counts as unknown.
    if (failure) {
        loadError_ = failure;
        rebuild();
        co_return;
    }
    client_ = std::move(client);
    vehicle_ = std::move(vehicle);
    photos_ = std::move(photos);
    brokenPhotos_ = brokenPhotos;
    markerCount_ = static_cast<int>(markers.size());
    events_ = std::move(events);
    loaded_ = true;
    rebuild();
}

// Runs beside load() and does not depend on it: the verdict can appear while the records are still
// loading, or after they failed to load.
QCoro::Task<void> SecuredProtocolScreen::verify()
{
    QPointer<SecuredProtocolScreen> self(this);
    store::IntegrityReport report;
    try {
        report = co_await services_.protocols.integrityStatus(protocol_.id());
    } catch (...) {
        // A check that throws counts as not passed. The error text becomes the report's message,
        // so the banner shows it as a warning and isVerified() still turns true: it means that an
        // answer exists, not that the answer was good.
        report = store::IntegrityReport{store::ProtocolIntegrityStatus::tampered,
                                        store::userErrorTextLogged(std::current_exception()), 0};
    }
    if (!self) {
        co_return;
    }
    integrity_ = report;
    rebuild();
}

// Called when sending starts, through the first callback given to sendProtocolPdf; clearOpening()
// is its counterpart and makes the button usable again.
void SecuredProtocolScreen::markOpening()
{
    opening_ = true;
    showOpening();
}

void SecuredProtocolScreen::clearOpening()
{
    opening_ = false;
    showOpening();
}

// Brings the send button in line with opening_. It is called both when the flag changes and from
// actions() for a freshly made button, so the label, the spinner and the enabled state are decided
// in one place.
void SecuredProtocolScreen::showOpening()
{
    // The pointer is null while rebuild() is between dropping the old button and making the new
    // one. The flag alone is enough then, since actions() applies it.
    if (!send_) {
        return;
    }
    send_->setText(opening_ ? QStringLiteral("Otwieranie…") : QStringLiteral("Wyślij klientowi"));
    sendBusy_->setBusy(opening_);
    // A missing path and an empty one count alike as having no PDF. With a path, the button is
    // enabled except while opening_ is set.
    send_->setEnabled(!protocol_.pdfPath().value_or(QString()).isEmpty() && !opening_);
}

// Sets the filter to all before asking for the page, so the request for the list never goes out
// with the previous filter still in place. Both requests are made even when no navigator is found.
void SecuredProtocolScreen::backToProtocols()
{
    services_.protocolsFilterRequest.set(store::ProtocolsFilter::all);
    services_.navigationRequest.set(services::pages::protocols);
    QPointer<views::Navigator> navigator = views::Navigator::of(this);
    if (!navigator) {
        return;
    }
    // From here on only the local navigator pointer is used, because closing may end the life of
    // this screen. The loop below tests the pointer again on each round, as popping screens may
    // destroy the navigator too, and it stops once a pop is refused.
    navigator->close(this, std::any{});
    // The protocols page lies beneath every screen: those the closing was
    // started from (a vehicle's or a client's details) go as well.
    while (navigator && navigator->depth() > 0 && navigator->pop()) {
    }
}

void SecuredProtocolScreen::openDetails()
{
    QPointer<views::Navigator> navigator = views::Navigator::of(this);
    const QString id = protocol_.id();
    // Checked before anything is closed: without a navigator the screen stays where it is instead
    // of vanishing with nothing to replace it.
    if (!navigator) {
        return;
    }
    navigator->close(this, std::any{});
    views::spawn(navigator, services_.protocolEntrances().openProtocolDetails(navigator, id));
}

// Throws away the whole column and builds it again from the members. State that must survive, such
// as opening_ or the integrity report, therefore belongs in a member and never only in a widget.
void SecuredProtocolScreen::rebuild()
{
    // takeAt() hands over the layout item, but deleting the item does not delete its widget, so
    // the two are released separately. The widget goes through deleteLater() because a rebuild can
    // start inside a click on one of these very widgets, as with the retry button of the error
    // panel.
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of the tree at once, so that nothing finds the old sections.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    // Both pointed into the row just removed. They stay null until actions() makes the new button.
    send_ = nullptr;
    sendBusy_ = nullptr;
    column_->addWidget(header());
    column_->addWidget(banner());
    column_->addWidget(checklist());
    // Three cases: an error shows the retry panel, loaded data shows the completeness card, and
    // while loading neither is added, so that an unread photo list is not judged as an incomplete
    // one.
    if (loadError_) {
        auto* error =
            new views::ErrorPanel(QStringLiteral("Nie udało się wczytać danych protokołu."),
                                  *loadError_, [this] { views::spawn(this, load()); });
        error->setObjectName(QStringLiteral("securedLoadError"));
        column_->addWidget(error);
    } else if (loaded_) {
        column_->addWidget(makeShotCompletenessCard(photos_));
    }
    column_->addWidget(actions());
    column_->addWidget(makeSecuredFactsCard(protocol_, client_, vehicle_));
    column_->addWidget(makeDocumentSecurityCard(events_));
}

QWidget* SecuredProtocolScreen::header()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* back = new QPushButton(QStringLiteral("Wróć do protokołów"));
    back->setObjectName(QStringLiteral("securedBack"));
    back->setIcon(views::icons::icon(Glyph::arrowLeft, c::accent, 16));
    theme::setVariant(back, "text");
    back->setCursor(Qt::PointingHandCursor);
    layout->addWidget(back);
    layout->addStretch(1);
    auto* details = new QPushButton(QStringLiteral("Szczegóły protokołu"));
    details->setObjectName(QStringLiteral("securedDetails"));
    theme::setVariant(details, "outlined");
    details->setCursor(Qt::PointingHandCursor);
    layout->addWidget(details);
    connect(back, &QPushButton::clicked, this, [this] { backToProtocols(); });
    connect(details, &QPushButton::clicked, this, [this] { openDetails(); });
    return row;
}

QWidget* SecuredProtocolScreen::banner()
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 12, 0, 4);
    layout->setSpacing(10);
    QLabel* title =
        theme::makeLabel(QStringLiteral("Protokół zabezpieczony"), theme::TextRole::displaySmall);
    title->setFont(theme::fontPx(32, QFont::Bold, -0.5));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    // Until verify() has answered, the banner shows neither the pill nor a warning, so a pending
    // check cannot be mistaken for a result.
    if (integrity_) {
        if (integrity_->status == store::ProtocolIntegrityStatus::valid) {
            auto* pill = new views::StatusPill(QStringLiteral("Zweryfikowano"),
                                               views::StatusTone::success, Glyph::shield);
            pill->setObjectName(QStringLiteral("securedVerified"));
            layout->addWidget(pill, 0, Qt::AlignHCenter);
        } else {
            QLabel* warning = theme::makeLabel(integrity_->message, theme::TextRole::bodyMedium);
            warning->setObjectName(QStringLiteral("securedIntegrityWarning"));
            warning->setWordWrap(true);
            warning->setAlignment(Qt::AlignCenter);
            // The fill is written as #AARRGGBB so that a translucent tone keeps its alpha; the
            // plain name() used for the text colour would drop it.
            const views::ToneColors tone = views::toneColors(views::StatusTone::warning);
            warning->setStyleSheet(
                QStringLiteral(
                    "QLabel { background: %1; color: %2; border-radius: 6px; padding: 8px 12px; }")
                    .arg(tone.fill.name(QColor::HexArgb), tone.foreground.name()));
            layout->addWidget(warning);
        }
    }
    QLabel* line = theme::makeLabel(
        isHandover(protocol_)
            ? QStringLiteral("Dowód stanu pojazdu przy wydaniu jest zapisany i podpisany przez "
                             "klienta.")
            : QStringLiteral("Dowód stanu pojazdu przy zwrocie jest zapisany i podpisany przez "
                             "klienta."),
        theme::TextRole::bodyLarge);
    theme::setTone(line, "secondary");
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    layout->addWidget(line);
    return box;
}

QWidget* SecuredProtocolScreen::checklist()
{
    auto* card = new views::SurfaceCard(nullptr, QMargins(16, 6, 16, 6));
    card->setObjectName(QStringLiteral("closingChecklist"));
    card->body()->setSpacing(0);
    // Before loading ends, the counts are passed as none rather than 0: an empty photo list is a
    // finding, an unread one is not.
    const std::optional<int> photos =
        loaded_ ? std::optional<int>(static_cast<int>(photos_.size())) : std::nullopt;
    const std::optional<int> markers = loaded_ ? std::optional<int>(markerCount_) : std::nullopt;
    const SecuredPhotoCheck photoCheck = securedPhotoCheck(photos, brokenPhotos_);
    const QStringList lines{
        QStringLiteral("Stan pojazdu przy ") +
            (isHandover(protocol_) ? QStringLiteral("wydaniu") : QStringLiteral("zwrocie")) +
            QStringLiteral(" zapisany"),
        photoCheck.text,
        securedMarkerLine(markers),
        QStringLiteral("Potwierdzenie klienta zapisane"),
        QStringLiteral("Dokument PDF wygenerowany"),
    };
    // Object names count from 1 while the index counts from 0, so the photo line at index 1 is
    // named checklistLine2. Its outcome comes from the photo check, which may also be none; moving
    // the lines means moving this index too.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            card->body()->addWidget(theme::makeDivider());
        }
        card->body()->addWidget(
            makeSecuredCheckLine(lines[i], QStringLiteral("checklistLine%1").arg(i + 1),
                                 i == 1 ? photoCheck.success : std::optional(true)));
    }
    return card;
}

QWidget* SecuredProtocolScreen::actions()
{
    auto* box = new QWidget;
    auto* wrap = new views::WrapLayout(box, 10, 10);
    // The same test as in showOpening(): no path or an empty path leaves the open button disabled.
    const bool hasPdf = !protocol_.pdfPath().value_or(QString()).isEmpty();

    auto* open = new QPushButton(QStringLiteral("Otwórz PDF"));
    open->setObjectName(QStringLiteral("securedOpenPdf"));
    open->setIcon(views::icons::icon(Glyph::pdf, c::onAccent, 16));
    theme::setVariant(open, "filled");
    open->setEnabled(hasPdf);
    open->setCursor(Qt::PointingHandCursor);
    wrap->addWidget(open);

    send_ = new QPushButton;
    send_->setObjectName(QStringLiteral("securedSendPdf"));
    theme::setVariant(send_, "outlined");
    send_->setIconSize(QSize(15, 15));
    sendBusy_ = new views::ButtonBusyIcon(send_, c::accent, 15, 2);
    sendBusy_->setIdleIcon(views::icons::icon(Glyph::share, c::accent, 16));
    send_->setCursor(Qt::PointingHandCursor);
    wrap->addWidget(send_);
    // The new button has no text yet. This call gives it its label and, if a rebuild happened in
    // the middle of sending, its busy look as well.
    showOpening();

    auto* next = new QPushButton(QStringLiteral("Nowe wydanie"));
    next->setObjectName(QStringLiteral("securedNewIssue"));
    next->setIcon(views::icons::icon(Glyph::plus, c::accent, 16));
    theme::setVariant(next, "text");
    next->setCursor(Qt::PointingHandCursor);
    wrap->addWidget(next);

    connect(open, &QPushButton::clicked, this, [this] {
        views::spawn(this,
                     openProtocolPdf(this, services_, protocol_.pdfPath(), securedPdfOpenTexts()));
    });
    connect(send_, &QPushButton::clicked, this, [this] {
        // Keeps a second send from starting while one is running, whatever state the button itself
        // is in.
        if (opening_) {
            return;
        }
        // The callbacks may run after the screen is gone, so they hold a guarded pointer and do
        // nothing once it is null.
        QPointer<SecuredProtocolScreen> self(this);
        views::spawn(this, sendProtocolPdf(
                               this, services_, protocol_,
                               [self] {
                                   if (self) {
                                       self->markOpening();
                                   }
                               },
                               [self] {
                                   if (self) {
                                       self->clearOpening();
                                   }
                               }));
    });
    connect(next, &QPushButton::clicked, this,
            [this] { views::spawn(this, services_.protocolEntrances().openIssueWizard(this)); });
    return box;
}

}  // namespace welmora::protocols
