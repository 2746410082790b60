/*
 * Builds the wizard's signing page and runs the closing of the protocol from it. The constructor
 * stacks the cards, then connects the pad and the watch of the damage markers. Pad, check box and
 * closing set flags that refresh turns into enabled states, texts and colours. closeProtocol
 * checks confirmation and signature, exports the strokes as PNG and awaits closeProtocolSequence;
 * the result goes to state_.onClosed, a failure to setError. The cards and the bar must exist
 * before refresh or showMarkers runs, as both use widgets made there.
 */
#include "protocols/ui/SignatureStep.h"

#include "protocols/core/ClosingDocuments.h"
#include "protocols/core/ClosingTexts.h"
#include "protocols/core/ProtocolClosing.h"
#include "protocols/core/ProtocolWizardState.h"
#include "protocols/ui/ClickableLabel.h"
#include "protocols/ui/ReturnDifferences.h"
#include "protocols/ui/SignaturePad.h"
#include "protocols/ui/StepBar.h"
#include "protocols/ui/StepScrollPage.h"
#include "services/AppServices.h"
#include "store/records/ErrorText.h"
#include "store/records/UserErrorText.h"
#include "views/async/BindWatch.h"
#include "views/async/Spawn.h"
#include "views/theme/Icons.h"
#include "views/theme/StatusTone.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/BusyIndicator.h"
#include "views/widgets/IconLabel.h"
#include "views/widgets/InitialsAvatar.h"
#include "views/widgets/LabelValueRow.h"
#include "views/widgets/RegistrationPlateBadge.h"
#include "views/widgets/SectionHeader.h"
#include "views/widgets/SectionTitle.h"
#include "views/widgets/SurfaceCard.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace welmora::protocols {

namespace c = views::theme::colors;
namespace theme = views::theme;
using views::icons::Glyph;

namespace {

// Shared by the scrolled column and the bar's inner row, so that both stop growing at the same
// width.
constexpr int kColumnWidth = 820;

QString vehicleName(const std::optional<store::Vehicle>& vehicle)
{
    if (!vehicle) {
        return {};
    }
    // Trimming drops the space left over when one part is absent: no make and the model "A" give "
    // A", shown as "A".
    return (vehicle->make().value_or(QString()) + QLatin1Char(' ') +
            vehicle->model().value_or(QString()))
        .trimmed();
}

}  // namespace

// draft_ is a copy taken here, so a later change of the wizard's draft does not show on this page;
// without a draft it is a default Protocol. services_ and state_ are references and must outlive
// the step.
SignatureStep::SignatureStep(const WizardStepContext& context, QWidget* parent)
    : QWidget(parent),
      services_(context.services),
      state_(context.state),
      draft_(context.state.draft().value_or(store::Protocol()))
{
    setObjectName(QStringLiteral("signatureStep"));
    QVBoxLayout* column = makeStepScrollPage(this, kColumnWidth);
    column->addWidget(summaryCard());
    if (asksForConfirmation()) {
        // asksForConfirmation has just checked that issue() holds a value, so it can be
        // dereferenced. Otherwise differences_, confirm_ and confirmCard_ stay null, which
        // showMarkers, focusEntry and refresh test for.
        differences_ = new ReturnDifferences(draft_, *state_.issue());
        column->addWidget(differences_);
        column->addWidget(confirmationCard());
    }
    column->addWidget(new views::SectionTitle(QStringLiteral("Podpis klienta")));
    // Creates pad_ and clear_, which the connection below and refresh need.
    column->addWidget(signatureCard());

    errorBox_ = theme::makeLabel({}, theme::TextRole::bodyMedium);
    errorBox_->setObjectName(QStringLiteral("signatureError"));
    errorBox_->setWordWrap(true);
    errorBox_->setStyleSheet(
        QStringLiteral(
            "QLabel { background: %1; color: %2; border-radius: 6px; padding: 10px 12px; }")
            .arg(c::dangerContainer.name(), c::error.name()));
    backToPhotos_ = new QPushButton(QStringLiteral("Wróć do zdjęć"));
    backToPhotos_->setObjectName(QStringLiteral("backToPhotos"));
    theme::setVariant(backToPhotos_, "outlined");
    backToPhotos_->setCursor(Qt::PointingHandCursor);
    backToPhotos_->setIcon(views::icons::icon(Glyph::arrowLeft, c::accent, 16));
    connect(backToPhotos_, &QPushButton::clicked, this,
            [this] { views::spawn(this, state_.back()); });
    errorArea_ = new QWidget;
    auto* errorColumn = new QVBoxLayout(errorArea_);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    errorColumn->setSpacing(8);
    errorColumn->addWidget(errorBox_);
    errorColumn->addWidget(backToPhotos_, 0, Qt::AlignLeft);
    // Hidden as a whole until setError has a text, so that the column leaves no gap for it.
    errorArea_->hide();
    column->addWidget(errorArea_);

    auto* note = new views::SurfaceCard(nullptr, 14);
    auto* noteText = new views::IconLabel(
        Glyph::info, c::textMuted,
        QStringLiteral("Po zamknięciu protokół nie będzie już edytowalny. Zostanie wygenerowany "
                       "dokument PDF, a wszelkie późniejsze zmiany trzeba będzie udokumentować "
                       "osobną korektą."));
    note->body()->addWidget(noteText);
    column->addWidget(note);

    // makeStepScrollPage has put this layout on the step, with the scroll area in it. The bar goes
    // below that area and so stays in place while the column scrolls.
    if (auto* outer = qobject_cast<QVBoxLayout*>(layout())) {
        outer->setSpacing(0);
        outer->addWidget(bottomBar());
    }

    // The signal comes with every new point, but the page depends only on whether the pad is
    // empty, so a long stroke refreshes it once. The first stroke also clears an error that asked
    // for the signature and leaves other errors standing.
    connect(pad_, &SignaturePad::changed, this, [this] {
        const bool strokes = !pad_->isEmpty();
        if (strokes != hasStrokes_) {
            hasStrokes_ = strokes;
            if (strokes && missing_ == Missing::signature) {
                setError(std::nullopt);
            }
            refresh();
        }
    });
    // Without a draft id there is nothing to watch, and the damage count stays at its initial
    // zero.
    if (!draft_.id().isEmpty()) {
        auto* markers = services_.damageMarkers.watchForProtocol(this, draft_.id());
        views::bindWatch(
            this, markers,
            views::WatchHandlers<std::vector<store::DamageMarker>>{
                [this](const std::vector<store::DamageMarker>& value) { showMarkers(value); }, {}});
    }
    // Comes last because it uses clear_, close_ and closeBusy_ without null checks.
    refresh();
}

