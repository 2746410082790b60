#pragma once

#include "fleet/core/CalendarScreenRules.h"
#include "fleet/core/FleetModel.h"
#include "fleet/ui/ReservationEditorDialog.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QStackedLayout;
class QTimer;
class QToolButton;
class QHBoxLayout;
class QVBoxLayout;

namespace welmora::services {
class AppServices;
}
namespace welmora::views {
class SearchField;
}

namespace welmora::fleet {

class CalendarSidePanel;
class CalendarTimeline;
class ScaleSwitch;

// The page "Kalendarz": every vehicle as a row over a day, a week or a
// month, with its status now and the bars of its handovers and reservations.
// The user moves through time, filters and searches, selects a vehicle or
// an event to see it in the side panel, plans, edits, cancels and moves
// reservations. It reads its own fleet stream and writes only through the
// editor and the two confirmations.
class FleetCalendarScreen : public QWidget {
    Q_OBJECT

public:
    explicit FleetCalendarScreen(services::AppServices& services, QWidget* parent = nullptr);

    CalendarScale scale() const { return scale_; }
    DateTime anchor() const { return anchor_; }
    DateTime now() const { return now_; }
    const CalendarFilter& filter() const { return filter_; }
    const std::optional<CalendarSelection>& selection() const { return selection_; }
    CalendarRange range() const;
    CalendarTimeline* timeline() const { return timeline_; }
    // The minute that refreshes now; tests fire it.
    QTimer* minuteTimer() const { return minuteTimer_; }

    void selectVehicle(const Vehicle& vehicle);
    void selectEvent(const FleetEvent& event);
    void clearSelection();
    void setScale(CalendarScale scale);
    void goToday();
    void shiftBy(int steps);
    void setQuery(const QString& query);
    void clearFilter();

    void newReservation(std::optional<Vehicle> vehicle, std::optional<DateTime> start);
    void editEvent(const FleetEvent& event);
    void confirmCancelReservation(const FleetEvent& event);
    void confirmReschedule(const RescheduleRequest& request);
    void openFilters();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    // The steps of the constructor, top to bottom.
    void buildHeader(QVBoxLayout* outer);
    void buildBody(QVBoxLayout* outer);
    void connectTimeline();
    QWidget* toolbar();
    // The toolbar for the range shown, the scale and the filter.
    void refreshToolbar(const CalendarRange& current);
    void rebuild();
    void showBody(QWidget* state);
    void rebuildSidePanel();
    void focusGrid();
    QCoro::Task<void> runEditor(ReservationEditorInput input, bool clearWhenSaved);
    QCoro::Task<void> runCancel(FleetEvent event);
    QCoro::Task<void> runReschedule(RescheduleRequest request);
    QCoro::Task<void> runFilters();

    services::AppServices& services_;
    CalendarScale scale_ = CalendarScale::week;
    DateTime anchor_;
    DateTime now_;
    std::optional<CalendarSelection> selection_;
    CalendarFilter filter_;
    std::optional<FleetSnapshot> snapshot_;
    std::optional<QString> streamError_;
    // The user put the focus into the search field or typed there.
    bool searchChosen_ = false;
    FleetStream* stream_ = nullptr;
    QTimer* minuteTimer_ = nullptr;

    views::SearchField* search_ = nullptr;
    QPushButton* today_ = nullptr;
    QToolButton* previous_ = nullptr;
    QToolButton* next_ = nullptr;
    QLabel* title_ = nullptr;
    ScaleSwitch* scaleSwitch_ = nullptr;
    QPushButton* filterButton_ = nullptr;
    QStackedLayout* body_ = nullptr;
    QWidget* skeleton_ = nullptr;
    QWidget* stateWidget_ = nullptr;  // error or empty state, rebuilt as needed
    QWidget* grid_ = nullptr;
    QHBoxLayout* gridRow_ = nullptr;
    CalendarTimeline* timeline_ = nullptr;
    CalendarSidePanel* sidePanel_ = nullptr;
};

}  // namespace welmora::fleet
