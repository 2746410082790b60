#pragma once

#include "fleet/core/CalendarScreenRules.h"

#include <QCoro/QCoroTask>
#include <QWidget>

#include <array>
#include <optional>

class QCheckBox;
class QVBoxLayout;

namespace welmora::fleet {

// The dialogs the calendar opens over itself.

// "Odwołać rezerwację?": true for "Odwołaj", false for "Zostaw", none when dismissed.
QCoro::Task<std::optional<bool>> askCancelReservation(QWidget* from, FleetEvent event);

// "Zmienić termin rezerwacji?" with the former and the new term; "Zmień
// termin" is disabled while the new term collides with `conflicts`.
QCoro::Task<std::optional<bool>> askReschedule(QWidget* from, RescheduleRequest request,
                                               ConflictList conflicts);

// "Filtry": the statuses and kinds to show, as a sheet at the right edge. It
// completes with the filter's copy for "Zastosuj" and none otherwise.
class CalendarFilterPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 340;

    explicit CalendarFilterPanel(const CalendarFilter& filter, QWidget* parent = nullptr);
    static QCoro::Task<std::optional<CalendarFilter>> open(QWidget* from, CalendarFilter filter);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The steps of the constructor: the title with its close button, the
    // scrolling body of the choices, and "Wyczyść" with "Zastosuj".
    void buildHead(QVBoxLayout* outer);
    QWidget* buildChoices();
    void buildButtons(QVBoxLayout* outer);
    void refresh();

    CalendarFilter filter_;
    std::set<VehicleFleetStatus> statuses_;
    std::set<FleetEventKind> kinds_;
    std::array<QCheckBox*, 5> statusBoxes_{};
    std::array<QCheckBox*, 4> kindBoxes_{};
};

}  // namespace welmora::fleet