// The check box has precedence where there is one. A disabled entry could not take the focus, so
// the step itself gets it, for example when there is no check box and close_ is off during a
// closing.
void SignatureStep::focusEntry()
{
    QWidget* entry = confirm_ ? static_cast<QWidget*>(confirm_) : close_;
    (entry && entry->isEnabled() ? entry : static_cast<QWidget*>(this))
        ->setFocus(Qt::OtherFocusReason);
}

// Read from state_ at each call: the constructor uses it to build the card, closeProtocol to
// demand the tick.
bool SignatureStep::asksForConfirmation() const
{
    return state_.isReturn() && state_.issue().has_value();
}

QWidget* SignatureStep::summaryCard()
{
    auto* card = new views::SurfaceCard(nullptr, 16);
    card->setObjectName(QStringLiteral("signatureSummary"));
    card->body()->setSpacing(12);
    const std::optional<store::Client>& client = state_.client();
    const QString name = client ? client->fullName() : QString();
    auto* parties = new QHBoxLayout;
    parties->setSpacing(12);
    parties->addWidget(new views::InitialsAvatar(name, 40));
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    QLabel* nameLabel = theme::makeLabel(name, theme::TextRole::titleMedium);
    nameLabel->setObjectName(QStringLiteral("signatureClientName"));
    names->addWidget(nameLabel);
    const QString phone = client ? client->phone().value_or(QString()) : QString();
    if (!phone.isEmpty()) {
        names->addWidget(theme::makeLabel(phone, theme::TextRole::bodySmall));
    }
    parties->addLayout(names, 1);
    if (state_.vehicle()) {
        parties->addWidget(
            new views::RegistrationPlateBadge(state_.vehicle()->registrationNumber(), true), 0,
            Qt::AlignVCenter);
    }
    card->body()->addLayout(parties);
    card->body()->addWidget(theme::makeDivider());

    auto* rows = new QVBoxLayout;
    rows->setSpacing(views::LabelValueRow::spacing);
    // For a draft without an id the row gets an empty text instead of a number.
    const std::optional<qint64> mileage = draft_.id().isEmpty() ? std::nullopt : draft_.mileageKm();
    rows->addWidget(
        new views::LabelValueRow(QStringLiteral("Numer dokumentu"), draft_.documentNumber()));
    rows->addWidget(
        new views::LabelValueRow(QStringLiteral("Pojazd"), vehicleName(state_.vehicle())));
    rows->addWidget(new views::LabelValueRow(
        QStringLiteral("Przebieg"),
        mileage ? QString::number(*mileage) + QStringLiteral(" km") : QString()));
    rows->addWidget(new views::LabelValueRow(QStringLiteral("Poziom paliwa"),
                                             draft_.fuelLevel().value_or(QString())));
    // Starts at zero; showMarkers replaces the text through damage_ once the watch delivers.
    auto* damage = new views::LabelValueRow(QStringLiteral("Uszkodzenia"), damageCountText(0));
    damage_ = damage->valueLabel();
    damage_->setObjectName(QStringLiteral("signatureDamageCount"));
    rows->addWidget(damage);
    card->body()->addLayout(rows);
    return card;
}

