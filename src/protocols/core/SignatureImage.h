#pragma once

#include <QByteArray>
#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

class QPainter;

namespace welmora::protocols {

// One stroke of the signature pad: the points of one press, drag and release,
// in the pad's coordinates.
using SignatureStroke = std::vector<QPointF>;
using SignatureStrokes = std::vector<SignatureStroke>;

// The pen of the pad and of the exported image: opaque black, 2.4 wide, butt
// caps and miter joins.
inline constexpr qreal kSignaturePenWidth = 2.4;

// Whether the strokes hold at least one point.
bool hasSignaturePoints(const SignatureStrokes& strokes);

// The box of every point, widened by one pen width on every side; empty
// without points.
QRectF signatureBounds(const SignatureStrokes& strokes);

// Draws the strokes in the pen. A stroke whose points all lie on one spot (a
// single click or tap) is a round dot as wide as the pen: with butt caps a
// line of no length would draw nothing.
void paintSignatureStrokes(QPainter& painter, const SignatureStrokes& strokes);

// The PNG bytes of the strokes on a fully transparent background, cropped to
// signatureBounds; none without points.
std::optional<QByteArray> exportSignaturePng(const SignatureStrokes& strokes);

}  // namespace welmora::protocols
