/*
 * Lays out text in device units and draws it, together with fills and frames, on a painter whose
 * units are points. A TextBox is laid out once in its constructor; its measuring methods divide by
 * kUnitsPerPt to give points, and drawing applies the inverse scale to the painter. Copies of a
 * TextBox share one layout, which is not changed after construction. The drawing functions that
 * alter the pen, brush or scale save and restore the painter, so callers keep their own state.
 */
#include "protocols/core/pdf/PdfCanvas.h"

#include <QPainter>
#include <QTextLayout>

#include <algorithm>

namespace welmora::protocols::pdf {

QFont pdfFont(const TextStyle& style)
{
    QFont font(QString::fromLatin1(kPdfFontFamily));
    font.setPointSizeF(style.size);
    font.setWeight(style.bold ? QFont::Bold : QFont::Normal);
    // Hinting can round glyphs to the pixel grid; without it the measured widths hold under the
    // drawing scale.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    if (style.letterSpacing != 0) {
        // Qt scales absolute spacing with the device resolution itself.
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    }
    return font;
}

namespace {

std::shared_ptr<QTextLayout> layoutText(const QString& text, const TextStyle& style,
                                        double widthUnits, QPaintDevice* device)
{
    QString prepared = text;
    // The pair is replaced first, otherwise "\r\n" would turn into two line breaks. QTextLayout
    // breaks at a line separator, not at a plain line feed.
    prepared.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    prepared.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    prepared.replace(QLatin1Char('\n'), QChar::LineSeparator);
    auto layout = std::make_shared<QTextLayout>(prepared, pdfFont(style), device);
    QTextOption option;
    option.setUseDesignMetrics(true);
    // Breaks between words where possible and inside a word that is wider than the line, so that
    // text stays within the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(style.alignment);
    layout->setTextOption(option);
    layout->beginLayout();
    double y = 0;
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid()) {
            break;
        }
        // The width must be set before the height is read, since it decides which text the line
        // takes. Each line starts where the previous one ended.
        line.setLineWidth(widthUnits);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

}  // namespace

TextBox::TextBox(const QString& text, const TextStyle& style, double width, QPaintDevice* device)
    : color_(style.color)
{
    if (text.isEmpty()) {
        return;
    }
    // At least 1 pt, so that a zero or negative width still gives a usable line. At 1200 dpi a
    // point is about 16.67 units, so 72 pt become 1200 units.
    layout_ = layoutText(text, style, std::max(width, 1.0) * kUnitsPerPt, device);
}

int TextBox::lineCount() const
{
    return layout_ ? layout_->lineCount() : 0;
}

double TextBox::lineTop(int line) const
{
    // Needs a box with text and a line below lineCount(), because an empty box has no layout.
    return layout_->lineAt(line).y() / kUnitsPerPt;
}

double TextBox::lineHeight(int line) const
{
    return layout_->lineAt(line).height() / kUnitsPerPt;
}

double TextBox::height() const
{
    if (lineCount() == 0) {
        return 0;
    }
    const int last = lineCount() - 1;
    return lineTop(last) + lineHeight(last);
}

double TextBox::naturalWidth() const
{
    double widest = 0;
    for (int i = 0; i < lineCount(); ++i) {
        widest = std::max(widest, layout_->lineAt(i).naturalTextWidth());
    }
    return widest / kUnitsPerPt;
}

void TextBox::draw(QPainter& painter, QPointF topLeft) const
{
    drawLines(painter, topLeft, 0, lineCount());
}

void TextBox::drawLines(QPainter& painter, QPointF topLeft, int from, int to) const
{
    if (!layout_ || from >= to) {
        return;
    }
    painter.save();
    painter.setPen(color_);
    painter.scale(1 / kUnitsPerPt, 1 / kUnitsPerPt);
    // Lines keep their layout positions, so the origin is moved up by the top of the first drawn
    // line. If that line starts at 400 units, the origin lies 400 units above the target and the
    // line lands on it.
    const QPointF origin(topLeft.x() * kUnitsPerPt,
                         topLeft.y() * kUnitsPerPt - layout_->lineAt(from).y());
    for (int i = from; i < to && i < lineCount(); ++i) {
        layout_->lineAt(i).draw(&painter, origin);
    }
    painter.restore();
}

TextBox singleLine(const QString& text, const TextStyle& style, QPaintDevice* device)
{
    // Wide enough never to wrap; the natural width is what callers use.
    return TextBox(text, style, 100000, device);
}

void fillRect(QPainter& painter, const QRectF& rect, const QColor& fill, double radius)
{
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    if (radius > 0) {
        painter.drawRoundedRect(rect, radius, radius);
    } else {
        painter.drawRect(rect);
    }
    painter.restore();
}

void frameRect(QPainter& painter, const QRectF& rect, const QColor& color, double width,
               double radius)
{
    // A QPen of width 0 is cosmetic and still draws a thin line, so the absence of a frame needs
    // its own exit.
    if (width <= 0) {
        return;
    }
    painter.save();
    QPen pen(color, width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The stroke lies inside the rectangle, as a border does.
    const QRectF inner = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    if (radius > 0) {
        painter.drawRoundedRect(inner, radius, radius);
    } else {
        painter.drawRect(inner);
    }
    painter.restore();
}

void horizontalRule(QPainter& painter, double left, double right, double y, const QColor& color,
                    double width)
{
    // The rule hangs below y: at y 100 with width 0.8 it covers 100 to 100.8.
    fillRect(painter, QRectF(left, y, right - left, width), color);
}

}  // namespace welmora::protocols::pdf
