#pragma once

#include "shell/dashboard/DashboardFigures.h"
#include "shell/dashboard/GrowingChart.h"

#include <vector>

namespace welmora::shell {

// The ring of the fleet's statuses with the number of cars in its centre.
class FleetDonut : public GrowingChart {
    Q_OBJECT

public:
    static constexpr int kDurationMs = 620;
    static constexpr int kSide = 144;

    explicit FleetDonut(QWidget* parent = nullptr);
    const std::vector<DonutSegment>& segments() const { return segments_; }
    // The segments, the number in the centre and what a reader says of each segment.
    void setFigures(const std::vector<DonutSegment>& segments, int total, QStringList names);

    QStringList partNames() const override { return names_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<DonutSegment> segments_;
    int total_ = 0;
    QStringList names_;
};

}  // namespace welmora::shell
