#pragma once

#include "shell/dashboard/DashboardFigures.h"
#include "shell/dashboard/GrowingChart.h"

namespace welmora::shell {

// The bars of the last 14 days, today in the brighter blue.
class ActivityBarChart : public GrowingChart {
    Q_OBJECT

public:
    static constexpr int kDurationMs = 560;

    explicit ActivityBarChart(QWidget* parent = nullptr);
    const DailyCounts& counts() const { return counts_; }
    // Repaints only when a count differs.
    void setCounts(const DailyCounts& counts);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DailyCounts counts_{};
};

}  // namespace welmora::shell
