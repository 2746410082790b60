#pragma once

#include "shell/dashboard/DashboardFigures.h"

#include <QWidget>

class QVariantAnimation;

namespace welmora::shell {

// Grows a chart from 0 to 1 once, on an ease-out cubic curve, when it is first shown.
class GrowingChart : public QWidget {
    Q_OBJECT

public:
    GrowingChart(int durationMs, QWidget* parent);
    qreal progress() const { return progress_; }
    // Jumps to the end (tests, screenshots).
    void finishGrowth();

protected:
    void showEvent(QShowEvent* event) override;
    void setProgress(qreal progress);

private:
    QVariantAnimation* growth_;
    qreal progress_ = 0;
    bool grown_ = false;
};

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

// The ring of the fleet's statuses with the number of cars in its centre.
class FleetDonut : public GrowingChart {
    Q_OBJECT

public:
    static constexpr int kDurationMs = 620;
    static constexpr int kSide = 144;

    explicit FleetDonut(QWidget* parent = nullptr);
    const std::vector<DonutSegment>& segments() const { return segments_; }
    void setFigures(const std::vector<DonutSegment>& segments, int total);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<DonutSegment> segments_;
    int total_ = 0;
};

}  // namespace welmora::shell
