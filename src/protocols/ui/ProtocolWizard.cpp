/*
 * Builds the wizard screen around a `ProtocolWizardState` and redraws it from that state. Clicks
 * and Escape only start coroutines on the state; it answers with signals, and `refresh` then
 * carries it into the header, the error band, the bottom bar, the preview and the step.
 * `showContent` replaces the step's widget only when the wanted content differs from
 * `shownContent_`. The streams and connections have to be in place before the state is started and
 * the first step is built. `runWizard` pushes the screen on a navigator and reads from the state
 * how it ended.
 */
#include "protocols/ui/ProtocolWizard.h"

#include "protocols/core/VehicleStatusBoard.h"
#include "protocols/core/WizardRules.h"
#include "protocols/ui/ClosingHandOff.h"
#include "protocols/ui/LeaveDraftDialog.h"
#include "protocols/ui/ProtocolPreviewPanel.h"
#include "protocols/ui/WizardBottomBar.h"
#include "protocols/ui/WizardHeader.h"
#include "protocols/ui/WizardStepBody.h"
#include "services/AppServices.h"
#include "services/VehicleStatusFeed.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/navigation/Snackbar.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/Accessibility.h"
#include "views/widgets/BusyIndicator.h"
#include "views/widgets/TabOrder.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace welmora::protocols {

namespace c = views::theme::colors;
using views::icons::Glyph;

namespace {

// Shares `shownContent_` with the step numbers, so it must equal none of them, nor the -2 that
// forces a rebuild.
constexpr int kProgressContent = -1;

// The band of the error banner, tinted in the danger colours.
class ErrorBand : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The border is the band's own last pixel row: y = 39 in a band 40 px high.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), c::dangerContainer);
        p.fillRect(QRect(0, height() - 1, width(), 1), c::border);
    }
};

// Keeps a band over the top edge of the widget it watches, as wide as it and
// as tall as the band's text needs, so that the band showing or changing its
// text moves nothing below it.
class TopBandPlacer : public QObject {
public:
    // The band must already be a child of `host`, because `place` measures against the band's
    // parent. As a child of `host`, the placer goes when the host goes.
    TopBandPlacer(QWidget* band, QWidget* host) : QObject(host), band_(band)
    {
        host->installEventFilter(this);
        band->installEventFilter(this);
    }

    // The text wraps, so a narrower host gives a taller band; the height is therefore asked for
    // the host's current width. Raising keeps the band above its siblings in the host.
    void place()
    {
        const QWidget* host = band_->parentWidget();
        const int h = band_->hasHeightForWidth() ? band_->heightForWidth(host->width())
                                                 : band_->sizeHint().height();
        band_->setGeometry(0, 0, host->width(), h);
        band_->raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The host's resize changes the width, and the band's layout request or show may change
        // its height. The band's own resize is left out, since `place` itself causes it.
        const QEvent::Type type = event->type();
        if ((watched == parent() && type == QEvent::Resize) ||
            (watched == band_ && (type == QEvent::LayoutRequest || type == QEvent::Show))) {
            place();
        }
        // The events are only watched: the host and the band still handle them.
        return false;
    }

private:
    QWidget* band_;
};

}  // namespace

ProtocolWizard::ProtocolWizard(services::AppServices& services, WizardInput input, QWidget* parent)
    : QWidget(parent),
      services_(services),
      state_(new ProtocolWizardState(
          std::move(input),
          WizardStore{services.protocols, services.photos, services.damageMarkers, services.clock,
                      services.seams.dataDir},
          this))
{
    setObjectName(QStringLiteral("protocolWizard"));
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    header_ = new WizardHeader;
    layout->addWidget(header_);

    // Must run before `addContent`, which moves the banner into the content widget.
    buildErrorBanner();

    addContent(layout);

    bottomBar_ = new WizardBottomBar;
    layout->addWidget(bottomBar_);

    // Each step is made with `streams_`, so the streams are set up before the first `refresh` can
    // build one.
    streams_.clients = services_.clients.watchAll(this);
    streams_.vehicles = services_.vehicles.watchAll(this);
    streams_.statuses = new VehicleStatusBoard(this);
    services::feedVehicleStatuses(services_, *streams_.statuses);
    // Travels to the steps inside `streams_`, so that a step can have failed lists loaded anew.
    streams_.reload = [this] {
        reloadStreams();
    };

    // Connected before `start`, so that a signal sent while it runs is not missed.
    wireState();

    views::spawn(this, state_->start());
    // Shows the state as it stands now, without waiting for a first `changed`.
    refresh();
}

