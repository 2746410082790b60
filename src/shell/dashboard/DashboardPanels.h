#pragma once

#include "fleet/core/FleetModel.h"
#include "shell/dashboard/ContentSlot.h"
#include "shell/dashboard/DashboardFigures.h"
#include "store/records/Records.h"
#include "store/sql/Watch.h"

#include <QCoro/QCoroTask>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace welmora::services {
class AppServices;
class ProtocolParties;
}  // namespace welmora::services

namespace welmora::shell {

class ActivityBarChart;
class FleetDonut;
class ProtocolListTally;
class RecentProtocolRow;

using ProtocolsWatch = store::Watch<std::vector<store::Protocol>>;

// "PIERWSZE KROKI": shown only while the protocol list is known to be empty.
class OnboardingCard : public QWidget {
    Q_OBJECT

public:
    OnboardingCard(services::AppServices& services, ProtocolsWatch* protocols,
                   store::Watch<std::vector<store::Vehicle>>* vehicles,
                   store::Watch<std::vector<store::Client>>* clients, QWidget* parent = nullptr);

private:
    services::AppServices& services_;
};

// "Jak działa Welmora": three steps and "Rozumiem".
class HowItWorksDialog : public QWidget {
    Q_OBJECT

public:
    explicit HowItWorksDialog(QWidget* parent = nullptr);
};

// Shows HowItWorksDialog over the window of `from`; completes when it closes.
QCoro::Task<void> showHowItWorksDialog(QWidget* from);

// Available and issued cars, pending and overdue returns.
class FleetStateTiles : public QWidget {
    Q_OBJECT

public:
    FleetStateTiles(services::AppServices& services, fleet::FleetStream* fleet,
                    ProtocolsWatch* openHandovers, QWidget* parent = nullptr);

private:
    void rebuild();

    services::AppServices& services_;
    fleet::FleetStream* fleet_;
    ProtocolsWatch* open_;
    // What the panel shows, in a few words: a delivery that would show the
    // same builds nothing.
    QString shownKey_;
    ContentSlot* slot_;
};

// This month against the last, drafts to finish, evidence photos.
class MonthKpiRow : public QWidget {
    Q_OBJECT

public:
    MonthKpiRow(services::AppServices& services, ProtocolsWatch* protocols,
                std::shared_ptr<ProtocolListTally> tally, store::Watch<qint64>* photoCount,
                QWidget* parent = nullptr);

private:
    void rebuild();

    services::AppServices& services_;
    ProtocolsWatch* protocols_;
    std::shared_ptr<ProtocolListTally> tally_;
    store::Watch<qint64>* photos_;
    // What the panel shows, in a few words: a delivery that would show the
    // same builds nothing.
    QString shownKey_;
    ContentSlot* slot_;
};

// "Wymaga uwagi": overdue and soon returns, then unfinished drafts.
class AttentionPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kShown = 5;

    AttentionPanel(services::AppServices& services, ProtocolsWatch* openHandovers,
                   ProtocolsWatch* protocols, std::shared_ptr<ProtocolListTally> tally,
                   services::ProtocolParties& parties, QWidget* parent = nullptr);

private:
    void rebuild();

    services::AppServices& services_;
    ProtocolsWatch* open_;
    ProtocolsWatch* protocols_;
    std::shared_ptr<ProtocolListTally> tally_;
    services::ProtocolParties& parties_;
    // What the panel shows, in a few words: a delivery that would show the
    // same builds nothing.
    QString shownKey_;
    ContentSlot* slot_;
};

// Four tiles: a handover, a return, a new vehicle, a reservation.
class QuickActionsPanel : public QWidget {
    Q_OBJECT

public:
    explicit QuickActionsPanel(services::AppServices& services, QWidget* parent = nullptr);

private:
    QCoro::Task<void> addVehicle(services::AppServices& services);
};

// "Ruch w warsztacie": protocols per day over the last 14 days.
class ActivityChartCard : public QWidget {
    Q_OBJECT

public:
    ActivityChartCard(services::AppServices& services, ProtocolsWatch* protocols,
                      std::shared_ptr<ProtocolListTally> tally, QWidget* parent = nullptr);
    ActivityBarChart* chart() const { return chart_; }

private:
    void rebuild();

    services::AppServices& services_;
    ProtocolsWatch* protocols_;
    std::shared_ptr<ProtocolListTally> tally_;
    DailyCounts shownCounts_{};
    QDate shownFirstDay_;
    ContentSlot* slot_;
    QWidget* content_ = nullptr;
    ActivityBarChart* chart_ = nullptr;
    QWidget* header_ = nullptr;
    class QLabel* firstDay_ = nullptr;
};

// The newest protocols under a header row; a click opens a protocol. A new
// list changes the lines that differ: a line of a protocol already shown is
// kept and shows the record anew, a new one is made, a gone one deleted.
class RecentProtocolsTable : public QWidget {
    Q_OBJECT

public:
    RecentProtocolsTable(services::AppServices& services, services::ProtocolParties& parties,
                         QWidget* parent = nullptr);

    void setProtocols(const std::vector<store::Protocol>& list);

private:
    services::AppServices& services_;
    services::ProtocolParties& parties_;
    QVBoxLayout* rows_;
    // The line of each protocol shown, by id.
    QHash<QString, RecentProtocolRow*> lines_;
    // The item of each line in the column (the line in its entrance).
    QHash<QString, QWidget*> items_;
};

// "Ostatnia aktywność": the newest audit events.
class RecentActivityPanel : public QWidget {
    Q_OBJECT

public:
    RecentActivityPanel(services::AppServices& services,
                        store::Watch<std::vector<store::AuditEvent>>* events,
                        QWidget* parent = nullptr);

private:
    services::AppServices& services_;
    ContentSlot* slot_;
};

// "Stan floty": the donut, the legend and the share in use.
class FleetStatusPanel : public QWidget {
    Q_OBJECT

public:
    FleetStatusPanel(services::AppServices& services, fleet::FleetStream* fleet,
                     QWidget* parent = nullptr);
    fleet::FleetStream* stream() const { return stream_; }

private:
    void rebuild();

    services::AppServices& services_;
    fleet::FleetStream* stream_;
    // What the panel shows, in a few words: a delivery that would show the
    // same builds nothing.
    QString shownKey_;
    ContentSlot* slot_;
};

// "Najbliższe rezerwacje": the next five reservations.
class UpcomingReservationsPanel : public QWidget {
    Q_OBJECT

public:
    UpcomingReservationsPanel(services::AppServices& services, fleet::FleetStream* fleet,
                              QWidget* parent = nullptr);
    fleet::FleetStream* stream() const { return stream_; }

private:
    void rebuild();

    services::AppServices& services_;
    fleet::FleetStream* stream_;
    // What the panel shows, in a few words: a delivery that would show the
    // same builds nothing.
    QString shownKey_;
    ContentSlot* slot_;
};

}  // namespace welmora::shell
