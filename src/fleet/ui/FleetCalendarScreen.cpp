/*
 * Holds the state of the calendar page and redraws the page when that state changes. The stream,
 * the minute timer and the methods that change the selection, scale, anchor or filter set their
 * members and then call rebuild(), which picks the body to show: error, skeleton, no vehicles, no
 * match or the grid. The timeline and the side panel are given their data there and report back
 * through callbacks into the screen's own methods. The constructor has to build the header,
 * toolbar and body before the first rebuild(), which uses their widgets without null checks.
 */
#include "fleet/ui/FleetCalendarScreen.h"

#include "fleet/ui/CalendarChrome.h"
#include "fleet/ui/CalendarDialogs.h"
#include "fleet/ui/CalendarSidePanel.h"
#include "fleet/ui/CalendarTimeline.h"
#include "fleet/ui/FleetButtons.h"
#include "services/AppServices.h"
#include "store/records/Domain.h"
#include "store/records/ErrorText.h"
#include "views/async/Spawn.h"
#include "views/navigation/Navigator.h"
#include "views/navigation/Snackbar.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/Accessibility.h"
#include "views/widgets/EmptyState.h"
#include "views/widgets/ErrorPanel.h"
#include "views/widgets/PageHeader.h"
#include "views/widgets/SearchField.h"
#include "views/widgets/TabOrder.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::icons::Glyph;
using views::theme::TextRole;

namespace {

constexpr int kMinuteMs = 60'000;

// An empty state centred in the body, at most 460 wide.
QWidget* centred(QWidget* content)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    // The stretches of 1 and 2 put a third of the spare height above the content and two thirds
    // below: 300 spare pixels become 100 and 200.
    column->addStretch(1);
    content->setMaximumWidth(460);
    column->addWidget(content, 0, Qt::AlignHCenter);
    column->addStretch(2);
    return box;
}

}  // namespace

FleetCalendarScreen::FleetCalendarScreen(services::AppServices& services, QWidget* parent)
    : QWidget(parent), services_(services)
{
    setObjectName(QStringLiteral("calendarPage"));
    now_ = services_.clock.nowLocal();
    // Both times have to be set before the first rebuild(), since range() is computed from them.
    // Later now_ follows the clock, while anchor_ stays at the time the user has moved to.
    anchor_ = now_;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    buildHeader(outer);
    outer->addWidget(toolbar());
    buildBody(outer);
    connectTimeline();

    minuteTimer_ = new QTimer(this);
    minuteTimer_->setInterval(kMinuteMs);
    // Without this tick everything derived from now_ would go stale while no new data arrives.
    connect(minuteTimer_, &QTimer::timeout, this, [this] {
        now_ = services_.clock.nowLocal();
        rebuild();
    });
    minuteTimer_->start();

    const FleetModel model(services_.vehicles, services_.protocols, services_.clients,
                           services_.reservations, services_.clock);
    stream_ = model.watch(this);
    connect(stream_, &store::CombinedWatchBase::changed, this, [this] {
        if (stream_->hasData()) {
            // New data clears an earlier error. An error leaves the last snapshot in place but
            // hides it, because rebuild() tests the error first, and the grid returns with the
            // next data.
            snapshot_ = stream_->value();
            streamError_.reset();
        } else if (stream_->hasError()) {
            streamError_ = stream_->errorText();
        }
        rebuild();
    });
    rebuild();
}

void FleetCalendarScreen::buildHeader(QVBoxLayout* outer)
{
    search_ = new views::SearchField(QStringLiteral("Szukaj auta, klienta, rezerwacji…"), 260);
    search_->setObjectName(QStringLiteral("calendarSearch"));
    // 260 is the least width. A hint that needs 310 makes the field 310 wide.
    search_->setFixedWidth(std::max(260, search_->widthForHint()));
    connect(search_, &views::SearchField::textChanged, this, [this](const QString& text) {
        searchChosen_ = true;
        setQuery(text);
    });
    // The focus arrives at the inner line edit and not at the SearchField around it, so the event
    // filter has to sit there.
    search_->lineEdit()->installEventFilter(this);
    QPushButton* add =
        filledButton(QStringLiteral("Nowa rezerwacja"), QStringLiteral("newReservationButton"),
                     [this] { newReservation(std::nullopt, std::nullopt); });
    add->setIcon(views::icons::icon(Glyph::plus, c::onAccent, 16));
    outer->addWidget(new views::PageHeader(
        QStringLiteral("Kalendarz floty"),
        QStringLiteral("Podgląd dostępności i rezerwacji pojazdów"), {search_, add}, this));
}

void FleetCalendarScreen::buildBody(QVBoxLayout* outer)
{
    auto* bodyBox = new QWidget(this);
    body_ = new QStackedLayout(bodyBox);
    skeleton_ = calendarSkeleton();
    body_->addWidget(skeleton_);
    grid_ = new QWidget;
    grid_->setObjectName(QStringLiteral("calendarGrid"));
    gridRow_ = new QHBoxLayout(grid_);
    gridRow_->setContentsMargins(0, 0, 0, 0);
    gridRow_->setSpacing(0);
    timeline_ = new CalendarTimeline(grid_);
    // Stretch 1 gives the timeline the spare width; the side panel is added later with no stretch
    // of its own.
    gridRow_->addWidget(timeline_, 1);
    body_->addWidget(grid_);
    outer->addWidget(bodyBox, 1);
    outer->addWidget(calendarLegend(this));
}

