/*
 * Shows one side of a vehicle, paints the registration plate on it and lays marker pins over it as
 * child widgets. Painting, pins, plate and taps all take their geometry from fit(), so they agree
 * at any size. The keyboard cross is kept as fractions from 0 to 1 and so keeps its place when the
 * widget is resized. A new view, marker list or edit action rebuilds the pins, while a new size
 * only moves them. Mouse and keyboard both end in the tap action, which receives a position on the
 * drawing.
 */
#include "protocols/ui/DamageDiagram.h"

#include "protocols/core/DamageVocabulary.h"
#include "protocols/ui/DamageMarkerPin.h"
#include "views/theme/FocusRing.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/RegistrationPlateBadge.h"
#include "views/widgets/TapSurface.h"

#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace welmora::protocols {

using store::DamageMarker;
using store::DamageView;

DamageDiagram::DamageDiagram(DamageView view, QWidget* parent) : QWidget(parent), view_(view)
{
    setObjectName(QStringLiteral("damageDiagram"));
    describe();
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

const QImage& DamageDiagram::picture(DamageView view)
{
    // Shared by all diagrams for the life of the program, so a picture is loaded and mirrored
    // once. A picture that fails to load is cached as a null image and not tried again. There is
    // no locking, and inserting another view may move the entries: use the returned reference
    // before the next call.
    static QHash<int, QImage> cache;
    const int key = static_cast<int>(view);
    auto it = cache.find(key);
    if (it == cache.end()) {
        QImage image(damageViewAsset(view));
        if (isDamageViewMirrored(view)) {
            image = image.mirrored(true, false);
        }
        it = cache.insert(key, image);
    }
    return *it;
}

void DamageDiagram::setView(DamageView view)
{
    if (view == view_) {
        return;
    }
    view_ = view;
    // A position on one side means nothing on another, so the cross returns to the centre. Setting
    // the same view again leaves it where it was.
    cross_ = {0.5, 0.5};
    describe();
    // The new view may have other proportions, and the preferred height depends on them.
    updateGeometry();
    rebuildPins();
    update();
}

void DamageDiagram::setMarkers(std::vector<DamageMarker> markers,
                               std::vector<DamageMarker> issueMarkers)
{
    markers_ = std::move(markers);
    issueMarkers_ = std::move(issueMarkers);
    rebuildPins();
}

void DamageDiagram::setRegistration(const std::optional<QString>& registration)
{
    registration_ = registration;
    update();
}

// An empty action makes the diagram read-only: plain cursor, no keyboard focus and no key
// instructions for assistive technology. With an action, focus comes by Tab and not by click.
void DamageDiagram::setTapAction(TapAction action)
{
    tap_ = std::move(action);
    setCursor(tap_ ? Qt::CrossCursor : Qt::ArrowCursor);
    setFocusPolicy(tap_ ? Qt::TabFocus : Qt::NoFocus);
    describe();
}

void DamageDiagram::describe()
{
    setAccessibleName(QStringLiteral("Schemat pojazdu — ") + damageViewLabel(view_));
    setAccessibleDescription(
        tap_ ? QStringLiteral("Strzałki przesuwają krzyżyk, z klawiszem Shift szybciej. Enter lub "
                              "spacja zaznacza uszkodzenie w miejscu krzyżyka.")
             : QString());
}

void DamageDiagram::setEditAction(EditAction action)
{
    edit_ = std::move(action);
    // Whether a pin can be tapped is fixed when it is created, so the pins are made anew.
    rebuildPins();
}

void DamageDiagram::setDrawingSize(QSizeF size)
{
    drawingSize_ = size;
    if (!size.isEmpty()) {
        // Rounded up so that the drawing is not cut off: a width of 300.4 takes 301 pixels plus
        // the bleed on both sides.
        setFixedSize(static_cast<int>(std::ceil(size.width())) + 2 * kPinBleed,
                     static_cast<int>(std::ceil(size.height())) + 2 * kPinBleed);
    }
    updateGeometry();
    placePins();
    update();
}

QRectF DamageDiagram::areaRect() const
{
    if (!drawingSize_.isEmpty()) {
        return QRectF(QPointF(kPinBleed, kPinBleed), drawingSize_);
    }
    return QRectF(rect()).adjusted(kPinBleed, kPinBleed, -kPinBleed, -kPinBleed);
}

DiagramFit DamageDiagram::fit() const
{
    const QRectF area = areaRect();
    const double ratio = damageViewAspectRatio(view_);
    // A set drawing size limits both width and height; otherwise the width alone decides, and
    // heightForWidth() asks the layout for the matching height.
    DiagramFit fit = drawingSize_.isEmpty() ? fitDiagram(ratio, area.width())
                                            : fitDiagram(ratio, area.width(), area.height());
    // fitDiagram() knows only the area's size, so the result is moved into widget coordinates.
    fit.drawing.translate(area.topLeft());
    return fit;
}

QRectF DamageDiagram::drawingRect() const
{
    return fit().drawing;
}

std::optional<QRectF> DamageDiagram::plateBox() const
{
    // paintEvent() dereferences the registration whenever it gets a box, and this check makes that
    // valid. A registration of spaces alone counts as none.
    if (!registration_ || registration_->trimmed().isEmpty()) {
        return std::nullopt;
    }
    return plateRect(fit(), view_);
}

QList<DamageMarkerPin*> DamageDiagram::pins() const
{
    QList<DamageMarkerPin*> list;
    for (const auto& [pin, marker] : pins_) {
        list << pin;
    }
    return list;
}

QSize DamageDiagram::sizeHint() const
{
    if (!drawingSize_.isEmpty()) {
        return size();
    }
    const int width = 300 + 2 * kPinBleed;
    return {width, heightForWidth(width)};
}

bool DamageDiagram::hasHeightForWidth() const
{
    return drawingSize_.isEmpty();
}

int DamageDiagram::heightForWidth(int width) const
{
    const double inner = std::max(0, width - 2 * kPinBleed);
    // The bleed is taken off before the ratio is applied and added back afterwards. With a ratio
    // of 2, an inner width of 300 gives 150 plus the bleed above and below.
    return static_cast<int>(std::ceil(inner / damageViewAspectRatio(view_))) + 2 * kPinBleed;
}

void DamageDiagram::rebuildPins()
{
    for (auto& [pin, marker] : pins_) {
        delete pin;
    }
    pins_.clear();
    auto addGroup = [this](const std::vector<DamageMarker>& group, bool fromIssue) {
        for (const DamageMarker& marker : group) {
            if (!isMarkerOnView(view_, marker)) {
                continue;
            }
            // Markers from the handover are there to compare with and are never editable; the
            // others are tappable only while there is an edit action.
            const bool tappable = !fromIssue && static_cast<bool>(edit_);
            auto* pin = new DamageMarkerPin(marker.kind(), fromIssue, tappable, this);
            if (tappable) {
                connect(pin, &QAbstractButton::clicked, this, [this, marker] {
                    if (edit_) {
                        edit_(marker);
                    }
                });
            }
            // A child added to a parent that is already visible stays hidden until it is shown.
            pin->show();
            pins_.emplace_back(pin, marker);
        }
    };
    // Later siblings lie on top, so the current markers cover the handover's where they overlap.
    addGroup(issueMarkers_, true);
    addGroup(markers_, false);
    placePins();
}

void DamageDiagram::placePins()
{
    const DiagramFit f = fit();
    for (const auto& [pin, marker] : pins_) {
        const QRectF box = pinRect(f, marker.x(), marker.y());
        // Only the position is set, rounded to whole pixels; the pin keeps its own size.
        pin->move(static_cast<int>(std::lround(box.left())),
                  static_cast<int>(std::lround(box.top())));
    }
}

void DamageDiagram::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePins();
}

