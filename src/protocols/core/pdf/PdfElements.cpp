/*
 * Composes the repeated parts of the documents from text boxes, fills and frames. The row, box and
 * badge classes lay out their text on construction, so their sizes can be asked for before
 * anything is drawn and their draw methods only place finished pieces. The text is measured for
 * the device given to the constructor. The badge and callers with images share fittedRect for
 * proportional scaling.
 */
#include "protocols/core/pdf/PdfElements.h"

#include "protocols/core/pdf/PdfText.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace welmora::protocols::pdf {

TextBox sectionHeading(const QString& text, double width, QPaintDevice* device)
{
    return TextBox(text.toUpper(), kSectionHeadingStyle, width, device);
}

LabelValueRow::LabelValueRow(const QString& label, const QString& value, double width,
                             QPaintDevice* device)
    : label_(label, TextStyle{9.5, false, colors::muted}, kLabelWidth, device),
      value_(limitPdfShortText(value), TextStyle{10, true, colors::text},
             std::max(width - kLabelWidth, 1.0), device)
{
}

double LabelValueRow::height() const
{
    // The taller side decides, so a wrapped value pushes the next row down. A label of 11 pt
    // beside a value of 24 pt gives 27 pt.
    return std::max(label_.height(), value_.height()) + kSpaceBelow;
}

void LabelValueRow::draw(QPainter& painter, QPointF topLeft) const
{
    label_.draw(painter, topLeft);
    value_.draw(painter, topLeft + QPointF(kLabelWidth, 0));
}

LabelledBox::LabelledBox(const QString& label, double width, QPaintDevice* device)
    : width_(width),
      label_(label.toUpper(), kBoxLabelStyle, width - 2 * (kFrame + kPadding), device)
{
}

void LabelledBox::setContent(double height, Content content)
{
    // The height is taken as given and not measured, so it must match what the callback draws. Set
    // it before asking for height() or drawing, because the frame is sized from it.
    contentHeight_ = height;
    content_ = std::move(content);
}

// Frame and padding take 21.6 pt together. With a label of 10 pt and content of 50 pt the box is
// 87.6 pt high.
double LabelledBox::height() const
{
    return 2 * (kFrame + kPadding) + label_.height() + kLabelGap + contentHeight_;
}

void LabelledBox::draw(QPainter& painter, QPointF topLeft) const
{
    frameRect(painter, QRectF(topLeft, QSizeF(width_, height())), colors::rule, kFrame);
    const QPointF inner = topLeft + QPointF(kFrame + kPadding, kFrame + kPadding);
    label_.draw(painter, inner);
    if (content_) {
        // The callback receives the corner below the label, already inside the padding, and is
        // expected to keep to contentWidth().
        content_(painter, inner + QPointF(0, label_.height() + kLabelGap));
    }
}

namespace {

constexpr double kBandWidth = 12;
constexpr double kNumberPadding = 7;

}  // namespace

PlateBadge::PlateBadge(const QString& registrationNumber, QPaintDevice* device)
    : band_(singleLine(QStringLiteral("PL"), TextStyle{5.5, true, Qt::white}, device)),
      number_(singleLine(limitPdfShortText(registrationNumber.toUpper()),
                         TextStyle{12, true, colors::text, 1.1}, device))
{
}

double PlateBadge::width() const
{
    // A number 70 pt wide gives 12 + 14 + 70 = 96 pt.
    return kBandWidth + 2 * kNumberPadding + number_.naturalWidth();
}

void PlateBadge::draw(QPainter& painter, QPointF topLeft) const
{
    const QRectF box(topLeft, QSizeF(width(), kHeight));
    fillRect(painter, box, Qt::white, 3);

    QPainterPath band;
    band.addRoundedRect(QRectF(topLeft, QSizeF(kBandWidth, kHeight)), 2, 2);
    // The band is rounded on the left to follow the plate's corners. Uniting it with a plain
    // rectangle over its right half squares the edge that faces the number.
    QPainterPath squareRight;
    squareRight.addRect(
        QRectF(topLeft + QPointF(kBandWidth / 2, 0), QSizeF(kBandWidth / 2, kHeight)));
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(colors::plateBand);
    painter.drawPath(band.united(squareRight));
    painter.restore();
    band_.draw(painter, topLeft + QPointF((kBandWidth - band_.naturalWidth()) / 2,
                                          kHeight - 2 - band_.height()));
    number_.draw(painter,
                 topLeft + QPointF(kBandWidth + kNumberPadding, (kHeight - number_.height()) / 2));
    // Drawn last, so that the frame lies over the edge of the band.
    frameRect(painter, box, colors::text, 1, 3);
}

void PlateBadge::drawFitted(QPainter& painter, const QRectF& box) const
{
    const QRectF fitted = fittedRect(QSizeF(width(), kHeight), box);
    if (fitted.isEmpty()) {
        return;
    }
    painter.save();
    painter.translate(fitted.topLeft());
    // Both factors are equal because fittedRect keeps the proportions. A badge 96 pt wide in a box
    // of 48 by 22 is drawn at half size, 48 by 11, centred vertically.
    painter.scale(fitted.width() / width(), fitted.height() / kHeight);
    draw(painter, QPointF(0, 0));
    painter.restore();
}

void drawPin(QPainter& painter, QPointF centre, const QString& letter, bool fromIssue,
             QPaintDevice* device)
{
    constexpr double kSize = 11;
    constexpr double kBorder = 0.8;
    const QRectF mark(centre - QPointF(kSize / 2, kSize / 2), QSizeF(kSize, kSize));
    // The pen straddles the outline, so moving it in by half the border keeps the whole mark at 11
    // pt.
    const QRectF inner = mark.adjusted(kBorder / 2, kBorder / 2, -kBorder / 2, -kBorder / 2);
    painter.save();
    painter.setPen(QPen(Qt::white, kBorder));
    painter.setBrush(fromIssue ? colors::issueMarker : colors::warning);
    if (fromIssue) {
        painter.drawRoundedRect(inner, 2, 2);
    } else {
        painter.drawEllipse(inner);
    }
    painter.restore();
    const TextBox text = singleLine(letter, TextStyle{6.5, true, Qt::white}, device);
    text.draw(painter, centre - QPointF(text.naturalWidth() / 2, text.height() / 2));
}

QRectF fittedRect(const QSizeF& image, const QRectF& area)
{
    // An empty size has no proportions to keep. The empty result also lets drawFitted stop before
    // it scales.
    if (image.isEmpty() || area.isEmpty()) {
        return {};
    }
    // An image of 200 by 100 in an area of 100 by 100 becomes 100 by 50, with 25 left free above
    // and below.
    const QSizeF size = image.scaled(area.size(), Qt::KeepAspectRatio);
    return QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

QRectF coveringRect(const QSizeF& image, const QRectF& area)
{
    if (image.isEmpty() || area.isEmpty()) {
        return {};
    }
    // The same image becomes 200 by 100 here and reaches 50 past the area on the left and right,
    // so the caller has to clip if the excess must not show.
    const QSizeF size = image.scaled(area.size(), Qt::KeepAspectRatioByExpanding);
    return QRectF(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

}  // namespace welmora::protocols::pdf
