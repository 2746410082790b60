/*
 * Maps a fuel fraction between the table's fixed levels, the texts shown for them and positions on
 * a dial. A pointer position becomes an angle, then a clamped fraction, then the nearest level's
 * stored text. Everything is computed from the arguments and kFuelLevels, so that table's order
 * decides which index counts as empty and which as full.
 */
#include "protocols/core/FuelLevel.h"

#include <QtMath>

#include <algorithm>
#include <cmath>

namespace welmora::protocols {

// The index must lie in the table: at() throws std::out_of_range otherwise, also for a negative
// index, which the cast turns into a huge one.
QString fuelLevelText(int index)
{
    return QString::fromUtf8(kFuelLevels.at(static_cast<size_t>(index)).text);
}

QString fuelScaleLabel(int index)
{
    return QString::fromUtf8(kFuelLevels.at(static_cast<size_t>(index)).scaleLabel);
}

std::optional<double> fuelLevelFraction(const QString& text)
{
    const QString trimmed = text.trimmed();
    for (const FuelLevel& level : kFuelLevels) {
        if (trimmed == QString::fromUtf8(level.text)) {
            return level.fraction;
        }
    }
    return std::nullopt;
}

int nearestFuelStep(double fraction)
{
    int best = 0;
    double bestDistance = std::abs(fraction - kFuelLevels[0].fraction);
    for (int i = 1; i < static_cast<int>(kFuelLevels.size()); ++i) {
        const double distance = std::abs(fraction - kFuelLevels[static_cast<size_t>(i)].fraction);
        // The strict comparison keeps the lower level on a tie: 0.125 is equally far from 0 and
        // 0.25 and gives index 0.
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

QString fuelGaugeCaption(double fraction)
{
    const int step = nearestFuelStep(fraction);
    if (step == 0) {
        return QStringLiteral("PUSTY");
    }
    if (step == static_cast<int>(kFuelLevels.size()) - 1) {
        return QStringLiteral("PEŁNY");
    }
    return fuelLevelText(step) + QStringLiteral(" BAKU");
}

store::StatusTone fuelLevelTone(double fraction)
{
    // Of the stored levels, 0 and 0.25 give danger, 0.5 warning, 0.75 and 1 success.
    if (fraction < 1.0 / 3.0) {
        return store::StatusTone::danger;
    }
    if (fraction < 2.0 / 3.0) {
        return store::StatusTone::warning;
    }
    return store::StatusTone::success;
}

QString fuelLevelPillText(double fraction, const QString& text)
{
    return QString::number(qRound(fraction * 100)) + QStringLiteral("% · ") + text.trimmed();
}

FuelGaugeGeometry::FuelGaugeGeometry(double w) : width(w)
{
    const double alpha = qDegreesToRadians(kHalfSweepDeg);
    // Half the width less 12 on each side, held within 40 to 250. A width of 320 gives a half
    // chord of 148, a radius of about 206 and a sagitta of about 63.
    halfChord = std::clamp(w / 2 - 12, 40.0, 250.0);
    radius = halfChord / std::sin(alpha);
    sagitta = (1 - std::cos(alpha)) * radius;
    // The arc's top point lies one radius above the centre, so this puts it exactly kTopMargin
    // below the upper edge.
    centre = QPointF(w / 2, radius + kTopMargin);
    endY = sagitta + kTopMargin;
    height = endY + 24;
}

QPointF FuelGaugeGeometry::pointAt(double fraction, double rho) const
{
    const double theta = qDegreesToRadians(angleDeg(fraction));
    // The sine is subtracted because screen y grows downwards while the angle runs
    // counter-clockwise.
    return QPointF(centre.x() + rho * std::cos(theta), centre.y() - rho * std::sin(theta));
}

double FuelGaugeGeometry::fractionAt(QPointF pos) const
{
    const double phi = qRadiansToDegrees(std::atan2(centre.y() - pos.y(), pos.x() - centre.x()));
    // Inverse of angleDeg: 136 degrees gives 0, 90 gives 0.5 and 44 gives 1. The clamp holds a
    // drag past either end of the arc at that end.
    return std::clamp((136.0 - phi) / 92.0, 0.0, 1.0);
}

QString fuelLevelAtPointer(const FuelGaugeGeometry& geometry, QPointF pos)
{
    return fuelLevelText(nearestFuelStep(geometry.fractionAt(pos)));
}

}  // namespace welmora::protocols
