#pragma once

#include <QDate>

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
    // The counts of the 14 days from `firstDay`; repaints only when a count differs.
    void setCounts(const DailyCounts& counts, QDate firstDay);

    // "05.12: 2 protokoły", one per day, oldest first.
    QStringList partNames() const override;
    QRect partRect(int index) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DailyCounts counts_{};
    QDate firstDay_;
};

}  // namespace welmora::shell
