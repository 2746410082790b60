/*
 * Turns mouse input into selections, new reservations and reschedules, reported through the
 * callbacks. A left press on a bar goes to gesture_, with gestureRow_ naming its row, and the
 * release tells a tap from a drop. A left press elsewhere waits in pressed_ and counts if it is
 * released on the same row and part. Moves with no bar held update the hovered row, the cursor and
 * the tooltip. All of them find their target through hitAt().
 */
#include "fleet/ui/CalendarTimeline.h"

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>

// The mouse over the rows: what a point hits, the hover and the cursor, a
// click and a drag of a bar; the layout is in CalendarTimeline.cpp.

namespace welmora::fleet {

namespace {

constexpr int kRowHeight = kCalendarRowHeight;

}  // namespace

std::pair<int, RowHit> CalendarTimeline::hitAt(const QPointF& point) const
{
    const int y = int(point.y()) + verticalScrollBar()->value();
    const int row = y / kRowHeight;
    // The point itself is tested too, because above the viewport it could fall on a row scrolled
    // out of view, or be rounded towards zero into row 0.
    if (point.y() < 0 || row < 0 || row >= rowCount()) {
        return {-1, {}};
    }
    const RowCache& cache = cache_[size_t(row)];
    // The test works in the row's own coordinates. If rows were 60 high, a point at 40 with the
    // scroll at 90 would be 130 down the content: row 2, 10 below its top.
    return {row, hitTestRow(cache.boxes, cache.chip, timelineWidth(),
                            QPointF(point.x(), y - row * kRowHeight))};
}

void CalendarTimeline::setHoveredRow(int row)
{
    // Called at every mouse move, so it repaints only when the row changes.
    if (row != hoveredRow_) {
        hoveredRow_ = row;
        viewport()->update();
    }
}

void CalendarTimeline::updateCursor(int row, const RowHit& hit)
{
    Qt::CursorShape shape = Qt::ArrowCursor;
    // During a drag the mode alone decides and neither row nor hit is read, which lets
    // mouseMoveEvent() pass -1.
    if (gesture_.isDragging()) {
        shape = gesture_.state().mode == DragMode::move ? Qt::ClosedHandCursor : Qt::SizeHorCursor;
    } else if (hit.part == RowPart::startHandle || hit.part == RowPart::endHandle) {
        shape = Qt::SizeHorCursor;
    } else if (hit.part == RowPart::bar) {
        shape = cache_[size_t(row)].boxes[size_t(hit.bar)].draggable ? Qt::OpenHandCursor
                                                                     : Qt::PointingHandCursor;
    } else if (hit.part == RowPart::statusCell) {
        shape = Qt::PointingHandCursor;
    }
    viewport()->setCursor(shape);
}

void CalendarTimeline::mousePressEvent(QMouseEvent* event)
{
    // Hides the keyboard's outline for a press of any button, while focusedBarId_ stays as it is.
    barFocusByKeys_ = false;
    hideBarTip();
    // The mouse reason keeps focusInEvent() from stepping to the first or last bar.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    const auto [row, hit] = hitAt(event->position());
    if (row < 0) {
        return;
    }
    if (hit.part == RowPart::bar || hit.part == RowPart::startHandle ||
        hit.part == RowPart::endHandle) {
        // The keys go on from the bar that was clicked.
        focusedBarId_ = eventOf(row, hit.bar).id;
        viewport()->update();
        const BarBox& box = cache_[size_t(row)].boxes[size_t(hit.bar)];
        // Stays empty for the body of a bar that is not draggable. The press goes to gesture_ all
        // the same, because a tap is recognised there.
        std::optional<DragMode> mode;
        if (hit.part == RowPart::startHandle) {
            mode = DragMode::resizeStart;
        } else if (hit.part == RowPart::endHandle) {
            mode = DragMode::resizeEnd;
        } else if (box.draggable) {
            mode = DragMode::move;
        }
        gesture_.press(hit.bar, mode, event->position().x());
        gestureRow_ = row;
        return;
    }
    pressed_ = std::make_pair(row, hit);
}

void CalendarTimeline::mouseMoveEvent(QMouseEvent* event)
{
    if (gesture_.isPressed()) {
        // The platform's drag distance keeps a slightly unsteady click from becoming a drag. Hover
        // and tooltip rest while a bar is held.
        if (gesture_.move(event->position().x(), QApplication::startDragDistance())) {
            updateCursor(-1, {});
            viewport()->update();
        }
        return;
    }
    const auto [row, hit] = hitAt(event->position());
    setHoveredRow(row);
    updateCursor(row, hit);
    hoverBarTip(row, hit, event->position().toPoint());
}

void CalendarTimeline::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return;
    }
    if (gesture_.isPressed()) {
        const int row = gestureRow_;
        // The event is copied and the row noted before the gesture is released and gestureRow_
        // cleared; both are still needed below.
        const FleetEvent dragged = eventOf(row, gesture_.bar());
        const BarGesture::Release release = gesture_.release();
        gestureRow_ = -1;
        std::optional<RescheduleRequest> request;
        if (release == BarGesture::Release::drop) {
            request = commitDrag(gesture_.state(), dragged, timelineWidth(), range_);
        }
        viewport()->update();
        const auto [overRow, over] = hitAt(event->position());
        updateCursor(overRow, over);
        // The callbacks come last, with the gesture over and the cursor set, so they may change
        // the content without meeting a half-finished drag.
        if (release == BarGesture::Release::tap && onSelectEvent) {
            onSelectEvent(dragged);
        } else if (request && onReschedule) {
            onReschedule(*request);
        }
        return;
    }
    if (!pressed_) {
        return;
    }
    const auto [pressRow, pressHit] = *pressed_;
    // Cleared before the comparison, so a release elsewhere also ends the press.
    pressed_.reset();
    const auto [row, hit] = hitAt(event->position());
    if (row != pressRow || hit.part != pressHit.part) {
        return;
    }
    const Vehicle vehicle = rows_[size_t(row)].vehicle;
    if (hit.part == RowPart::statusCell && onSelectVehicle) {
        onSelectVehicle(vehicle);
    } else if (hit.part == RowPart::empty && onEmptyTap) {
        // The time comes from where the button was released, not from where it was pressed.
        onEmptyTap(vehicle, timeAtRowPosition(range_, hit.fraction));
    }
}

void CalendarTimeline::leaveEvent(QEvent* event)
{
    QAbstractScrollArea::leaveEvent(event);
    setHoveredRow(-1);
    hideBarTip();
}

}  // namespace welmora::fleet
