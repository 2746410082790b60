#pragma once

#include "store/records/Enums.h"

#include <QRectF>
#include <QString>

#include <array>

namespace welmora::protocols::pdf {

// The labels and drawing geometry the document prints.
QString angleLabel(store::PhotoAngle angle);
// Every angle but other, in declaration order.
const std::array<store::PhotoAngle, 10>& recommendedPhotoAngles();

QString kindLetter(store::DamageKind kind);
// "R — Rysa"
QString kindLegendLabel(store::DamageKind kind);
QString viewLabel(store::DamageView view);
// Width to height of a view's drawing.
double viewAspectRatio(store::DamageView view);
// The number plate of the front and rear drawings, in fractions of the
// drawing (left, top, width, height); empty for the other views.
QRectF viewPlateBox(store::DamageView view);

}  // namespace welmora::protocols::pdf
