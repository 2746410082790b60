#pragma once

#include "fleet/core/CalendarScreenRules.h"
#include "fleet/ui/BarTransitions.h"
#include "fleet/ui/CalendarChrome.h"

#include "views/theme/Icons.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QElapsedTimer>
#include <QHash>
#include <QPixmap>
#include <QStaticText>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

namespace welmora::fleet {

// Lets the screen reader see the timeline's painted bars and status dots
// (once per run; the timeline calls it).
void installTimelineAccessibility();

// Every vehicle row of the calendar in one widget: the grid's columns, lines
// and now line behind, then for each row the status cell (plate, make and
// model, status dot) and the timeline with its bars, the "+n" chip or the
// hint. Only the rows in view are painted; what lies under the pointer is
// found by hit-testing the row's laid-out bars.
//
// A tap on a status cell selects the vehicle, on a bar the event, on free
// timeline space asks for a new reservation there. A planned reservation's
// bar can be dragged to move it, or by its edges (when it has an end) to
// move its start or end; the drop asks for a reschedule. A change of a bar's
// fill, border or shadow fades in over 140 ms; its tooltip comes after 350 ms.
//
// The keyboard reaches every bar: Tab and Shift+Tab walk the bars in reading
// order (rows from the top, bars from the left) and leave the timeline after
// the last one; with a bar focused Left and Right go to the bar before or
// after it in its row, Up and Down to the nearest bar of the rows above and
// below, Enter or Space select its event. Without a focused bar Left and
// Right step the period, Down and Up reach the first and the last bar.
// PageUp and PageDown always step, T goes to today, Escape cancels a drag or
// asks to clear the selection. A screen reader sees the status dots and the
// bars as the timeline's accessible children.
class CalendarTimeline : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit CalendarTimeline(QWidget* parent = nullptr);
    ~CalendarTimeline() override;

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
    // The event of the bar that holds the keyboard focus within the timeline.
    std::optional<QString> focusedBarId() const { return focusedBarId_; }
    // The look of the event's bar at this moment (fading to a new one for a while).
    BarLook barLook(const QString& eventId) const;

    // For the accessibility interface: the painted parts a screen reader
    // sees, each named by a key ("dot:" + vehicle id, "bar:" + event id), in
    // reading order.
    QStringList accessibleKeys() const;
    QString accessibleName(const QString& key) const;
    QRect accessibleRect(const QString& key) const;  // in screen coordinates
    bool isAccessibleFocused(const QString& key) const;
    bool hasAccessibleKey(const QString& key) const;
    void pressAccessible(const QString& key);
    QAccessibleInterface* accessibleItem(const QString& key) const;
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
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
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
                  const QRectF& rect, const BarLook& look, bool dragged,
                  std::optional<std::pair<QStaticText, QStaticText>>* texts) const;
    void paintFocusedBar(QPainter& p, const QRect& area, int scrollTop) const;
    bool rowIsFading(int row, qint64 nowMs) const;
    void updateTransitions();

    // The keyboard's walk over the bars.
    std::optional<std::pair<int, int>> locateBar(const QString& eventId) const;
    std::vector<std::pair<int, int>> barsInReadingOrder() const;
    void focusBar(int row, int bar);
    void clearBarFocus();
    bool stepBar(int delta);
    bool moveInRow(int delta);
    bool moveAcrossRows(int delta);
    bool handleBarKey(QKeyEvent* event);
    void announceFocus();
    void dropStaleAccessibleItems();

    // The bar tooltip, shown after the pointer rested on a bar for a while.
    void hoverBarTip(int row, const RowHit& hit, const QPoint& pos);
    void hideBarTip();
    void showBarTip();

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

    BarTransitions transitions_;
    QElapsedTimer clock_;
    QTimer fadeTimer_;

    std::optional<QString> focusedBarId_;
    // The focused bar shows its ring only when the keys brought the focus there.
    bool barFocusByKeys_ = false;

    QTimer tipTimer_;
    std::optional<QString> tipBarId_;
    QPoint tipPos_;

    mutable QHash<QString, QAccessible::Id> accessibleIds_;
};

}  // namespace welmora::fleet