void FleetCalendarScreen::connectTimeline()
{
    timeline_->onSelectVehicle = [this](const Vehicle& v) {
        selectVehicle(v);
    };
    timeline_->onSelectEvent = [this](const FleetEvent& e) {
        selectEvent(e);
    };
    timeline_->onEmptyTap = [this](const Vehicle& v, const DateTime& t) {
        newReservation(v, t);
    };
    timeline_->onReschedule = [this](const RescheduleRequest& r) {
        confirmReschedule(r);
    };
    timeline_->onShift = [this](int steps) {
        shiftBy(steps);
    };
    timeline_->onToday = [this] {
        goToday();
    };
    timeline_->onEscape = [this] {
        if (selection_) {
            clearSelection();
        }
    };
}

CalendarRange FleetCalendarScreen::range() const
{
    return computeCalendarRange(anchor_, now_, scale_);
}

void FleetCalendarScreen::selectVehicle(const Vehicle& vehicle)
{
    selection_ = CalendarSelection::ofVehicle(vehicle);
    rebuild();
}

void FleetCalendarScreen::selectEvent(const FleetEvent& event)
{
    selection_ =
        CalendarSelection::ofEvent(event, snapshot_ ? snapshot_->vehicles : std::vector<Vehicle>{});
    rebuild();
}

void FleetCalendarScreen::clearSelection()
{
    selection_.reset();
    rebuild();
}

void FleetCalendarScreen::setScale(CalendarScale scale)
{
    scale_ = scale;
    anchor_ = anchorForScale(anchor_, scale);
    rebuild();
}

void FleetCalendarScreen::goToday()
{
    // The clock is read anew because now_ can be about a minute old.
    anchor_ = services_.clock.nowLocal();
    rebuild();
}

void FleetCalendarScreen::shiftBy(int steps)
{
    anchor_ = shiftAnchor(anchor_, scale_, steps);
    rebuild();
}

void FleetCalendarScreen::setQuery(const QString& query)
{
    filter_ = filter_.copyWith(std::nullopt, std::nullopt, query);
    rebuild();
}

void FleetCalendarScreen::clearFilter()
{
    filter_ = CalendarFilter{};
    // The field shows the query too: it is emptied with the filter.
    const QSignalBlocker blocker(search_);
    // With the signals of search_ blocked its textChanged handler does not run. It would mark the
    // field as chosen by the user and rebuild a second time.
    search_->lineEdit()->clear();
    rebuild();
}

bool FleetCalendarScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Focus by mouse, by shortcut or by a plain setFocus() counts as chosen. Focus by Tab or by
    // activating the window does not, until something is typed. The event is only observed and
    // still reaches the line edit.
    if (watched == search_->lineEdit() && event->type() == QEvent::FocusIn) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason == Qt::MouseFocusReason || reason == Qt::ShortcutFocusReason ||
            reason == Qt::OtherFocusReason) {
            searchChosen_ = true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FleetCalendarScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The grid may have been filled while the page was hidden, when focusGrid() does nothing, so
    // the focus is tried again at each show.
    focusGrid();
}

bool FleetCalendarScreen::focusNextPrevChild(bool next)
{
    // The side panel comes and goes: Tab follows what the screen shows now.
    views::setReadingTabOrder(this);
    return QWidget::focusNextPrevChild(next);
}

void FleetCalendarScreen::focusGrid()
{
    if (body_->currentWidget() != grid_ || !isVisible()) {
        return;
    }
    // The search field keeps a focus the user gave it (the window may also
    // have handed it the focus on its own); a dialog above keeps its own.
    const QWidget* focused = QApplication::focusWidget();
    if (focused && search_->isAncestorOf(focused) && searchChosen_) {
        return;
    }
    if (const views::Navigator* navigator = views::Navigator::of(this);
        navigator && navigator->depth() > 0) {
        return;
    }
    timeline_->setFocus(Qt::OtherFocusReason);
}

// The skeleton and the grid live as long as the page and are only switched to. Any other widget is
// made for one showing and stays in the stack until the next call replaces it. It goes by
// deleteLater() because that call can come from its own button: a click on the clear-filters
// button is still running when rebuild() gets here.
void FleetCalendarScreen::showBody(QWidget* state)
{
    if (state == skeleton_ || state == grid_) {
        if (stateWidget_) {
            body_->removeWidget(stateWidget_);
            stateWidget_->deleteLater();
            stateWidget_ = nullptr;
        }
        body_->setCurrentWidget(state);
        return;
    }
    if (stateWidget_) {
        body_->removeWidget(stateWidget_);
        stateWidget_->deleteLater();
    }
    stateWidget_ = state;
    body_->addWidget(state);
    body_->setCurrentWidget(state);
}

