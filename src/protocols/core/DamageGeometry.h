#pragma once

#include "store/records/Enums.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

// Where a damage drawing, its pins and its plate go inside the space a
// widget or a PDF gives it. Pure arithmetic on logical pixels.
namespace welmora::protocols {

// The side of the square of one pin.
inline constexpr double kPinSize = 26;

// A drawing of ratio r fitted into width `width` and, when bounded, height
// `maxHeight`: `drawing` is the picture's rectangle, centred in `area`, the
// whole space that belongs to the drawing (taps anywhere in it count).
struct DiagramFit {
    QRectF drawing;
    QSizeF area;
};

DiagramFit fitDiagram(double ratio, double width, std::optional<double> maxHeight = std::nullopt);

// The size of the drawing inside the map's card: the view's natural height
// and its width at the ratio, narrowed to the width available.
QSizeF cardDrawingSize(double ratio, double panelHeight, double availableWidth);

// The point of the drawing under a tap at `pos` of the area, each coordinate
// a fraction of the drawing clamped to [0, 1].
QPointF pointFromTap(const DiagramFit& fit, QPointF pos);

// The centre of a marker at (x, y) and the square of its pin.
QPointF markerCentre(const DiagramFit& fit, double x, double y);
QRectF pinRect(const DiagramFit& fit, double x, double y);

// The box the registration plate is fitted into, or none on the views
// without a plate.
std::optional<QRectF> plateRect(const DiagramFit& fit, store::DamageView view);

// The rectangle of size `content` scaled up or down to fit inside `box`,
// keeping its proportions, centred.
QRectF fitCentred(QSizeF content, const QRectF& box);

}  // namespace welmora::protocols
