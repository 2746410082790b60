#pragma once

#include "fleet/core/CalendarScreenRules.h"

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace welmora::services {
class AppServices;
}

namespace welmora::fleet {

// The panel at the calendar's right edge for the selection: a vehicle's state
// now, what it is doing and its next five terms; or an event's kind, term,
// duration and car, with the protocol of a handover or the edit and cancel
// of a reservation. It holds no state: the calendar builds it anew.
class CalendarSidePanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 340;

    struct Actions {
        std::function<void()> close;
        std::function<void(const Vehicle&, const DateTime&)> newReservation;
        std::function<void(const FleetEvent&)> edit;
        std::function<void(const FleetEvent&)> cancel;
        std::function<void(const FleetEvent&)> selectEvent;
    };

    CalendarSidePanel(services::AppServices& services, const CalendarSelection& selection,
                      const std::vector<FleetEvent>& events, const DateTime& now, Actions actions,
                      QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* header(const CalendarSelection& selection);
    void buildVehicle(QVBoxLayout* body, const Vehicle& vehicle,
                      const std::vector<FleetEvent>& events, const DateTime& now);
    void buildEvent(QVBoxLayout* body, const FleetEvent& event,
                    const std::optional<Vehicle>& vehicle, const DateTime& now);

    services::AppServices& services_;
    Actions actions_;
};

}  // namespace welmora::fleet
