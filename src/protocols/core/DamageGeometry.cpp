/*
 * Places a damage drawing in its space and converts between positions on screen and fractions of
 * the drawing. fitDiagram comes first; its result goes to the tap, marker, pin and plate
 * functions, which must get the same fit to agree with each other. Ratios are width over height
 * and must be above zero, as they are divided by.
 */
#include "protocols/core/DamageGeometry.h"

#include "protocols/core/DamageVocabulary.h"

#include <algorithm>

namespace welmora::protocols {

DiagramFit fitDiagram(double ratio, double width, std::optional<double> maxHeight)
{
    double drawWidth = width;
    double drawHeight = width / ratio;
    // Too tall at full width, so the height leads. Ratio 2, width 400 and limit 100 give a 200 x
    // 100 drawing starting at x = 100, in an area of 400 x 100.
    if (maxHeight && drawHeight > *maxHeight) {
        drawHeight = *maxHeight;
        drawWidth = ratio * *maxHeight;
    }
    const double areaHeight = maxHeight ? *maxHeight : drawHeight;
    DiagramFit fit;
    fit.area = QSizeF(width, areaHeight);
    fit.drawing =
        QRectF((width - drawWidth) / 2, (areaHeight - drawHeight) / 2, drawWidth, drawHeight);
    return fit;
}

QSizeF cardDrawingSize(double ratio, double panelHeight, double availableWidth)
{
    const double natural = panelHeight * ratio;
    if (availableWidth < natural) {
        const double width = std::max(0.0, availableWidth);
        return QSizeF(width, width / ratio);
    }
    return QSizeF(natural, panelHeight);
}

QPointF pointFromTap(const DiagramFit& fit, QPointF pos)
{
    const QRectF& d = fit.drawing;
    // A drawing without size would mean a division by zero below.
    if (d.width() <= 0 || d.height() <= 0) {
        return QPointF(0, 0);
    }
    // Taps in the margin move to the nearest edge: with the drawing from 100 to 300, a tap at 50
    // gives 0 and one at 250 gives 0.75.
    const double x = std::clamp((pos.x() - d.left()) / d.width(), 0.0, 1.0);
    const double y = std::clamp((pos.y() - d.top()) / d.height(), 0.0, 1.0);
    return QPointF(x, y);
}

QPointF markerCentre(const DiagramFit& fit, double x, double y)
{
    const QRectF& d = fit.drawing;
    return QPointF(d.left() + x * d.width(), d.top() + y * d.height());
}

QRectF pinRect(const DiagramFit& fit, double x, double y)
{
    const QPointF centre = markerCentre(fit, x, y);
    return QRectF(centre.x() - kPinSize / 2, centre.y() - kPinSize / 2, kPinSize, kPinSize);
}

std::optional<QRectF> plateRect(const DiagramFit& fit, store::DamageView view)
{
    const std::optional<QRectF> box = damageViewPlateBox(view);
    if (!box) {
        return std::nullopt;
    }
    const QRectF& d = fit.drawing;
    return QRectF(d.left() + box->left() * d.width(), d.top() + box->top() * d.height(),
                  box->width() * d.width(), box->height() * d.height());
}

QRectF fitCentred(QSizeF content, const QRectF& box)
{
    // Without this test a content side of zero would be divided by; the empty result still keeps
    // the box's centre.
    if (content.isEmpty() || box.isEmpty()) {
        return QRectF(box.center(), QSizeF(0, 0));
    }
    const double scale = std::min(box.width() / content.width(), box.height() / content.height());
    const QSizeF size = content * scale;
    return QRectF(box.center().x() - size.width() / 2, box.center().y() - size.height() / 2,
                  size.width(), size.height());
}

}  // namespace welmora::protocols