void ProtocolWizard::buildErrorBanner()
{
    // Made without a parent; `addContent` gives it one once the content widget exists.
    errorBanner_ = new ErrorBand;
    errorBanner_->setObjectName(QStringLiteral("wizardErrorBanner"));
    auto* bannerRow = new QHBoxLayout(errorBanner_);
    bannerRow->setContentsMargins(24, 10, 16, 10);
    bannerRow->setSpacing(10);
    auto* warning = new views::IconView(Glyph::warning, c::error, 18, errorBanner_);
    warning->setFilled(true);
    bannerRow->addWidget(warning, 0, Qt::AlignTop);
    errorText_ = views::theme::makeLabel({}, views::theme::TextRole::bodyMedium);
    errorText_->setObjectName(QStringLiteral("wizardErrorText"));
    errorText_->setFont(views::theme::fontPx(13));
    views::theme::setTone(errorText_, "error");
    errorText_->setWordWrap(true);
    bannerRow->addWidget(errorText_, 1);
    auto* dismiss = new QToolButton;
    dismiss->setObjectName(QStringLiteral("wizardErrorClose"));
    views::setIconTip(dismiss, QStringLiteral("Zamknij"));
    dismiss->setIcon(views::icons::icon(Glyph::close, c::error, 16));
    dismiss->setCursor(Qt::PointingHandCursor);
    views::theme::setVariant(dismiss, "icon");
    bannerRow->addWidget(dismiss, 0, Qt::AlignTop);
    // Hidden explicitly, so that showing the wizard does not show it along with the other
    // children.
    errorBanner_->hide();
    // Clears the error in the state instead of hiding the band: `refresh` sets the band's
    // visibility from the state and would bring it back.
    connect(dismiss, &QToolButton::clicked, this, [this] { state_->clearError(); });
}

void ProtocolWizard::addContent(QVBoxLayout* layout)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("wizardContent"));
    auto* contentRow = new QHBoxLayout(content);
    contentRow->setContentsMargins(0, 0, 0, 0);
    contentRow->setSpacing(0);
    auto* stepHost = new QWidget;
    contentLayout_ = new QVBoxLayout(stepHost);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentRow->addWidget(stepHost, 1);
    previewDivider_ = views::theme::makeDivider(nullptr, Qt::Vertical);
    contentRow->addWidget(previewDivider_);
    preview_ = new ProtocolPreviewPanel;
    contentRow->addWidget(preview_);
    // Both stay hidden until `resizeEvent` finds the wizard wide enough.
    previewDivider_->hide();
    preview_->hide();
    layout->addWidget(content, 1);
    // The error floats over the top of the step instead of pushing it down.
    errorBanner_->setParent(content);
    // Comes after the band's move to `content`, which the placer reads as the band's parent. No
    // pointer is kept, as `content` owns the placer.
    new TopBandPlacer(errorBanner_, content);
}

void ProtocolWizard::wireState()
{
    // The question is a coroutine that waits for a dialog, and the wizard may be deleted
    // meanwhile. It is therefore static and gets a `QPointer` in place of `this`.
    state_->setLeaveQuestion([this](QString documentNumber) {
        return askLeave(QPointer<QWidget>(this), std::move(documentNumber));
    });
    connect(state_, &ProtocolWizardState::changed, this, &ProtocolWizard::refresh);
    // Refreshes the header alone; the preview, the bottom bar and the step are left as they are.
    connect(state_, &ProtocolWizardState::textsChanged, this,
            [this] { header_->showTexts(*state_); });
    connect(state_, &ProtocolWizardState::closeRequested, this, &ProtocolWizard::closeScreen);
    connect(state_, &ProtocolWizardState::closed, this, &ProtocolWizard::handOver);
    connect(state_, &ProtocolWizardState::refusedWhileStepBusy, this, [this] {
        views::Snackbar::show(this, QStringLiteral("Poczekaj, aż zakończy się bieżąca operacja."));
    });
    // The click does not close the screen itself; `closeScreen` runs when the state asks for it.
    connect(header_, &WizardHeader::closeClicked, this,
            [this] { views::spawn(this, state_->leave()); });
    connect(bottomBar_, &WizardBottomBar::backClicked, this,
            [this] { views::spawn(this, state_->back()); });
    connect(bottomBar_, &WizardBottomBar::nextClicked, this,
            [this] { views::spawn(this, state_->next()); });
}

