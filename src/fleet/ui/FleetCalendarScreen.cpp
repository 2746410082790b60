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
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::icons::Glyph;
using views::theme::TextRole;

namespace {

constexpr int kMinuteMs = 60'000;

QString stepTooltip(CalendarScale scale, bool back)
{
    switch (scale) {
    case CalendarScale::day:
        return back ? QStringLiteral("Poprzedni dzień") : QStringLiteral("Następny dzień");
    case CalendarScale::week:
        return back ? QStringLiteral("Poprzedni tydzień") : QStringLiteral("Następny tydzień");
    case CalendarScale::month:
        break;
    }
    return back ? QStringLiteral("Poprzedni miesiąc") : QStringLiteral("Następny miesiąc");
}

QToolButton* stepButton(Glyph glyph, const QString& objectName, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setIcon(views::icons::icon(glyph, c::textSecondary, 18));
    views::theme::setVariant(button, "icon");
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// An empty state centred in the body, at most 460 wide.
QWidget* centred(QWidget* content)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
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
    anchor_ = now_;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    search_ = new views::SearchField(QStringLiteral("Szukaj auta, klienta, rezerwacji…"), 260);
    search_->setObjectName(QStringLiteral("calendarSearch"));
    search_->setFixedWidth(std::max(260, search_->widthForHint()));
    connect(search_, &views::SearchField::textChanged, this, [this](const QString& text) {
        searchChosen_ = true;
        setQuery(text);
    });
    search_->lineEdit()->installEventFilter(this);
    QPushButton* add =
        filledButton(QStringLiteral("Nowa rezerwacja"), QStringLiteral("newReservationButton"),
                     [this] { newReservation(std::nullopt, std::nullopt); });
    add->setIcon(views::icons::icon(Glyph::plus, c::onAccent, 16));
    outer->addWidget(new views::PageHeader(
        QStringLiteral("Kalendarz floty"),
        QStringLiteral("Podgląd dostępności i rezerwacji pojazdów"), {search_, add}, this));
    outer->addWidget(toolbar());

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
    gridRow_->addWidget(timeline_, 1);
    body_->addWidget(grid_);
    outer->addWidget(bodyBox, 1);
    outer->addWidget(calendarLegend(this));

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

    minuteTimer_ = new QTimer(this);
    minuteTimer_->setInterval(kMinuteMs);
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
            snapshot_ = stream_->value();
            streamError_.reset();
        } else if (stream_->hasError()) {
            streamError_ = stream_->errorText();
        }
        rebuild();
    });
    rebuild();
}

QWidget* FleetCalendarScreen::toolbar()
{
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("calendarToolbar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#calendarToolbar { background-color: %1;"
                                      " border-bottom: 1px solid %2; }")
                           .arg(c::surface.name(), c::border.name()));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(24, 10, 24, 10);
    row->setSpacing(8);
    today_ = new QPushButton(QStringLiteral("Dzisiaj"), bar);
    today_->setObjectName(QStringLiteral("todayButton"));
    views::theme::setVariant(today_, "outlined");
    // Reached by Tab; a click leaves the focus in the grid.
    today_->setFocusPolicy(Qt::TabFocus);
    connect(today_, &QPushButton::clicked, this, [this] { goToday(); });
    row->addWidget(today_);
    previous_ = stepButton(Glyph::chevronLeft, QStringLiteral("previousButton"), bar);
    connect(previous_, &QToolButton::clicked, this, [this] { shiftBy(-1); });
    row->addWidget(previous_);
    next_ = stepButton(Glyph::chevronRight, QStringLiteral("nextButton"), bar);
    connect(next_, &QToolButton::clicked, this, [this] { shiftBy(1); });
    row->addWidget(next_);
    row->addSpacing(8);
    title_ = views::theme::makeLabel({}, TextRole::titleMedium, bar);
    title_->setObjectName(QStringLiteral("rangeTitle"));
    title_->setStyleSheet(QStringLiteral("color: %1;").arg(c::text.name()));
    row->addWidget(title_);
    row->addStretch(1);
    scaleSwitch_ = new ScaleSwitch(bar);
    scaleSwitch_->onChosen = [this](CalendarScale scale) {
        setScale(scale);
    };
    row->addWidget(scaleSwitch_);
    row->addSpacing(8);
    filterButton_ = new QPushButton(bar);
    filterButton_->setObjectName(QStringLiteral("filterButton"));
    views::theme::setVariant(filterButton_, "outlined");
    filterButton_->setFocusPolicy(Qt::TabFocus);
    connect(filterButton_, &QPushButton::clicked, this, [this] { openFilters(); });
    // The button keeps the width of its longest text, so that nothing in the
    // toolbar moves when a search or a filter adds its count.
    filterButton_->setIcon(views::icons::icon(Glyph::filter, c::textSecondary, 16));
    filterButton_->setText(QStringLiteral("Filtry (3)"));
    filterButton_->ensurePolished();
    filterButton_->setMinimumWidth(filterButton_->sizeHint().width());
    row->addWidget(filterButton_);
    return bar;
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
    search_->lineEdit()->clear();
    rebuild();
}

bool FleetCalendarScreen::eventFilter(QObject* watched, QEvent* event)
{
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

void FleetCalendarScreen::rebuild()
{
    const CalendarRange current = range();
    today_->setEnabled(!current.containsNow(now_));
    views::setIconTip(previous_, stepTooltip(scale_, true));
    views::setIconTip(next_, stepTooltip(scale_, false));
    title_->setText(current.title());
    scaleSwitch_->setScale(scale_);
    const int active = filter_.activeCount();
    filterButton_->setText(active == 0 ? QStringLiteral("Filtry")
                                       : QStringLiteral("Filtry (") + QString::number(active) +
                                             QStringLiteral(")"));
    filterButton_->setIcon(
        views::icons::icon(Glyph::filter, active > 0 ? c::accent : c::textSecondary, 16));
    filterButton_->setStyleSheet(
        active > 0 ? QStringLiteral("QPushButton { color: %1; border: 1px solid %1; }")
                         .arg(c::accent.name())
                   : QString());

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
        timeline_->setFocus(Qt::OtherFocusReason);
    }
    if (sidePanel_) {
        gridRow_->removeWidget(sidePanel_);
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
