/*
 * Shows one protocol with its title bar, sections and actions, and reloads it after actions that
 * may have changed it. The constructor builds the frame once and starts load(), which fetches the
 * data, stores either it or an error text, and calls rebuild(). That empties the header and body
 * and fills them again for one of three states: loading, failed or loaded. The action buttons run
 * coroutines through busy_, and most of these end in another load(). Since the screen can be
 * destroyed during a wait, they check a QPointer before touching members again.
 */
#include "protocols/ui/ProtocolDetailsScreen.h"

#include "protocols/core/ProtocolDetailsRules.h"
#include "protocols/core/ProtocolWizardState.h"
#include "protocols/ui/AmendmentDialog.h"
#include "protocols/ui/ProtocolDetailsSections.h"
#include "protocols/ui/ProtocolWizard.h"
#include "protocols/ui/TitleBarFit.h"
#include "protocols/ui/documents/DocumentActions.h"
#include "services/AppServices.h"
#include "store/records/Domain.h"
#include "store/records/ErrorText.h"
#include "store/records/UserErrorText.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/navigation/Snackbar.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/Accessibility.h"
#include "views/widgets/BusyIndicator.h"
#include "views/widgets/CopyButton.h"
#include "views/widgets/DetailsFrame.h"
#include "views/widgets/ErrorPanel.h"
#include "views/widgets/ScrollBarRoom.h"
#include "views/widgets/ScrollFocus.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/TabOrder.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace welmora::protocols {

namespace {

namespace c = views::theme::colors;
using views::icons::Glyph;
using views::theme::TextRole;

// The column reaches its maximum in a viewport of 1100 + 2 * 32 = 1164 pixels. At 1264 the two
// stretches take 50 pixels each.
constexpr int kSideMargin = 32;
constexpr int kColumnMaxWidth = 1100;

}  // namespace