QWidget* SignatureStep::confirmationCard()
{
    auto* card = new views::SurfaceCard(nullptr, 14);
    confirmCard_ = card;
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    confirm_ = new QCheckBox;
    confirm_->setObjectName(QStringLiteral("returnConfirmation"));
    confirm_->setCursor(Qt::PointingHandCursor);
    row->addWidget(confirm_, 0, Qt::AlignTop);
    // A check box does not wrap its text: the sentence is a label beside it
    // that ticks the box when clicked.
    auto* text = new ClickableLabel(
        QStringLiteral("Potwierdzam, że przejrzałem/-am powyższe porównanie stanu pojazdu z "
                       "klientem przed zamknięciem protokołu."),
        [this] { confirm_->toggle(); });
    text->setObjectName(QStringLiteral("returnConfirmationText"));
    text->setFont(theme::fontPx(13.5, QFont::Medium));
    text->setWordWrap(true);
    text->setCursor(Qt::PointingHandCursor);
    row->addWidget(text, 1);
    card->body()->addLayout(row);
    // A click on the box and one on the sentence both end in this signal, so confirmed_ is set in
    // one place. Ticking clears just the error that asked for it; unticking brings the warning
    // accent back through refresh.
    connect(confirm_, &QCheckBox::toggled, this, [this](bool checked) {
        confirmed_ = checked;
        if (checked && missing_ == Missing::confirmation) {
            setError(std::nullopt);
        }
        refresh();
    });
    return card;
}

QWidget* SignatureStep::signatureCard()
{
    auto* card = new views::SurfaceCard(nullptr, 16);
    card->body()->setSpacing(14);
    clear_ = new QPushButton(QStringLiteral("Wyczyść"));
    clear_->setObjectName(QStringLiteral("signatureClear"));
    clear_->setIcon(views::icons::icon(Glyph::undo, c::accent, 16));
    theme::setVariant(clear_, "text");
    clear_->setCursor(Qt::PointingHandCursor);
    card->body()->addWidget(new views::SectionHeader(
        Glyph::edit, QStringLiteral("Potwierdzenie klienta"),
        QStringLiteral("Myszą, rysikiem lub palcem (na ekranie dotykowym) — klient potwierdza "
                       "stan pojazdu opisany w protokole. Po podpisie dokument zamyka się i nie "
                       "da się go już po cichu zmienić."),
        clear_));
    pad_ = new SignaturePad;
    card->body()->addWidget(pad_);
    // Clearing emits changed, and the constructor's handler then resets hasStrokes_ and disables
    // this button.
    connect(clear_, &QPushButton::clicked, this, [this] { pad_->clear(); });
    return card;
}

QWidget* SignatureStep::bottomBar()
{
    auto* bar = new StepBar;
    bar->setObjectName(QStringLiteral("signatureBar"));
    auto* centre = new QHBoxLayout(bar);
    centre->setContentsMargins(24, 12, 24, 12);
    auto* inner = new QWidget;
    inner->setMaximumWidth(kColumnWidth);
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    close_ = new QPushButton(QStringLiteral("Zamknij protokół i wygeneruj PDF"));
    close_->setObjectName(QStringLiteral("closeProtocol"));
    theme::setVariant(close_, "filled");
    close_->setCursor(Qt::PointingHandCursor);
    close_->setIconSize(QSize(16, 16));
    closeBusy_ = new views::ButtonBusyIcon(close_, c::onAccent, 16, 2);
    closeBusy_->setIdleIcon(views::icons::icon(Glyph::lock, c::onAccent, 16));
    // Measured while the longer idle text is set, so that the button does not shrink when refresh
    // swaps in the busy text.
    close_->setMinimumWidth(close_->sizeHint().width());
    row->addWidget(close_);
    centre->addStretch(1);
    // A stretch of 1000 against 1 on either side gives the inner row nearly all the width up to
    // its maximum; beyond that the outer stretches share the rest and centre it.
    centre->addWidget(inner, 1000);
    centre->addStretch(1);
    connect(close_, &QPushButton::clicked, this, [this] { views::spawn(this, closeProtocol()); });
    return bar;
}

void SignatureStep::showMarkers(const std::vector<store::DamageMarker>& markers)
{
    damage_->setText(damageCountText(static_cast<int>(markers.size())));
    if (differences_) {
        differences_->showMarkers(markers);
    }
}

// Keeps the flag, the wizard's state and the widgets in step. A way out of closeProtocol that
// stays on the page must call it with false, or the closing button remains disabled.
void SignatureStep::setBusy(bool busy)
{
    busy_ = busy;
    state_.setStepBusy(busy);
    refresh();
}

