#pragma once

#include "fleet/core/CalendarScreenRules.h"
#include "fleet/ui/CalendarChrome.h"

#include "views/theme/Icons.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QPixmap>
#include <QStaticText>

#include <functional>
#include <optional>
#include <vector>

namespace welmora::fleet {

// Every vehicle row of the calendar in one widget: the grid's columns, lines
// and now line behind, then for each row the status cell (plate, make and
// model, status dot) and the timeline with its bars, the "+n" chip or the
// hint. Only the rows in view are painted; what lies under the pointer is
// found by hit-testing the row's laid-out bars.
//
// A tap on a status cell selects the vehicle, on a bar the event, on free
// timeline space asks for a new reservation there. A planned reservation's
// bar can be dragged to move it, or by its edges (when it has an end) to
// move its start or end; the drop asks for a reschedule. Keys while it has
// the focus: Left and Right step, T goes to today, Escape cancels a drag or
// asks to clear the selection.
class CalendarTimeline : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit CalendarTimeline(QWidget* parent = nullptr);

    void setContent(std::vector<CalendarRow> rows, CalendarRange range, DateTime now,
                    std::optional<QString> selectedVehicleId,
                    std::optional<QString> selectedEventId);

    std::function<void(const Vehicle&)> onSelectVehicle;
    std::function<void(const FleetEvent&)> onSelectEvent;
    std::function<void(const Vehicle&, const DateTime&)> onEmptyTap;
    std::function<void(const RescheduleRequest&)> onReschedule;
    std::function<void(int steps)> onShift;
    std::function<void()> onToday;
    std::function<void()> onEscape;

    CalendarHeaderRow* header() const { return header_; }
    int rowCount() const { return int(rows_.size()); }
    double timelineWidth() const;
    // The bar of an event in viewport coordinates; none when it is not laid out.
    std::optional<QRectF> barRect(const QString& eventId) const;
    // The top of a row in viewport coordinates.
    int rowTop(int row) const;
    // The event shown by a bar while it is dragged (the event itself otherwise).
    std::optional<FleetEvent> shownEvent(const QString& eventId) const;
    bool isDragging() const { return gesture_.isDragging(); }
    int hoveredRow() const { return hoveredRow_; }
    // Paints the rows [first, last) of the current content at the given scroll
    // offset into `painter` (the viewport's own paint, and the benchmark's).
    void paintRows(QPainter& painter, const QRect& area, int scrollTop) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct RowCache {
        LaneLayout layout;
        std::vector<BarBox> boxes;
        std::optional<QRectF> chip;
        VehicleFleetStatus status = VehicleFleetStatus::available;
        bool hasOverdue = false;
        // Made at the first paint after a layout: the status cell, and each
        // bar's title and time text cut to its width.
        mutable QPixmap cell;
        mutable std::vector<std::optional<std::pair<QStaticText, QStaticText>>> texts;
        // The whole row as painted over the grid (tint, cell, line, bars),
        // copied into each frame while the row stays near the view; made
        // again when the hover moves onto or off the row.
        mutable QPixmap image;
        mutable bool imageHovered = false;
    };

    void relayout();
    void updateScrollBar();
    // The row under a viewport point and the hit within it.
    std::pair<int, RowHit> hitAt(const QPointF& point) const;
    void setHoveredRow(int row);
    void updateCursor(int row, const RowHit& hit);
    const FleetEvent& eventOf(int row, int bar) const;
    void paintGrid(QPainter& p, const QRect& area) const;
    void paintRow(QPainter& p, int row, int top, double width) const;
    // The row's image for a viewport `width` wide, over the top of `grid`.
    const QPixmap& rowImage(int row, int width, const QPixmap& grid) const;
    // Lets go of the images of rows further than a viewport's height of rows
    // from the rows in view.
    void dropFarImages(const RowSpan& span) const;
    void paintStatusCell(QPainter& p, int row, int top) const;
    void drawStatusCell(QPainter& p, int row) const;
    // The grid's background for an area of this size, made again when the
    // range, now or the size changes.
    const QPixmap& gridBackground(const QSize& size, qreal dpr) const;
    const QPixmap& glyph(views::icons::Glyph glyph, const QColor& color, int size, bool filled,
                         qreal dpr) const;
    void paintBar(QPainter& p, const FleetEvent& event, const BarGeometry& geometry,
                  const QRectF& rect, bool selected, bool dragged,
                  std::optional<std::pair<QStaticText, QStaticText>>* texts) const;

    CalendarHeaderRow* header_;
    mutable QPixmap grid_;
    mutable bool gridValid_ = false;
    mutable QHash<QString, QPixmap> glyphs_;
    mutable std::vector<int> imagedRows_;
    std::vector<CalendarRow> rows_;
    std::vector<RowCache> cache_;
    CalendarRange range_;
    DateTime now_;
    std::optional<QString> selectedVehicleId_;
    std::optional<QString> selectedEventId_;
    int hoveredRow_ = -1;

    BarGesture gesture_;
    int gestureRow_ = -1;
    // A press on a status cell or free space, fired at release over the same spot.
    std::optional<std::pair<int, RowHit>> pressed_;
};

}  // namespace welmora::fleet
