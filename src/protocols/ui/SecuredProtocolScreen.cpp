#include "protocols/ui/SecuredProtocolScreen.h"

#include "protocols/core/ClosingTexts.h"
#include "protocols/core/PhotoIntegrityCheck.h"
#include "protocols/core/PhotoIntegrityReport.h"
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
#include "views/widgets/CopyButton.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/ErrorPanel.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"
#include "views/widgets/TextHelpers.h"
#include "views/widgets/WrapLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace welmora::protocols {

namespace c = views::theme::colors;
namespace theme = views::theme;
using views::StatusTone;
using views::icons::Glyph;

namespace {

constexpr int kColumnWidth = 720;

bool isHandover(const store::Protocol& protocol)
{
    return protocol.kind() == store::ProtocolKind::issue;
}

QString localText(const store::DateTime& moment, const QString& pattern)
{
    return QLocale(QLocale::Polish, QLocale::Poland)
        .toString(moment.toLocal().toQDateTime(), pattern);
}

// A line of the checklist: a success, a warning, or (none) not known yet.
QWidget* checkLine(const QString& text, const QString& name, std::optional<bool> success = true)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->setSpacing(12);
    const bool warning = success == false;
    auto* icon =
        new views::IconView(warning ? Glyph::warning : Glyph::checkCircle,
                            !success ? (warning ? c::warning : c::textMuted) : c::success, 18);
    icon->setObjectName(name + (warning ? QStringLiteral("Warning") : QStringLiteral("Icon")));
    icon->setFilled(true);
    layout->addWidget(icon, 0, Qt::AlignVCenter);
    QLabel* label = theme::makeLabel(text, theme::TextRole::bodyMedium);
    label->setObjectName(name);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    return row;
}

// One fact of the facts card: icon, label in capitals, value, maybe a copy button.
// A copyable value is an identifier the user reads out or types elsewhere (the
// document number, the plate): it stays on one line, and its fact is as wide
// as it needs.
QWidget* fact(Glyph glyph, const QString& label, const QString& value, bool copyable,
              const QString& name)
{
    constexpr int kFactWidth = 140;
    auto* box = new QWidget;
    box->setFixedWidth(kFactWidth);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(new views::IconView(glyph, c::textMuted, 14));
    QLabel* caption = theme::makeLabel(label.toUpper(), theme::TextRole::labelSmall);
    top->addWidget(caption, 1);
    column->addLayout(top);
    auto* valueRow = new QHBoxLayout;
    valueRow->setSpacing(4);
    auto* text = new views::ElidedLabel(value, copyable ? 1 : 2);
    text->setObjectName(name);
    text->setFont(theme::fontPx(13.5, QFont::DemiBold));
    valueRow->addWidget(text, 1);
    int textWidth = box->width();
    if (copyable && value != QStringLiteral("—")) {
        auto* copy = new views::CopyButton(value, 13);
        copy->setObjectName(name + QStringLiteral("Copy"));
        valueRow->addWidget(copy, 0, Qt::AlignTop);
        const int copyRoom = copy->sizeHint().width() + valueRow->spacing();
        textWidth = std::max(kFactWidth, text->sizeHint().width() + copyRoom) - copyRoom;
        box->setFixedWidth(textWidth + copyRoom);
    }
    // The wrap layout gives each fact its size hint: the value's two lines
    // are reserved here.
    text->setFixedHeight(text->heightForWidth(textWidth));
    column->addLayout(valueRow);
    column->addStretch(1);
    return box;
}

QWidget* bullet(const QString& text)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new views::IconView(Glyph::check, c::success, 14));
    QLabel* label = theme::makeLabel(text, theme::TextRole::bodySmall);
    layout->addWidget(label);
    return row;
}

}  // namespace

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

