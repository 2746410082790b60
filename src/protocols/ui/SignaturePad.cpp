/*
 * Collects a signature as strokes, each a list of points, from the mouse or from touch, and paints
 * them inside a rounded frame. Both inputs meet in begin, which opens a stroke, and extend, which
 * lengthens the last one while drawing_ is set. Each change of strokes_ asks for a repaint and
 * emits changed, so that a listener can query isEmpty again.
 */
#include "protocols/ui/SignaturePad.h"

#include "views/theme/ThemeColors.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTouchEvent>

namespace welmora::protocols {

namespace c = views::theme::colors;

namespace {

constexpr qreal kRadius = 6;

}  // namespace

SignaturePad::SignaturePad(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("signaturePad"));
    setFixedHeight(kHeight);
    setMinimumWidth(200);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::CrossCursor);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAccessibleName(QStringLiteral("Miejsce na podpis"));
}

// Also ends a stroke still being drawn, so that a button held down cannot go on extending after
// the wipe. A pad without strokes returns early and emits nothing.
void SignaturePad::clear()
{
    if (strokes_.empty()) {
        return;
    }
    strokes_.clear();
    drawing_ = false;
    update();
    emit changed();
}

void SignaturePad::begin(const QPointF& point)
{
    drawing_ = true;
    // A stroke starts with its first point and so is never empty, which extend relies on when it
    // reads back().back().
    strokes_.push_back({point});
    update();
    emit changed();
}

void SignaturePad::extend(const QPointF& point)
{
    if (!drawing_ || strokes_.empty()) {
        return;
    }
    // A pointer that has not moved adds no point and causes no signal.
    if (strokes_.back().back() == point) {
        return;
    }
    strokes_.back().push_back(point);
    update();
    emit changed();
}

void SignaturePad::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    begin(event->position());
}

void SignaturePad::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton) {
        extend(event->position());
    }
}

void SignaturePad::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        drawing_ = false;
    }
}

bool SignaturePad::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* touch = static_cast<QTouchEvent*>(event);
        if (touch->points().isEmpty()) {
            return true;
        }
        // Just the first listed point is used; further fingers add nothing.
        const QEventPoint& point = touch->points().front();
        if (event->type() == QEvent::TouchBegin) {
            begin(point.position());
        } else {
            extend(point.position());
            if (event->type() == QEvent::TouchEnd) {
                drawing_ = false;
            }
        }
        event->accept();
        return true;
    }
    default:
        return QWidget::event(event);
    }
}

void SignaturePad::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool empty = isEmpty();
    const qreal border = empty ? 1.0 : 1.4;
    // Half the pen's width comes off each side, 0.7 px for 1.4, so that the whole line falls
    // inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QPainterPath shape;
    shape.addRoundedRect(frame, kRadius, kRadius);
    p.fillPath(shape, Qt::white);
    if (empty) {
        p.setPen(QColor(0, 0, 0, static_cast<int>(0.45 * 255)));
        QFont font = p.font();
        font.setPixelSize(15);
        p.setFont(font);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Miejsce na podpis"));
    }
    p.save();
    // Keeps strokes inside the rounded corners. The clip is lifted before the border is drawn over
    // them.
    p.setClipPath(shape);
    paintSignatureStrokes(p, strokes_);
    p.restore();
    p.setPen(QPen(empty ? c::border : c::accent, border));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);
}

}  // namespace welmora::protocols