ProtocolWizard::~ProtocolWizard() = default;

void ProtocolWizard::refresh()
{
    // Comes first, because the accessible name is read from the header's title label.
    header_->showState(*state_);
    // What a screen reader names while the wizard or its step holds the focus.
    setAccessibleName(header_->titleLabel()->text());
    const std::optional<QString>& error = state_->error();
    errorBanner_->setVisible(error.has_value());
    errorText_->setText(error.value_or(QString()));
    bottomBar_->showState(*state_);
    // A hidden preview is not kept up to date; `resizeEvent` fills it before it appears.
    if (showsPreview()) {
        preview_->showState(*state_);
    }
    showContent();
}

// At a width of 1359 there is no preview, at 1360 there is.
bool ProtocolWizard::showsPreview() const
{
    return width() >= kPreviewFromWidth;
}

void ProtocolWizard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool wide = showsPreview();
    // Acts only when the width crosses the limit: 1300 to 1400 shows the preview, 1400 to 1500
    // changes nothing. `isVisibleTo` is used because `isVisible` would be false for as long as the
    // wizard itself is not on screen.
    if (wide != preview_->isVisibleTo(this)) {
        if (wide) {
            preview_->showState(*state_);
        }
        preview_->setVisible(wide);
        previewDivider_->setVisible(wide);
    }
}

void ProtocolWizard::reloadStreams()
{
    // Only a stream that failed is replaced. It is deleted later, not at once, since the call may
    // come from a step still connected to it.
    if (streams_.clients && streams_.clients->hasError()) {
        streams_.clients->deleteLater();
        streams_.clients = services_.clients.watchAll(this);
    }
    if (streams_.vehicles && streams_.vehicles->hasError()) {
        streams_.vehicles->deleteLater();
        streams_.vehicles = services_.vehicles.watchAll(this);
    }
    // The step listens to the lists it was made with.
    shownContent_ = -2;
    // Without the -2 a rebuild of step 3 would compare 3 with 3 and return early.
    showContent();
}

// False before there is a draft and again once the state has finished.
bool ProtocolWizard::hasUnsavedChanges() const
{
    // A draft is asked about even when every edit is stored: it may be discarded.
    return state_->draft().has_value() && !state_->hasFinished();
}

QCoro::Task<bool> ProtocolWizard::confirmLeave()
{
    // The wizard may be deleted while `leave` waits for its answer, so no member is touched
    // afterwards without this check.
    QPointer<ProtocolWizard> self(this);
    co_await state_->leave();
    // A wizard that is gone counts as left; one still there counts as left only if its state has
    // finished.
    co_return !self || self->state_->hasFinished();
}

