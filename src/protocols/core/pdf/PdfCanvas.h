#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <memory>

class QPainter;
class QPaintDevice;
class QTextLayout;

namespace welmora::protocols::pdf {

// The documents are drawn in points on a 1200 dpi device, so that the glyph
// metrics are exact to a fraction of a point; text is laid out in device
// units and drawn under the inverse scale.
inline constexpr double kDeviceDpi = 1200.0;
inline constexpr double kUnitsPerPt = kDeviceDpi / 72.0;

// The one family of both embedded faces.
inline constexpr auto kPdfFontFamily = "Liberation Sans";

namespace colors {
inline const QColor text{0x1A, 0x1A, 0x1A};
inline const QColor muted{0x55, 0x58, 0x5F};
inline const QColor rule{0xD4, 0xD4, 0xD4};
inline const QColor titleFill{0xF2, 0xF2, 0xF2};
inline const QColor placeholderFill{0xF2, 0xF2, 0xF0};
inline const QColor warning{0xB3, 0x26, 0x1E};
inline const QColor issueMarker{0x75, 0x75, 0x75};
inline const QColor importedNote{0x9A, 0x62, 0x12};
inline const QColor plateBand{0x00, 0x33, 0x99};
}  // namespace colors

struct TextStyle {
    double size = 10;
    bool bold = false;
    QColor color = colors::text;
    double letterSpacing = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// A text laid out to a width; every size in points. Line feeds break lines.
class TextBox {
public:
    TextBox() = default;
    TextBox(const QString& text, const TextStyle& style, double width, QPaintDevice* device);

    bool isEmpty() const { return lineCount() == 0; }
    int lineCount() const;
    double height() const;
    // The widest line without trailing spaces.
    double naturalWidth() const;
    double lineTop(int line) const;
    double lineHeight(int line) const;

    void draw(QPainter& painter, QPointF topLeft) const;
    // Lines [from, to) with line `from` at `topLeft`.
    void drawLines(QPainter& painter, QPointF topLeft, int from, int to) const;

private:
    std::shared_ptr<QTextLayout> layout_;
    QColor color_;
};

// One line of text at its natural width.
TextBox singleLine(const QString& text, const TextStyle& style, QPaintDevice* device);

QFont pdfFont(const TextStyle& style);

// Frames and fills in points. A width of 0 draws no frame.
void fillRect(QPainter& painter, const QRectF& rect, const QColor& fill, double radius = 0);
void frameRect(QPainter& painter, const QRectF& rect, const QColor& color, double width,
               double radius = 0);
void horizontalRule(QPainter& painter, double left, double right, double y, const QColor& color,
                    double width);

}  // namespace welmora::protocols::pdf
