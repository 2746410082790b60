/*
 * Declares a widget that turns protocol notifications into a chart card and remembers the figures
 * on show, so that rebuild() can skip equal ones. The services and the watch are held without
 * ownership and must outlive their use here, while the tally is shared.
 */
#pragma once

#include "shell/dashboard/DashboardFigures.h"
#include "shell/dashboard/ProtocolsWatch.h"

#include <QDate>
#include <QWidget>

#include <memory>

namespace welmora::services {
class AppServices;
}

namespace welmora::shell {

class ActivityBarChart;
class ContentSlot;
class ProtocolListTally;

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
    // Null until data arrives and again after an error; header_ and firstDay_ may be used only
    // while it is set.
    QWidget* content_ = nullptr;
    ActivityBarChart* chart_ = nullptr;
    QWidget* header_ = nullptr;
    class QLabel* firstDay_ = nullptr;
};

}  // namespace welmora::shell
