#pragma once

#include "store/records/Enums.h"

#include <QPointF>
#include <QString>

#include <array>
#include <optional>

// The fuel level of a protocol: five stored texts from empty to full, and the
// geometry of the half-dial gauge that sets them.
namespace welmora::protocols {

struct FuelLevel {
    const char* text;  // stored text and chip label (UTF-8)
    double fraction;
    const char* scaleLabel;  // under the gauge's arc
};

inline constexpr std::array<FuelLevel, 5> kFuelLevels{{
    {"Pusty", 0.0, "E"},
    {"1/4", 0.25, "1/4"},
    {"1/2", 0.5, "1/2"},
    {"3/4", 0.75, "3/4"},
    {"Pełny", 1.0, "F"},
}};

QString fuelLevelText(int index);
QString fuelScaleLabel(int index);

// The fraction of the level whose stored text equals the trimmed text; none
// for any other text, the empty one included.
std::optional<double> fuelLevelFraction(const QString& text);
// The index of the nearest level; on equal distance the lower one.
int nearestFuelStep(double fraction);
// "PUSTY", "PEŁNY", or the nearest level's text and " BAKU".
QString fuelGaugeCaption(double fraction);
// The tone of the level's pill: danger below 1/3, warning below 2/3, else success.
store::StatusTone fuelLevelTone(double fraction);
// The pill's text: "75% · 3/4".
QString fuelLevelPillText(double fraction, const QString& text);

// The dial of a gauge `width` wide; y grows downwards and the centre lies
// below the gauge, so the arc is a shallow bow across its top.
struct FuelGaugeGeometry {
    static constexpr double kHalfSweepDeg = 46;
    static constexpr double kTopMargin = 16;

    double width = 0;
    double halfChord = 0;  // r0
    double radius = 0;     // R
    double sagitta = 0;    // s
    QPointF centre;        // (cx, cy)
    double endY = 0;       // y of both ends of the arc
    double height = 0;     // H

    explicit FuelGaugeGeometry(double width);

    // The angle of a fraction in degrees, counter-clockwise from the positive x axis.
    static double angleDeg(double fraction) { return 136.0 - 92.0 * fraction; }
    // The point at `radius` along the angle of `fraction`.
    QPointF pointAt(double fraction, double radius) const;
    // The fraction, in [0, 1], under the pointer at `pos`.
    double fractionAt(QPointF pos) const;
};

// The stored text that a tap or drag at `pos` sets.
QString fuelLevelAtPointer(const FuelGaugeGeometry& geometry, QPointF pos);

}  // namespace welmora::protocols
