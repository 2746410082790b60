#pragma once

#include "fleet/core/FleetEvent.h"

#include <QAbstractButton>
#include <QColor>

#include <optional>

namespace welmora::fleet {

// The colour of a status's chip; muted for the chip of all vehicles.
QColor chipColor(std::optional<VehicleFleetStatus> status);

// A status chip: a dot in its colour, the label, " · " and the count; the
// chosen one tinted with its colour and bordered by it.
class StatusChip : public QAbstractButton {
public:
    StatusChip(const QString& text, QColor color, bool selected, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text()) + 40, 32}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QColor color_;
};

}  // namespace welmora::fleet