void DamageDiagram::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const DiagramFit f = fit();
    const QImage& image = picture(view_);
    // Without a picture the plate, the cross and the pins still appear.
    if (!image.isNull()) {
        p.drawImage(fitCentred(QSizeF(image.size()), f.drawing), image);
    }
    if (const std::optional<QRectF> box = plateBox()) {
        const QSizeF natural =
            views::RegistrationPlateBadge::naturalSize(*registration_, false, this);
        views::RegistrationPlateBadge::paint(p, fitCentred(natural, *box), *registration_, false);
    }
    if (tap_ && views::showsFocusRing(this)) {
        paintCross(p, f);
    }
}

void DamageDiagram::paintCross(QPainter& p, const DiagramFit& f) const
{
    p.save();
    // The drawing's frame says the drawing has the focus.
    p.setPen(QPen(views::theme::colors::accent, 2));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(f.drawing.adjusted(-4, -4, 4, 4), 6, 6);
    // The cross, dark on a white outline so that it shows on every part of the drawing.
    const QPointF c = markerCentre(f, cross_.x(), cross_.y());
    constexpr double arm = 14;
    const auto drawCross = [&](const QPen& pen) {
        p.setPen(pen);
        // Each arm leaves a gap around the centre so that the spot stays visible: with the centre
        // at x = 100 the left arm runs from 86 to 96.
        p.drawLine(c + QPointF(-arm, 0), c + QPointF(-4, 0));
        p.drawLine(c + QPointF(4, 0), c + QPointF(arm, 0));
        p.drawLine(c + QPointF(0, -arm), c + QPointF(0, -4));
        p.drawLine(c + QPointF(0, 4), c + QPointF(0, arm));
        p.drawEllipse(c, 2.5, 2.5);
    };
    // The wide white stroke goes first; the narrower one on top leaves a rim of 1.25 on each side.
    drawCross(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    drawCross(QPen(views::theme::colors::accentFill, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.restore();
}

void DamageDiagram::keyPressEvent(QKeyEvent* event)
{
    // Combinations with Ctrl, Alt or Meta are left to the base class, so shortcuts keep working.
    // The keypad flag is let through because arrow keys can carry it.
    if (!tap_ || (event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (views::isActivationKey(event->key())) {
        event->accept();
        TapAction action = tap_;
        action(cross_.x(), cross_.y());
        // Returns at once, as the action may have changed this widget.
        return;
    }
    const double step = event->modifiers() & Qt::ShiftModifier ? kCrossLargeStep : kCrossStep;
    QPointF move;
    switch (event->key()) {
    case Qt::Key_Left:
        move = {-step, 0};
        break;
    case Qt::Key_Right:
        move = {step, 0};
        break;
    case Qt::Key_Up:
        move = {0, -step};
        break;
    case Qt::Key_Down:
        move = {0, step};
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    // Stops at the edge: from 0.98, a step of 0.05 to the right ends at 1.0.
    cross_ = QPointF(std::clamp(cross_.x() + move.x(), 0.0, 1.0),
                     std::clamp(cross_.y() + move.y(), 0.0, 1.0));
    update();
}

void DamageDiagram::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The cross and its frame depend on the focus, so they must be redrawn.
    update();
}

void DamageDiagram::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

void DamageDiagram::mousePressEvent(QMouseEvent* event)
{
    pressed_ = tap_ && event->button() == Qt::LeftButton;
    // Without a tap action, or for another button, the press is passed on to the parent.
    event->setAccepted(pressed_);
}

void DamageDiagram::mouseReleaseEvent(QMouseEvent* event)
{
    if (!pressed_ || event->button() != Qt::LeftButton) {
        return;
    }
    // Cleared before the position is tested, so a press dragged off the widget is cancelled for
    // good.
    pressed_ = false;
    if (!rect().contains(event->position().toPoint())) {
        return;
    }
    // A tap in the bleed around the drawing counts as one on its nearest edge.
    const QPointF point = pointFromTap(fit(), event->position());
    // The action may have been removed between press and release.
    if (tap_) {
        // A copy: the action may replace this widget's actions.
        TapAction action = tap_;
        action(point.x(), point.y());
    }
}

}  // namespace welmora::protocols
