/*
 * Draws a Polish registration plate: a white field with a coloured band and the number in bold.
 * All measures come from one of two metric sets and are scaled by the height of the target
 * rectangle, so the same static paint serves the widget and any other paint device. naturalSize
 * measures with the same fonts and letter spacing that paint uses, and sizeHint and paintEvent
 * build on it; a change to the text layout must reach both the measuring and the drawing.
 */
#include "views/widgets/RegistrationPlateBadge.h"

#include "views/theme/ThemeColors.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace welmora::views {

namespace {

// Lengths at the plate's natural height; paint multiplies each by its scale.
struct PlateMetrics {
    qreal height;
    qreal radius;
    qreal border;
    qreal band;
    qreal countrySize;
    qreal countryBelow;
    qreal numberSize;
    qreal numberSpacing;
    qreal numberPadding;
};

// Values follow the field order above. The compact set is not just the regular one scaled down:
// 26/34 of the padding 10 would be 7.6, and it has 7.
constexpr PlateMetrics kRegular{34, 5, 1.4, 18, 8.5, 3, 17, 1.2, 10};
constexpr PlateMetrics kCompact{26, 4, 1.1, 14, 7, 2, 13, 0.8, 7};

const PlateMetrics& metricsFor(bool compact)
{
    return compact ? kCompact : kRegular;
}

// The static methods take raw text and normalise it themselves; doing so twice changes nothing.
QString plateText(const QString& registration)
{
    return registration.trimmed().toUpper();
}

// A bold font of `px` painter units on `device`.
QFont plateFont(qreal px, QPaintDevice* device)
{
    QFont f;
    const int dpi = device ? device->logicalDpiY() : 96;
    // Points are 1/72 inch, so this cancels the device's resolution: 17 units make 12.75 pt at 96
    // dpi and 1.02 pt at 1200 dpi, both 17 units high.
    f.setPointSizeF(px * 72.0 / dpi);
    f.setWeight(QFont::Bold);
    return f;
}

// Letters are placed one by one: the font's own letter spacing is measured in
// screen pixels on every device, which would spread the number on a page.
qreal spacedWidth(const QString& text, const QFontMetricsF& fm, qreal spacing)
{
    qreal w = 0;
    for (const QChar c : text) {
        w += fm.horizontalAdvance(c);
    }
    // Gaps stand only between letters: seven characters at 1.2 add 7.2. The max keeps an empty
    // text from giving a negative gap.
    return w + spacing * std::max<qsizetype>(0, text.size() - 1);
}

void drawSpaced(QPainter& painter, QPointF origin, const QString& text, const QFontMetricsF& fm,
                qreal spacing)
{
    for (const QChar c : text) {
        painter.drawText(origin, QString(c));
        // Must advance exactly as spacedWidth adds up, or the number would no longer be centred.
        origin.rx() += fm.horizontalAdvance(c) + spacing;
    }
}

qreal numberWidth(const QString& text, const PlateMetrics& m, qreal scale, QPaintDevice* device)
{
    const QFontMetricsF fm(plateFont(m.numberSize * scale, device), device);
    return spacedWidth(text, fm, m.numberSpacing * scale);
}

}  // namespace

RegistrationPlateBadge::RegistrationPlateBadge(const QString& registration, bool compact,
                                               QWidget* parent)
    : QWidget(parent), text_(plateText(registration)), compact_(compact)
{
    setObjectName(QStringLiteral("registrationPlate"));
    // The layout keeps to sizeHint, so a new number has to announce its new size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(text_);
}

void RegistrationPlateBadge::setRegistration(const QString& registration)
{
    const QString text = plateText(registration);
    if (text == text_) {
        return;
    }
    text_ = text;
    setToolTip(text_);
    updateGeometry();
    update();
}