// Shows the error, or hides its area for nullopt. It also resets missing_, so a caller whose error
// can be cleared by an action sets missing_ after this call, not before.
void SignatureStep::setError(std::optional<QString> error, bool photosBroken)
{
    error_ = std::move(error);
    missing_ = Missing::nothing;
    errorBox_->setText(error_.value_or(QString()));
    backToPhotos_->setVisible(error_.has_value() && photosBroken);
    errorArea_->setVisible(error_.has_value());
    if (error_) {
        // Shown under the pad, which may lie below the fold: brought into view
        // once the layout has made room for it.
        QTimer::singleShot(0, this, [this] {
            // The name is the one makeStepScrollPage gives its area. As the step is the timer's
            // context, the call is dropped if the step is destroyed first.
            if (auto* scroll = findChild<QScrollArea*>(QStringLiteral("stepScroll"))) {
                scroll->ensureWidgetVisible(errorArea_, 0, 24);
            }
        });
    }
}

// Derives the widgets from the flags, so code that changes busy_, hasStrokes_ or confirmed_ calls
// it afterwards. The closing button depends on busy_ alone: a missing tick or signature is
// answered with an error on pressing, not with a disabled button.
void SignatureStep::refresh()
{
    clear_->setEnabled(!busy_ && hasStrokes_);
    close_->setEnabled(!busy_);
    closeBusy_->setBusy(busy_);
    close_->setText(busy_ ? QStringLiteral("Generowanie dokumentu…")
                          : QStringLiteral("Zamknij protokół i wygeneruj PDF"));
    if (confirmCard_) {
        auto* card = static_cast<views::SurfaceCard*>(confirmCard_);
        card->setAccent(
            views::toneColors(confirmed_ ? views::StatusTone::success : views::StatusTone::warning)
                .foreground);
    }
}

QCoro::Task<void> SignatureStep::closeProtocol()
{
    // The button is disabled while busy, but the method is public, and a second call during the
    // await would start another closing.
    if (busy_) {
        co_return;
    }
    // Checked before the signature, so with both missing the user is asked for the tick first.
    if (asksForConfirmation() && !confirmed_) {
        setError(
            QStringLiteral("Zaznacz, że porównałeś/-aś stan pojazdu z klientem przed "
                           "zamknięciem protokołu zwrotu."));
        missing_ = Missing::confirmation;
        co_return;
    }
    if (pad_->isEmpty()) {
        setError(
            QStringLiteral("Poproś klienta o złożenie podpisu w polu powyżej przed "
                           "zamknięciem protokołu."));
        missing_ = Missing::signature;
        co_return;
    }
    // Set before the await below, so that a call arriving in the meantime stops at the guard
    // above.
    setBusy(true);
    setError(std::nullopt);
    // Strokes drawn from here on reach neither the image nor the document.
    const std::optional<QByteArray> png = pad_->exportPng();
    if (!png) {
        setBusy(false);
        setError(closingFailureText(QStringLiteral("Nie udało się odczytać podpisu z pola.")));
        co_return;
    }
    services::AppServices& s = services_;
    // Held here so that a replaced seam lives as long as this closing.
    const std::shared_ptr<ClosingDocuments> documents = s.closingDocuments;
    const ClosingServices closing = s.closingServices(*documents);
    ClosingRequest request{draft_.id(), *png, state_.issuePhotos(), state_.issueMarkers(),
                           state_.issue()};
    const std::shared_ptr<ClosingMemory> memory = state_.closingMemory();
    // The step may be destroyed while the sequence is awaited. From the await up to the test of
    // self only locals are touched; the outcome is stored in them and shown afterwards.
    QPointer<SignatureStep> self(this);
    std::optional<store::Protocol> finalized;
    std::optional<QString> failure;
    std::optional<QString> brokenPhotos;
    try {
        finalized = co_await closeProtocolSequence(closing, std::move(request), memory);
    } catch (const BrokenPhotoEvidenceException& e) {
        // Kept apart from other failures because this error also offers the button back to the
        // photos.
        brokenPhotos = e.message();
    } catch (...) {
        failure = store::userErrorTextLogged(std::current_exception());
    }
    if (!self) {
        co_return;
    }
    if (brokenPhotos) {
        setBusy(false);
        setError(*brokenPhotos, true);
        co_return;
    }
    // Once this test is passed as well, neither handler has run, so finalized holds a value. After
    // a failure the button is enabled again and the strokes are still on the pad for another try.
    if (failure) {
        setBusy(false);
        setError(closingFailureText(*failure));
        co_return;
    }
    // Busy stays: the wizard leaves the screen now.
    state_.onClosed(*finalized);
}

}  // namespace welmora::protocols
