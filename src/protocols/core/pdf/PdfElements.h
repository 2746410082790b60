#pragma once

#include "protocols/core/pdf/PdfCanvas.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>

class QPainter;
class QPaintDevice;

namespace welmora::protocols::pdf {

inline const TextStyle kSectionHeadingStyle{8.5, true, colors::muted, 0.6};
inline const TextStyle kBoxLabelStyle{8, true, colors::muted, 0.6};

// A section heading: the text in upper case, bold, muted, spaced.
TextBox sectionHeading(const QString& text, double width, QPaintDevice* device);

// A label in a column 92 pt wide and the value (after the short print limit)
// in bold beside it, wrapping as needed; 3 pt below.
class LabelValueRow {
public:
    static constexpr double kLabelWidth = 92;
    static constexpr double kSpaceBelow = 3;

    LabelValueRow(const QString& label, const QString& value, double width, QPaintDevice* device);
    double height() const;
    void draw(QPainter& painter, QPointF topLeft) const;

private:
    TextBox label_;
    TextBox value_;
};

// A framed box with an upper-case label over its content: 0.8 pt frame, 10 pt
// padding, 6 pt between the label and the content.
class LabelledBox {
public:
    static constexpr double kFrame = 0.8;
    static constexpr double kPadding = 10;
    static constexpr double kLabelGap = 6;

    using Content = std::function<void(QPainter&, QPointF topLeft)>;

    LabelledBox(const QString& label, double width, QPaintDevice* device);
    double contentWidth() const { return width_ - 2 * (kFrame + kPadding); }
    void setContent(double height, Content content);
    double height() const;
    void draw(QPainter& painter, QPointF topLeft) const;

private:
    double width_;
    TextBox label_;
    double contentHeight_ = 0;
    Content content_;
};

// The registration plate: white, framed, with the blue "PL" band and the
// number in upper case; 22 pt high and as wide as the number needs.
class PlateBadge {
public:
    static constexpr double kHeight = 22;

    PlateBadge(const QString& registrationNumber, QPaintDevice* device);
    double width() const;
    double height() const { return kHeight; }
    void draw(QPainter& painter, QPointF topLeft) const;
    // Scaled to fit inside `box`, keeping its proportions, centred.
    void drawFitted(QPainter& painter, const QRectF& box) const;

private:
    TextBox band_;
    TextBox number_;
};

// A damage pin, 11 pt across, centred on `centre`: a red circle for a marker
// of this protocol, a grey rounded square for one carried from the handover.
void drawPin(QPainter& painter, QPointF centre, const QString& letter, bool fromIssue,
             QPaintDevice* device);

// `image` scaled to fit inside `area` (keeping its proportions), centred:
// the rectangle it takes.
QRectF fittedRect(const QSizeF& image, const QRectF& area);
// `image` scaled to cover `area` (keeping its proportions), centred.
QRectF coveringRect(const QSizeF& image, const QRectF& area);

}  // namespace welmora::protocols::pdf