// The order of the tests matters: an error wins over older data, the snapshot is tested before it
// is read, and a fleet without vehicles is told apart from a filter that hides them all. An early
// return leaves the timeline and the side panel as they were, since the grid that holds them is
// not shown then.
void FleetCalendarScreen::rebuild()
{
    const CalendarRange current = range();
    refreshToolbar(current);

    if (streamError_) {
        auto* error = new views::ErrorPanel(
            QStringLiteral("Nie udało się wczytać kalendarza floty."), *streamError_);
        error->setObjectName(QStringLiteral("calendarError"));
        showBody(centred(error));
        return;
    }
    if (!snapshot_) {
        showBody(skeleton_);
        return;
    }
    if (snapshot_->vehicles.empty()) {
        auto* empty = new views::EmptyState(
            Glyph::vehicles, QStringLiteral("Nie masz jeszcze żadnych pojazdów"),
            QStringLiteral("Kalendarz pokazuje dostępność aut zastępczych, więc czeka na pierwszy "
                           "pojazd w bazie. Dodaj go w zakładce Pojazdy — wydania i zwroty pojawią "
                           "się tu potem same, wprost z protokołów."));
        empty->setObjectName(QStringLiteral("calendarNoVehicles"));
        showBody(centred(empty));
        return;
    }
    std::vector<CalendarRow> rows = shownCalendarRows(*snapshot_, filter_, now_);
    if (rows.empty()) {
        auto* clear = new QPushButton(QStringLiteral("Wyczyść filtry"));
        clear->setObjectName(QStringLiteral("clearFiltersButton"));
        views::theme::setVariant(clear, "outlined");
        clear->setIcon(views::icons::icon(Glyph::close, c::text, 16));
        connect(clear, &QPushButton::clicked, this, [this] { clearFilter(); });
        auto* empty = new views::EmptyState(
            Glyph::filter, QStringLiteral("Żaden pojazd nie pasuje do filtrów"),
            QStringLiteral("Zawężenie jest tak wąskie, że nie zostało nic do pokazania. To nie "
                           "znaczy, że flota jest pusta."),
            clear);
        empty->setObjectName(QStringLiteral("calendarNoMatch"));
        showBody(centred(empty));
        return;
    }
    // Read before showBody() changes it. The grid asks for the focus only when it newly appears;
    // otherwise each minute's rebuild could pull the focus away from where the user is working.
    const bool wasShown = body_->currentWidget() == grid_;
    timeline_->setContent(std::move(rows), current, now_,
                          selection_ ? selection_->vehicleId() : std::nullopt,
                          selection_ ? selection_->eventId() : std::nullopt);
    rebuildSidePanel();
    showBody(grid_);
    if (!wasShown) {
        focusGrid();
    }
}

void FleetCalendarScreen::rebuildSidePanel()
{
    // The panel is made anew at every rebuild. A focus inside it goes to the
    // same control of the new panel, or to the grid when the panel closes,
    // never on to whatever follows in the Tab order (the search field, where
    // the calendar's keys would turn into text).
    QString focusedName;
    bool focusInPanel = false;
    if (QWidget* focused = QApplication::focusWidget();
        sidePanel_ && focused && sidePanel_->isAncestorOf(focused)) {
        focusInPanel = true;
        focusedName = focused->objectName();
        // This has to come before hide(), because Qt moves the focus on by itself when the widget
        // that has it is hidden.
        timeline_->setFocus(Qt::OtherFocusReason);
    }
    if (sidePanel_) {
        gridRow_->removeWidget(sidePanel_);
        // deleteLater() waits for the event loop, which lets a click inside the panel finish
        // first. Until then hide() keeps the old panel from showing beside the new one.
        sidePanel_->hide();
        sidePanel_->deleteLater();
        sidePanel_ = nullptr;
    }
    if (!selection_ || !snapshot_) {
        return;
    }
    CalendarSidePanel::Actions actions;
    actions.close = [this] {
        clearSelection();
    };
    actions.newReservation = [this](const Vehicle& v, const DateTime& t) {
        newReservation(v, t);
    };
    actions.edit = [this](const FleetEvent& e) {
        editEvent(e);
    };
    actions.cancel = [this](const FleetEvent& e) {
        confirmCancelReservation(e);
    };
    actions.selectEvent = [this](const FleetEvent& e) {
        selectEvent(e);
    };
    sidePanel_ = new CalendarSidePanel(services_, *selection_, snapshot_->events, now_,
                                       std::move(actions), grid_);
    gridRow_->addWidget(sidePanel_);
    if (focusInPanel && !focusedName.isEmpty()) {
        // A child just added to a visible parent is still hidden and could not take the focus at
        // once. Several children may share the name, so the first one that is enabled and accepts
        // focus gets it. If there is none, the focus stays on the timeline.
        sidePanel_->show();
        for (QWidget* same : sidePanel_->findChildren<QWidget*>(focusedName)) {
            if (same->focusPolicy() != Qt::NoFocus && same->isEnabled()) {
                same->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
    }
}

}  // namespace welmora::fleet
