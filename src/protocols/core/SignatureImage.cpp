/*
 * Measures, draws and exports a signature held as lists of points. The export takes its size from
 * signatureBounds, shifts a painter to that box and has paintSignatureStrokes draw into it, so the
 * image shows the same strokes as any other painter given them. Strokes without points add nothing
 * to the box or the drawing.
 */
#include "protocols/core/SignatureImage.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <cmath>

namespace welmora::protocols {

namespace {

// An empty stroke would count as a dot, since front() is read only inside the loop;
// paintSignatureStrokes therefore skips empty strokes before asking.
bool isDot(const SignatureStroke& stroke)
{
    for (const QPointF& point : stroke) {
        if (point != stroke.front()) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool hasSignaturePoints(const SignatureStrokes& strokes)
{
    for (const SignatureStroke& stroke : strokes) {
        if (!stroke.empty()) {
            return true;
        }
    }
    return false;
}

QRectF signatureBounds(const SignatureStrokes& strokes)
{
    bool any = false;
    qreal left = 0;
    qreal top = 0;
    qreal right = 0;
    qreal bottom = 0;
    for (const SignatureStroke& stroke : strokes) {
        for (const QPointF& point : stroke) {
            // The first point found sets all four edges. Starting from the zeros would stretch the
            // box to the origin.
            if (!any) {
                left = right = point.x();
                top = bottom = point.y();
                any = true;
                continue;
            }
            left = std::min(left, point.x());
            right = std::max(right, point.x());
            top = std::min(top, point.y());
            bottom = std::max(bottom, point.y());
        }
    }
    if (!any) {
        return {};
    }
    // A single point at (10, 20) gives a box from (7.6, 17.6) to (12.4, 22.4), so even one dot has
    // an area and can be exported.
    return QRectF(QPointF(left, top), QPointF(right, bottom))
        .adjusted(-kSignaturePenWidth, -kSignaturePenWidth, kSignaturePenWidth, kSignaturePenWidth);
}

void paintSignatureStrokes(QPainter& painter, const SignatureStrokes& strokes)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::black, kSignaturePenWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    for (const SignatureStroke& stroke : strokes) {
        if (stroke.empty()) {
            continue;
        }
        if (isDot(stroke)) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            painter.drawEllipse(stroke.front(), kSignaturePenWidth / 2, kSignaturePenWidth / 2);
            continue;
        }
        // One path per stroke lets the pen join its segments; separate lines with flat caps would
        // leave notches at the corners.
        QPainterPath path(stroke.front());
        for (size_t i = 1; i < stroke.size(); ++i) {
            path.lineTo(stroke[i]);
        }
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
    }
    painter.restore();
}

std::optional<QByteArray> exportSignaturePng(const SignatureStrokes& strokes)
{
    const QRectF bounds = signatureBounds(strokes);
    if (bounds.isEmpty()) {
        return std::nullopt;
    }
    // Rounded up so that the fraction of a pixel at the right and bottom edges is kept: 4.8
    // becomes 5.
    const QSize size(static_cast<int>(std::ceil(bounds.width())),
                     static_cast<int>(std::ceil(bounds.height())));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is saved, so that all drawing has
        // reached the image.
        QPainter painter(&image);
        painter.translate(-bounds.topLeft());
        paintSignatureStrokes(painter, strokes);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) {
        return std::nullopt;
    }
    return png;
}

}  // namespace welmora::protocols
