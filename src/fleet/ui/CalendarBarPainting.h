#pragma once

#include "fleet/core/FleetEvent.h"
#include "fleet/ui/BarTransitions.h"

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QStaticText>

#include <optional>
#include <utility>

class QPainter;

// The shapes and the fill of the calendar's bars, apart from their texts.

namespace welmora::fleet {

// The few text styles of the calendar's rows, made once.
const QFont& fontOf(qreal px, int weight);

// A rectangle whose corners on each side are rounded by `radius` or square.
QPainterPath barShape(const QRectF& r, bool roundLeft, bool roundRight, qreal radius);

// Parallel 1 px lines rising at 45°, one every 7 px, over `r` from its bottom
// left corner.
void paintHatch(QPainter& p, const QRectF& r, const QColor& color);

// A bar's face in `look`: its shadow, its fill, the hatching in the accent
// when it has one, and its border.
void paintBarFace(QPainter& p, const QPainterPath& shape, const QRectF& rect, const BarLook& look,
                  std::optional<QColor> hatchAccent);

// The bar's title and, with `timeLine`, its time under it, from `x` to
// `right` around `centreY`. Laid out once and kept in `texts` when given (a
// dragged bar's time changes).
void paintBarTexts(QPainter& p, const FleetEvent& event, const DateTime& now, qreal x, qreal right,
                   qreal centreY, bool timeLine, const QColor& foreground,
                   std::optional<std::pair<QStaticText, QStaticText>>* texts);

}  // namespace welmora::fleet