QSizeF RegistrationPlateBadge::naturalSize(const QString& registration, bool compact,
                                           QPaintDevice* device)
{
    const PlateMetrics& m = metricsFor(compact);
    // The regular plate is 38 wide before any text: the band of 18 and a padding of 10 on both
    // sides of the number.
    const qreal w = m.band + 2 * m.numberPadding +
                    std::max<qreal>(0, numberWidth(plateText(registration), m, 1, device));
    return {w, m.height};
}

QSize RegistrationPlateBadge::sizeHint() const
{
    // Font metrics take a non-const device, hence the cast; the widget is only measured. Rounding
    // up below keeps a fraction of a pixel from being lost.
    const QSizeF s = naturalSize(text_, compact_, const_cast<RegistrationPlateBadge*>(this));
    return {static_cast<int>(std::ceil(s.width())), static_cast<int>(std::ceil(s.height()))};
}

void RegistrationPlateBadge::paint(QPainter& painter, const QRectF& rect,
                                   const QString& registration, bool compact)
{
    const PlateMetrics& m = metricsFor(compact);
    // The height alone sets the scale: a regular plate 17 high is drawn at 0.5. The width is taken
    // as given, so the caller must keep it in proportion for the number to fit.
    const qreal k = rect.height() / m.height;
    if (k <= 0 || rect.width() <= 0) {
        return;
    }
    QPaintDevice* device = painter.device();
    const QString text = plateText(registration);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);

    const qreal bw = m.border * k;
    // The pen straddles its path, so half its width inwards puts the border's outer edge on the
    // rectangle.
    const QRectF plate = rect.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2);
    QPainterPath shape;
    shape.addRoundedRect(plate, m.radius * k, m.radius * k);
    painter.fillPath(shape, Qt::white);

    // This inner save confines the clip to the band, whose square corners would otherwise stick
    // out of the rounded plate.
    painter.save();
    painter.setClipPath(shape);
    const QRectF band(rect.left(), rect.top(), m.band * k, rect.height());
    painter.fillRect(band, theme::colors::plateBand);
    painter.restore();

    painter.setPen(Qt::white);
    const QFont country = plateFont(m.countrySize * k, device);
    painter.setFont(country);
    const QFontMetricsF cfm(country, device);
    // The descent is taken off as well, so the gap is measured from the bottom of the font's box,
    // not from its baseline.
    const qreal countryBaseline = rect.bottom() - m.countryBelow * k - cfm.descent();
    const qreal countryWidth = cfm.horizontalAdvance(QStringLiteral("PL"));
    painter.drawText(QPointF(band.center().x() - countryWidth / 2, countryBaseline),
                     QStringLiteral("PL"));

    const QFont number = plateFont(m.numberSize * k, device);
    painter.setFont(number);
    painter.setPen(Qt::black);
    const QFontMetricsF nfm(number, device);
    const qreal textWidth = spacedWidth(text, nfm, m.numberSpacing * k);
    // The number is centred in what the band leaves free, not in the whole plate.
    const QRectF field(band.right(), rect.top(), rect.right() - band.right(), rect.height());
    const qreal x = field.center().x() - textWidth / 2;
    // Capitals and digits centred on their cap height, not on the font's box.
    const qreal baseline = field.center().y() + nfm.capHeight() / 2;
    drawSpaced(painter, QPointF(x, baseline), text, nfm, m.numberSpacing * k);

    // Drawn last, so that the outline covers the band's outer edge.
    painter.setPen(QPen(Qt::black, bw));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}

void RegistrationPlateBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QSize hint = sizeHint();
    // A cell narrower than the plate gets the whole plate, smaller (the
    // height sets the scale), never a plate cut at its edge; the tooltip
    // holds the number.
    const qreal fit = hint.width() > 0 ? std::min<qreal>(1.0, qreal(width()) / hint.width()) : 1.0;
    const qreal h = std::min<qreal>(height(), hint.height() * fit);
    const qreal top = fit < 1.0 ? (height() - h) / 2 : 0;
    paint(p, QRectF(0, top, std::min(width(), hint.width()), h), text_, compact_);
}

}  // namespace welmora::views