ProtocolDetailsScreen::ProtocolDetailsScreen(services::AppServices& services, QString protocolId,
                                             QWidget* parent)
    : QWidget(parent), services_(services), protocolId_(std::move(protocolId))
{
    setObjectName(QStringLiteral("protocolDetailsScreen"));
    scroll_ = new QScrollArea(this);
    scroll_->setWidgetResizable(true);
    views::makeKeyScrollable(scroll_, QStringLiteral("Protokół"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(kSideMargin, 32, kSideMargin, 32);
    row->setSpacing(0);
    // One column that takes the width up to its maximum and stands in the
    // middle of a wider window; it does not move sideways when the scroll
    // bar comes or goes.
    auto* column = new QWidget(inner);
    column->setObjectName(QStringLiteral("detailsColumn"));
    column->setMaximumWidth(kColumnMaxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    body_ = new QVBoxLayout(column);
    body_->setContentsMargins(0, 0, 0, 0);
    body_->setSpacing(0);
    // Only the column grows until it is at its widest; then the two
    // stretches share what is left.
    row->addStretch(0);
    row->addWidget(column, 1);
    row->addStretch(0);
    scroll_->setWidget(inner);
    new views::ScrollBarRoom(scroll_, row, kSideMargin);
    header_ = views::addDetailsFrame(this, scroll_, QMargins(20, 14, 32, 14), 0);
    // The filter goes on the widget that holds the header layout, because the room for the action
    // texts depends on its width and not on that of the screen.
    header_->parentWidget()->installEventFilter(this);

    // Needs scroll_, header_ and body_ in place. It gives the screen content to show while load()
    // waits for the data.
    rebuild();
    views::spawn(this, load());
}

QCoro::Task<void> ProtocolDetailsScreen::open(QWidget* from, services::AppServices& services,
                                              QString protocolId)
{
    // The navigator is looked up first, so no screen is made when there is none to push it on.
    views::Navigator* navigator = views::Navigator::of(from);
    if (!navigator) {
        co_return;
    }
    co_await navigator->push(new ProtocolDetailsScreen(services, std::move(protocolId)));
}

QCoro::Task<void> ProtocolDetailsScreen::load()
{
    // The result is gathered in locals and moved into the members only after the check of self,
    // because the screen may be gone when the wait ends.
    QPointer<ProtocolDetailsScreen> self(this);
    std::optional<ProtocolDetailsData> loaded;
    QString failure;
    try {
        ProtocolDetailsData data = co_await loadProtocolDetails(
            services_.protocols, services_.photos, services_.damageMarkers, services_.seams.dataDir,
            protocolId_);
        loaded = std::move(data);
    } catch (const std::exception& error) {
        failure = store::userErrorTextLogged(error);
    }
    if (!self) {
        co_return;
    }
    // No method here sets this back to true, so a later load leaves the present content on screen
    // until its result arrives, without a spinner.
    loading_ = false;
    if (loaded) {
        data_ = std::move(loaded);
        // Without this, a successful retry would still show the error panel, since buildContent()
        // tests error_ before it uses the data.
        error_.reset();
    } else {
        // The data of an earlier load stays, but is not shown.
        error_ = failure;
    }
    rebuild();
}

void ProtocolDetailsScreen::rebuild()
{
    // The control that had the focus (the action that opened a dialog, say)
    // has it again in the new content, by its name, or the screen has it.
    const views::FocusKeeper keeper(this);
    buildContent();
}

bool ProtocolDetailsScreen::focusNextPrevChild(bool next)
{
    // The content is made anew on every load, and new controls join the end
    // of the focus chain: Tab follows what the screen shows now.
    views::setReadingTabOrder(this);
    return QWidget::focusNextPrevChild(next);
}

void ProtocolDetailsScreen::buildContent()
{
    // Read before the content is cleared, because an emptied body shortens the scroll range and
    // would pull the value down with it.
    const int scrolled = scroll_->verticalScrollBar()->value();
    // The list holds plain pointers to buttons in the header, so it is emptied before they are
    // removed; showBusy() walks the same list.
    actions_.clear();
    views::clearLayout(header_);
    views::clearLayout(body_);

    // The back button is made before the state is looked at, so the user can leave while the data
    // loads or after it failed.
    auto* back = new QToolButton;
    back->setObjectName(QStringLiteral("detailsBack"));
    views::theme::setVariant(back, "icon");
    back->setIcon(views::icons::icon(Glyph::arrowLeft, c::text, 20));
    back->setIconSize(QSize(20, 20));
    views::setIconTip(back, QStringLiteral("Wstecz"));
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, [this] { views::popNoResult(this); });
    header_->addWidget(back);
    header_->addSpacing(12);

    if (loading_) {
        header_->addStretch(1);
        body_->addSpacing(80);
        auto* spinner = new views::BusyIndicator;
        spinner->setObjectName(QStringLiteral("detailsLoading"));
        body_->addWidget(spinner, 0, Qt::AlignHCenter);
        body_->addStretch(1);
        return;
    }
    if (error_ || !data_) {
        header_->addWidget(
            views::theme::makeLabel(QStringLiteral("Protokół"), TextRole::headlineSmall));
        header_->addStretch(1);
        // The retry runs the same load() as the constructor. The panel stays until that load ends
        // and rebuild() replaces it.
        auto* error = new views::ErrorPanel(QStringLiteral("Nie udało się wczytać protokołu."),
                                            error_.value_or(QString()),
                                            [this] { views::spawn(this, load()); });
        error->setObjectName(QStringLiteral("detailsError"));
        body_->addWidget(error);
        body_->addStretch(1);
        return;
    }

    const ProtocolDetailsData& data = *data_;
    buildTitleBar(data);
    // Called here as well as on a resize: new buttons can arrive while the header keeps its width,
    // and then no resize event would come.
    fitTitleBar();
    // A null banner means there is nothing to report, and then its spacing is left out too.
    if (QWidget* banner = makeIntegrityBanner(data.integrity,
                                              failedPhotoNames(data.photos, data.photoIntegrity))) {
        body_->addWidget(banner);
        body_->addSpacing(16);
    }
    body_->addWidget(makePartiesRow(data.client, data.vehicle));
    body_->addSpacing(16);
    body_->addWidget(makeStateCard(data.protocol));
    addEvidenceSections(body_, data, services_);
    body_->addStretch(1);
    // The new content must have its size before the old position is put back, as the scroll bar
    // keeps values within its range. If the view stood at 600 and the new maximum is 400, it ends
    // at 400.
    scroll_->widget()->adjustSize();
    scroll_->verticalScrollBar()->setValue(scrolled);
}

void ProtocolDetailsScreen::buildTitleBar(const ProtocolDetailsData& data)
{
    const store::Protocol& protocol = data.protocol;
    const bool issue = protocol.kind() == store::ProtocolKind::issue;
    const bool draft = protocol.status() == store::ProtocolStatus::draft;
    QLabel* number = views::theme::makeLabel(protocol.documentNumber(), TextRole::headlineSmall);
    number->setObjectName(QStringLiteral("detailsNumber"));
    // The one value a user reads out: the actions give way first.
    number->setMinimumWidth(number->sizeHint().width());
    header_->addWidget(number);
    header_->addSpacing(6);
    header_->addWidget(new views::CopyButton(protocol.documentNumber(), 13));
    header_->addSpacing(8);
    auto* kind =
        new views::StatusPill(issue ? QStringLiteral("Wydanie") : QStringLiteral("Zwrot"),
                              issue ? store::StatusTone::info : store::StatusTone::success);
    kind->setObjectName(QStringLiteral("detailsKind"));
    header_->addWidget(kind);
    header_->addSpacing(8);
    auto* state =
        new views::StatusPill(draft ? QStringLiteral("Szkic") : QStringLiteral("Zamknięty"),
                              draft ? store::StatusTone::warning : store::StatusTone::neutral,
                              draft ? Glyph::edit : Glyph::lock);
    state->setObjectName(QStringLiteral("detailsState"));
    header_->addWidget(state);
    header_->addStretch(1);

    // detailsActions() decides which actions apply, and the checks below only fix their order from
    // left to right. Each button exists only while data_ is set, which is why the actions can read
    // data_ without a test.
    const DetailsActions shown = detailsActions(protocol, data.issueStillOpen);
    if (shown.continueDraft) {
        actionButton(QStringLiteral("Dokończ"), QStringLiteral("continueDraftButton"), true,
                     static_cast<int>(Glyph::edit), [this] { return continueDraft(); });
    }
    if (shown.openPdf) {
        actionButton(QStringLiteral("Otwórz PDF"), QStringLiteral("openPdfButton"), false,
                     static_cast<int>(Glyph::pdf), [this] { return openPdf(); });
    }
    if (shown.startReturn) {
        actionButton(QStringLiteral("Przyjmij zwrot"), QStringLiteral("startReturnButton"), true,
                     static_cast<int>(Glyph::download), [this] { return startReturn(); });
    }
    if (shown.amend) {
        actionButton(QStringLiteral("Dodaj korektę"), QStringLiteral("amendButton"), false,
                     static_cast<int>(Glyph::undo), [this] { return promptAmendment(); });
    }
}

QPushButton* ProtocolDetailsScreen::actionButton(const QString& text, const QString& objectName,
                                                 bool primary, int glyph,
                                                 std::function<QCoro::Task<void>()> action)
{
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    // Set on its own so that the name read to the user stays whole if the visible text is changed
    // later.
    button->setAccessibleName(text);
    button->setProperty("fullText", text);
    button->setProperty("primary", primary);
    views::theme::setVariant(button, primary ? "filled" : "");
    button->setIcon(
        views::icons::icon(static_cast<Glyph>(glyph), primary ? c::onAccent : c::text, 16));
    button->setCursor(Qt::PointingHandCursor);
    // An action awaits load() while it is still running, so buttons can be made in the middle of
    // it. They take the present busy state and do not start out enabled.
    button->setEnabled(!busy_.isBusy());
    connect(button, &QPushButton::clicked, this,
            [this, action] { views::spawn(this, busy_.run(action)); });
    // The gap goes before each button but the first, so three buttons get two gaps.
    if (!actions_.isEmpty()) {
        header_->addSpacing(8);
    }
    header_->addWidget(button);
    actions_ << button;
    return button;
}

void ProtocolDetailsScreen::showBusy(bool busy)
{
    // Reaches only the buttons that exist now; those made by a later rebuild ask busy_ themselves.
    for (QPushButton* button : actions_) {
        button->setEnabled(!busy);
    }
}

QCoro::Task<void> ProtocolDetailsScreen::continueDraft()
{
    QPointer<ProtocolDetailsScreen> self(this);
    WizardInput input;
    input.kind = data_->protocol.kind();
    input.draftId = protocolId_;
    // Copied before the wait, because the message about a deleted draft needs the number after the
    // screen has been popped.
    const QString number = data_->protocol.documentNumber();
    const WizardEnd end = co_await runWizard(this, services_, std::move(input));
    if (!self) {
        co_return;
    }
    if (end == WizardEnd::discarded) {
        // Nothing is left to show: the screen goes and says why.
        views::Navigator* navigator = views::Navigator::of(this);
        views::popNoResult(this);
        if (navigator) {
            views::Snackbar::show(navigator,
                                  QStringLiteral("Szkic ") + number +
                                      QStringLiteral(" został usunięty razem ze zdjęciami."));
        }
        co_return;
    }
    // Every other end of the wizard leads here, so edits made before it was left are shown too.
    co_await load();
}

QCoro::Task<void> ProtocolDetailsScreen::startReturn()
{
    QPointer<ProtocolDetailsScreen> self(this);
    co_await services_.protocolEntrances().openReturnWizard(this, protocolId_);
    if (!self) {
        co_return;
    }
    // The wizard gives no result to this method, so the data is loaded again even if no return was
    // made.
    co_await load();
}

QCoro::Task<void> ProtocolDetailsScreen::openPdf()
{
    // Opening the document is followed by no reload, and nothing of the screen is used after the
    // wait, so no QPointer is needed here.
    co_await openProtocolPdf(this, services_, data_->protocol.pdfPath(), detailsPdfOpenTexts());
}

namespace {

// Adds the amendment; the sentence the dialog shows when it is not added.
QCoro::Task<std::optional<QString>> storeAmendment(store::ProtocolRepository& protocols,
                                                   QString protocolId, AmendmentInput input)
{
    // No failure leaves as an exception: each becomes the text to show, and an empty optional
    // means the amendment was stored. The id and the input are taken by value, so they live in the
    // coroutine while it waits; the repository is a reference and must outlive it.
    try {
        const store::Amendment added = co_await protocols.addAmendment(
            protocolId, input.reason, input.person, input.description);
        Q_UNUSED(added);
    } catch (const store::DomainValidationException& error) {
        // A validation message is shown as it is, while other errors get a lead-in and are logged.
        co_return error.message();
    } catch (...) {
        co_return QStringLiteral("Nie udało się zapisać korekty: ") +
            store::userErrorTextLogged(std::current_exception());
    }
    co_return std::nullopt;
}

}  // namespace

QCoro::Task<void> ProtocolDetailsScreen::promptAmendment()
{
    QPointer<ProtocolDetailsScreen> self(this);
    views::Navigator* navigator = views::Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    views::OverlayOptions options;
    options.width = 480 + 2 * 24;
    // The callback captures the repository and a copy of the id but not the screen, so saving does
    // not depend on the screen being alive.
    auto* dialog = new AmendmentDialog(
        [&protocols = services_.protocols, id = protocolId_](AmendmentInput input) {
            return storeAmendment(protocols, id, std::move(input));
        });
    const std::optional<AmendmentInput> input =
        co_await navigator->showDialog<AmendmentInput>(dialog, options);
    // An empty result means the dialog ended without an amendment, so there is no message and no
    // reload.
    if (!input || !self) {
        co_return;
    }
    views::Snackbar::show(this, QStringLiteral("Korekta została dopisana do protokołu."));
    co_await load();
}

bool ProtocolDetailsScreen::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed: the base class result is returned, so the header still handles
    // its own resize.
    if (event->type() == QEvent::Resize && watched == header_->parentWidget()) {
        fitTitleBar();
    }
    return QWidget::eventFilter(watched, event);
}

void ProtocolDetailsScreen::fitTitleBar()
{
    // Works on the buttons in actions_, so after a rebuild it must run once buildTitleBar() has
    // filled that list. With no actions, as in the loading and failed states, the list is empty.
    fitActionTexts(header_, actions_);
}

}  // namespace welmora::protocols