void ProtocolWizard::keyPressEvent(QKeyEvent* event)
{
    // Only plain Escape leaves; with a modifier held the key goes to the base class. Accepting the
    // event keeps it from also reaching the parent.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        views::spawn(this, state_->leave());
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProtocolWizard::focusEntry()
{
    // The wizard takes the focus first, so that it stays within this screen if the step offers no
    // entry.
    setFocus(Qt::OtherFocusReason);
    views::focusEntryOf(step_);
}

// Steps get this as a callback. False means that the focus did not move, because the button is
// hidden or disabled.
bool ProtocolWizard::focusNext()
{
    QPushButton* next = bottomBar_->nextButton();
    if (!next->isVisible() || !next->isEnabled()) {
        return false;
    }
    next->setFocus(Qt::OtherFocusReason);
    return true;
}

bool ProtocolWizard::focusNextPrevChild(bool next)
{
    // A step builds its controls as its data arrives, after the bottom bar:
    // Tab follows what is shown, not the order the controls were made in.
    views::setReadingTabOrder(this);
    return QWidget::focusNextPrevChild(next);
}

void ProtocolWizard::showContent()
{
    // Runs on each `refresh`. When the content is unchanged, the early return keeps the step's
    // widget with its focus and whatever was entered in it.
    const int wanted = state_->showsOnlyProgress() ? kProgressContent : state_->step();
    if (wanted == shownContent_) {
        return;
    }
    shownContent_ = wanted;
    // A new step takes the focus from the old one (or from "Dalej"), unless
    // it is elsewhere: a dialog above, another screen.
    const bool takeFocus = isVisible() && views::mayTakeFocus(this);
    if (takeFocus) {
        // Taken before the old step is hidden; otherwise Qt would move the focus from the hidden
        // widget to some other one.
        setFocus(Qt::OtherFocusReason);
    }
    if (step_) {
        // Hidden at once so that it does not share the layout with its successor, but deleted
        // later because the change may have been started by one of its own signals.
        step_->hide();
        step_->deleteLater();
        step_ = nullptr;
    }
    if (progress_) {
        progress_->hide();
        progress_->deleteLater();
        progress_ = nullptr;
    }
    // A focus taken above rests on the wizard during progress, from where the next step can take
    // it over.
    if (wanted == kProgressContent) {
        progress_ = new QWidget;
        progress_->setObjectName(QStringLiteral("wizardProgress"));
        auto* centre = new QVBoxLayout(progress_);
        centre->addWidget(new views::BusyIndicator(28, 3), 0, Qt::AlignCenter);
        contentLayout_->addWidget(progress_);
        progress_->show();
        return;
    }
    step_ = makeWizardStep(wanted, WizardStepContext{services_, *state_, streams_, [this] {
                                                         return focusNext();
                                                     }});
    step_->setAccessibleName(wizardStepLabel(state_->kind(), wanted));
    contentLayout_->addWidget(step_);
    // The layout alone would show the step only on a later turn of the event loop, after
    // `focusEntry` has run.
    step_->show();
    if (takeFocus) {
        focusEntry();
    }
}

void ProtocolWizard::closeScreen()
{
    if (views::Navigator* navigator = views::Navigator::of(this)) {
        // The result is empty: `runWizard` reads the outcome from the wizard's state instead.
        navigator->close(this, std::any{});
    }
}

void ProtocolWizard::handOver(const store::Protocol& finalized)
{
    // Looked up before closing, while the wizard is surely still within its navigator. What
    // follows is spawned on the navigator, since the wizard will be deleted.
    views::Navigator* navigator = views::Navigator::of(this);
    closeScreen();
    if (navigator) {
        views::spawn(navigator, showClosedProtocol(navigator, services_, finalized));
    }
}

QCoro::Task<std::optional<LeaveChoice>> ProtocolWizard::askLeave(QPointer<QWidget> from,
                                                                 QString documentNumber)
{
    views::Navigator* navigator = from ? views::Navigator::of(from) : nullptr;
    // With no wizard or navigator left nobody can be asked, and the state gets no choice.
    if (!navigator) {
        co_return std::nullopt;
    }
    views::OverlayOptions options;
    options.width = 520;
    auto* dialog = new LeaveDraftDialog(documentNumber);
    std::optional<LeaveChoice> choice =
        co_await navigator->showDialog<LeaveChoice>(dialog, options);
    co_return choice;
}

// `from` is read only before the wait, so it may go while the wizard is open. `services` is held
// by reference and must outlive the wizard.
QCoro::Task<WizardEnd> runWizard(QWidget* from, services::AppServices& services, WizardInput input)
{
    views::Navigator* navigator = from ? views::Navigator::of(from) : nullptr;
    if (!navigator) {
        co_return WizardEnd::left;
    }
    auto* wizard = new ProtocolWizard(services, std::move(input));
    // A closed route is deleted only later: the wizard is still there when this resumes.
    QPointer<ProtocolWizard> guard(wizard);
    co_await navigator->push(wizard);
    // A finished protocol also gives `left`, as does a wizard that is gone; only a discarded draft
    // gives `discarded`.
    co_return guard && guard->state().draftDiscarded() ? WizardEnd::discarded : WizardEnd::left;
}

// Completes when the wizard has closed, for callers to whom the ending makes no difference.
QCoro::Task<void> openWizard(QWidget* from, services::AppServices& services, WizardInput input)
{
    const WizardEnd end = co_await runWizard(from, services, std::move(input));
    Q_UNUSED(end);
}

}  // namespace welmora::protocols