QCoro::Task<void> SecuredProtocolScreen::load()
{
    QPointer<SecuredProtocolScreen> self(this);
    const QString id = protocol_.id();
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

QCoro::Task<void> SecuredProtocolScreen::verify()
{
    QPointer<SecuredProtocolScreen> self(this);
    store::IntegrityReport report;
    try {
        report = co_await services_.protocols.integrityStatus(protocol_.id());
    } catch (...) {
        report = store::IntegrityReport{store::ProtocolIntegrityStatus::tampered,
                                        store::userErrorTextLogged(std::current_exception()), 0};
    }
    if (!self) {
        co_return;
    }
    integrity_ = report;
    rebuild();
}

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

void SecuredProtocolScreen::showOpening()
{
    if (!send_) {
        return;
    }
    send_->setText(opening_ ? QStringLiteral("Otwieranie…") : QStringLiteral("Wyślij klientowi"));
    sendBusy_->setBusy(opening_);
    send_->setEnabled(!protocol_.pdfPath().value_or(QString()).isEmpty() && !opening_);
}

void SecuredProtocolScreen::backToProtocols()
{
    services_.protocolsFilterRequest.set(store::ProtocolsFilter::all);
    services_.navigationRequest.set(services::pages::protocols);
    QPointer<views::Navigator> navigator = views::Navigator::of(this);
    if (!navigator) {
        return;
    }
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
    if (!navigator) {
        return;
    }
    navigator->close(this, std::any{});
    views::spawn(navigator, services_.protocolEntrances().openProtocolDetails(navigator, id));
}

void SecuredProtocolScreen::rebuild()
{
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of the tree at once, so that nothing finds the old sections.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    send_ = nullptr;
    sendBusy_ = nullptr;
    column_->addWidget(header());
    column_->addWidget(banner());
    column_->addWidget(checklist());
    if (loadError_) {
        auto* error =
            new views::ErrorPanel(QStringLiteral("Nie udało się wczytać danych protokołu."),
                                  *loadError_, [this] { views::spawn(this, load()); });
        error->setObjectName(QStringLiteral("securedLoadError"));
        column_->addWidget(error);
    } else if (loaded_) {
        column_->addWidget(completeness());
    }
    column_->addWidget(actions());
    column_->addWidget(facts());
    column_->addWidget(securityPanel());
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
    if (integrity_) {
        if (integrity_->status == store::ProtocolIntegrityStatus::valid) {
            auto* pill = new views::StatusPill(QStringLiteral("Zweryfikowano"), StatusTone::success,
                                               Glyph::shield);
            pill->setObjectName(QStringLiteral("securedVerified"));
            layout->addWidget(pill, 0, Qt::AlignHCenter);
        } else {
            QLabel* warning = theme::makeLabel(integrity_->message, theme::TextRole::bodyMedium);
            warning->setObjectName(QStringLiteral("securedIntegrityWarning"));
            warning->setWordWrap(true);
            warning->setAlignment(Qt::AlignCenter);
            const views::ToneColors tone = views::toneColors(StatusTone::warning);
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
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) {
            card->body()->addWidget(theme::makeDivider());
        }
        card->body()->addWidget(checkLine(lines[i], QStringLiteral("checklistLine%1").arg(i + 1),
                                          i == 1 ? photoCheck.success : std::optional(true)));
    }
    return card;
}

QWidget* SecuredProtocolScreen::completeness()
{
    const int covered = coveredRecommendedAngles(photos_);
    const bool complete = covered >= 10;
    const StatusTone tone = complete ? StatusTone::success : StatusTone::warning;
    const QColor colour = views::toneColors(tone).foreground;
    auto* card = new views::SurfaceCard(nullptr, 16, colour);
    card->setObjectName(QStringLiteral("shotCompleteness"));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* icon = new views::IconView(complete ? Glyph::checkCircle : Glyph::warning, colour, 20);
    icon->setFilled(complete);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(
        theme::makeLabel(QStringLiteral("Kompletność ujęć"), theme::TextRole::titleMedium));
    QLabel* text = theme::makeLabel(shotCompletenessText(covered), theme::TextRole::bodyMedium);
    text->setObjectName(QStringLiteral("shotCompletenessText"));
    text->setWordWrap(true);
    texts->addWidget(text);
    row->addLayout(texts, 1);
    card->body()->addLayout(row);
    return card;
}

QWidget* SecuredProtocolScreen::actions()
{
    auto* box = new QWidget;
    auto* wrap = new views::WrapLayout(box, 10, 10);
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
        if (opening_) {
            return;
        }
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

QWidget* SecuredProtocolScreen::facts()
{
    auto* card = new views::SurfaceCard(nullptr, 16);
    card->setObjectName(QStringLiteral("securedFacts"));
    card->body()->setSpacing(14);
    auto* box = new QWidget;
    auto* wrap = new views::WrapLayout(box, 16, 14);
    const std::optional<store::DateTime> closed = protocol_.finalizedAt();
    const QString dash = QStringLiteral("—");
    wrap->addWidget(fact(Glyph::file, QStringLiteral("Numer"), protocol_.documentNumber(), true,
                         QStringLiteral("factNumber")));
    wrap->addWidget(fact(Glyph::clock, QStringLiteral("Zamknięto"),
                         closed ? localText(*closed, QStringLiteral("d MMMM yyyy, HH:mm")) : dash,
                         false, QStringLiteral("factClosed")));
    wrap->addWidget(fact(Glyph::person, QStringLiteral("Klient"),
                         client_ ? client_->fullName() : dash, false,
                         QStringLiteral("factClient")));
    wrap->addWidget(fact(Glyph::vehicles, QStringLiteral("Pojazd"),
                         vehicle_ ? vehicle_->registrationNumber() : dash, true,
                         QStringLiteral("factVehicle")));
    card->body()->addWidget(box);
    auto* pill = new views::StatusPill(QStringLiteral("Zamknięty"), StatusTone::neutral);
    pill->setObjectName(QStringLiteral("securedClosedPill"));
    card->body()->addWidget(pill, 0, Qt::AlignLeft);
    return card;
}

QWidget* SecuredProtocolScreen::securityPanel()
{
    auto* card = new views::SurfaceCard(nullptr, 16);
    card->setObjectName(QStringLiteral("documentSecurity"));
    card->body()->setSpacing(12);
    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(new views::IconView(Glyph::shield, c::success, 22), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(
        theme::makeLabel(QStringLiteral("Dokument zabezpieczony"), theme::TextRole::titleMedium));
    QLabel* text = theme::makeLabel(
        QStringLiteral("Ten protokół i cała jego dokumentacja są zapisane lokalnie na tym "
                       "komputerze i nie da się ich już po cichu zmienić."),
        theme::TextRole::bodySmall);
    text->setWordWrap(true);
    texts->addWidget(text);
    head->addLayout(texts, 1);
    card->body()->addLayout(head);

    auto* bullets = new QWidget;
    auto* wrap = new views::WrapLayout(bullets, 18, 8);
    for (const char* line : {"Podpisany kryptograficznie", "Niezmienny po zamknięciu",
                             "Dane wyłącznie lokalnie", "Historia w dzienniku audytu"}) {
        wrap->addWidget(bullet(QString::fromUtf8(line)));
    }
    card->body()->addWidget(bullets);

    if (!events_.empty()) {
        card->body()->addWidget(theme::makeDivider());
        card->body()->addWidget(theme::makeLabel(QStringLiteral("HISTORIA TEGO DOKUMENTU"),
                                                 theme::TextRole::labelSmall));
        auto* history = new QWidget;
        history->setObjectName(QStringLiteral("securedHistory"));
        auto* list = new QVBoxLayout(history);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(6);
        for (const store::AuditEvent& event : events_) {
            auto* row = new QHBoxLayout;
            row->setSpacing(8);
            QLabel* time =
                theme::makeLabel(localText(event.timestamp(), QStringLiteral("dd.MM.yyyy HH:mm")),
                                 theme::TextRole::bodySmall);
            time->setFixedWidth(130);
            row->addWidget(time, 0, Qt::AlignTop);
            QLabel* line = theme::makeLabel(views::auditEventLine(event.action(), event.details()),
                                            theme::TextRole::bodyMedium);
            line->setObjectName(QStringLiteral("historyLine"));
            line->setWordWrap(true);
            row->addWidget(line, 1);
            list->addLayout(row);
        }
        card->body()->addWidget(history);
    }
    return card;
}

}  // namespace welmora::protocols
