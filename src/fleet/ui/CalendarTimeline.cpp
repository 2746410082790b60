/*
 * Keeps the timeline's content, its laid-out rows and its input state in step. `setContent` stores
 * the rows and `relayout` turns each into a cache entry with bar boxes, chip and status; a bar is
 * then addressed by its row and its index in that cache. Those indexes and references into the
 * cache last until the next layout, so what must survive one is held by event id or checked again.
 * A change of rows, range, width or font therefore needs a new layout before a bar is looked up.
 */
#include "fleet/ui/CalendarTimeline.h"

#include "fleet/core/VehicleRules.h"
#include "fleet/ui/CalendarUi.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/RegistrationPlateBadge.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <map>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::icons::Glyph;

namespace {

constexpr int kRowHeight = kCalendarRowHeight;
constexpr int kCellPadding = 16;
constexpr int kDotBox = 14;

}  // namespace

// The screen reader's factory goes in before the widget exists: with
// accessibility active, the first event of a widget already makes its interface.
CalendarTimeline::CalendarTimeline(QWidget* parent)
    : QAbstractScrollArea((installTimelineAccessibility(), parent)),
      header_(new CalendarHeaderRow(this))
{
    // Frees a strip above the viewport for the header, which is a child of the timeline itself and
    // so does not scroll with the rows; resizeEvent places it there.
    setViewportMargins(0, kCalendarHeaderHeight, 0, 0);
    setObjectName(QStringLiteral("calendarTimeline"));
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Without tracking, move events come only while a button is held, and hovering would go
    // unnoticed.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(kRowHeight / 3);
    setAccessibleName(QStringLiteral("Terminy pojazdów"));
    // Started before any content arrives, because the fades measure their time on this clock and
    // `elapsed()` means nothing on a timer that was not started.
    clock_.start();
    fadeTimer_.setInterval(16);
    // The repaint is requested before the check, so the tick that finds all fades finished still
    // paints the bars in their final look.
    connect(&fadeTimer_, &QTimer::timeout, this, [this] {
        viewport()->update();
        if (!transitions_.anyMoving(clock_.elapsed())) {
            fadeTimer_.stop();
        }
    });
    tipTimer_.setSingleShot(true);
    tipTimer_.setInterval(350);
    connect(&tipTimer_, &QTimer::timeout, this, [this] { showBarTip(); });
}

// Accessible interfaces are registered with Qt by id and not owned by the widget, so they have to
// be removed here.
CalendarTimeline::~CalendarTimeline()
{
    for (const QAccessible::Id id : std::as_const(accessibleIds_)) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

// Replaces the whole content. The order matters: the dragged event's id is read from the old
// layout, the new layout is made next, and only then are the remembered bars looked up in it.
void CalendarTimeline::setContent(std::vector<CalendarRow> rows, CalendarRange range, DateTime now,
                                  std::optional<QString> selectedVehicleId,
                                  std::optional<QString> selectedEventId)
{
    // A drag in progress goes on over the new content while its event is still there.
    std::optional<QString> draggedId;
    if (gesture_.isPressed() && gestureRow_ >= 0) {
        draggedId = eventOf(gestureRow_, gesture_.bar()).id;
    }
    rows_ = std::move(rows);
    range_ = std::move(range);
    now_ = now;
    selectedVehicleId_ = std::move(selectedVehicleId);
    selectedEventId_ = std::move(selectedEventId);
    header_->setRange(range_, now_);
    gridValid_ = false;
    relayout();
    if (draggedId) {
        bool found = false;
        // The drag survives only if the same row and bar index still show the same event. If bar 2
        // is being dragged and a new term makes it bar 3, the ids differ and the drag is
        // cancelled.
        if (gestureRow_ < int(cache_.size())) {
            const std::vector<BarBox>& boxes = cache_[size_t(gestureRow_)].boxes;
            found = gesture_.bar() < int(boxes.size()) &&
                    eventOf(gestureRow_, gesture_.bar()).id == *draggedId;
        }
        if (!found) {
            gesture_.cancel();
            gestureRow_ = -1;
        }
    }
    // The remembered press holds a row index and a hit from the old layout, so releasing the
    // button could act on a different row.
    pressed_.reset();
    if (hoveredRow_ >= rowCount()) {
        hoveredRow_ = -1;
    }
    if (focusedBarId_ && !locateBar(*focusedBarId_)) {
        focusedBarId_.reset();
    }
    if (tipBarId_ && !locateBar(*tipBarId_)) {
        hideBarTip();
    }
    updateTransitions();
    dropStaleAccessibleItems();
    updateScrollBar();
    viewport()->update();
}

// Gives every laid-out bar the look it should have now and lets the transitions fade towards it.
// The timer runs only while something moves and stops itself.
void CalendarTimeline::updateTransitions()
{
    QHash<QString, BarLook> targets;
    for (size_t row = 0; row < cache_.size(); ++row) {
        for (size_t bar = 0; bar < cache_[row].boxes.size(); ++bar) {
            const FleetEvent& event = eventOf(int(row), int(bar));
            targets.insert(event.id, barLookOf(event.style(now_),
                                               selectedEventId_ && *selectedEventId_ == event.id));
        }
    }
    const qint64 now = clock_.elapsed();
    transitions_.setTargets(targets, now);
    if (transitions_.anyMoving(now) && !fadeTimer_.isActive()) {
        fadeTimer_.start();
    }
}

BarLook CalendarTimeline::barLook(const QString& eventId) const
{
    return transitions_.lookAt(eventId, clock_.elapsed());
}

// Negative when the viewport is narrower than the label column; relayout clamps it to zero.
double CalendarTimeline::timelineWidth() const
{
    return viewport()->width() - kCalendarLabelWidth;
}

// Negative for a row whose top is scrolled above the view.
int CalendarTimeline::rowTop(int row) const
{
    return row * kRowHeight - verticalScrollBar()->value();
}

// A bar index counts boxes, not placements, so it goes through the box to find its event. Neither
// index is checked, and the reference dies with the next relayout.
const FleetEvent& CalendarTimeline::eventOf(int row, int bar) const
{
    const RowCache& cache = cache_[size_t(row)];
    return cache.layout.placements[size_t(cache.boxes[size_t(bar)].placement)].event;
}

std::optional<QRectF> CalendarTimeline::barRect(const QString& eventId) const
{
    for (size_t row = 0; row < cache_.size(); ++row) {
        for (const BarBox& box : cache_[row].boxes) {
            if (cache_[row].layout.placements[size_t(box.placement)].event.id == eventId) {
                // Boxes are laid out relative to their row and to the timeline's left edge, hence
                // the shift by the label column and the row's scrolled top.
                return box.rect.translated(kCalendarLabelWidth, rowTop(int(row)));
            }
        }
    }
    return std::nullopt;
}

std::optional<FleetEvent> CalendarTimeline::shownEvent(const QString& eventId) const
{
    for (size_t row = 0; row < cache_.size(); ++row) {
        const RowCache& cache = cache_[row];
        for (size_t bar = 0; bar < cache.boxes.size(); ++bar) {
            const FleetEvent& event = eventOf(int(row), int(bar));
            if (event.id != eventId) {
                continue;
            }
            if (gesture_.isDragging() && gestureRow_ == int(row) && gesture_.bar() == int(bar)) {
                // During a drag the stored event stays unchanged; the moved term is computed from
                // the gesture each time it is asked for.
                return dragPreview(event, gesture_.state(), timelineWidth(), range_);
            }
            return event;
        }
    }
    return std::nullopt;
}

// Rebuilds all row caches, which also drops their painted images and cut texts. `imagedRows_` is
// cleared along with them because it refers to rows of the old cache.
void CalendarTimeline::relayout()
{
    const double width = std::max(0.0, timelineWidth());
    const QFontMetricsF chipMetrics(views::theme::fontPx(10.5, QFont::Bold));
    cache_.clear();
    imagedRows_.clear();
    cache_.reserve(rows_.size());
    for (const CalendarRow& row : rows_) {
        RowCache cache;
        cache.layout = layoutLanes(row.events, range_);
        cache.boxes = barBoxes(cache.layout, width);
        if (!cache.layout.hidden.empty()) {
            const QString text = QStringLiteral("+") + QString::number(cache.layout.hidden.size());
            // The chip is as wide as its text plus 14 px and ends 8 px before the right edge. With
            // a text of 12 px on a timeline 800 px wide it is 26 px wide and runs from 766 to 792.
            const qreal chipWidth = chipMetrics.horizontalAdvance(text) + 14;
            cache.chip =
                QRectF(width - 8 - chipWidth, rowGeometry(cache.layout.laneCount), chipWidth, 18);
        }
        // Taken from all of the row's events, not just those that got a bar, so a hidden one still
        // counts for the status dot.
        cache.status = vehicleFleetStatusAt(row.events, now_);
        cache.hasOverdue = hasOverdueEvent(row.events, now_);
        cache_.push_back(std::move(cache));
    }
}

void CalendarTimeline::updateScrollBar()
{
    const int content = rowCount() * kRowHeight;
    verticalScrollBar()->setPageStep(viewport()->height());
    // The range is what does not fit: 900 px of rows in a 600 px viewport scroll from 0 to 300,
    // and rows that fit give 0. Qt pulls the current value into the new range.
    verticalScrollBar()->setRange(0, std::max(0, content - viewport()->height()));
}

void CalendarTimeline::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    header_->setGeometry(viewport()->x(), viewport()->y() - kCalendarHeaderHeight,
                         viewport()->width(), kCalendarHeaderHeight);
    // Bar boxes and chips depend on the width. The bars' looks do not, so the transitions are left
    // alone.
    relayout();
    updateScrollBar();
}

// Keys for the bars come first, so Left and Right step the period only when handleBarKey declines
// them. Keys known here are accepted even if their callback is not set; the rest go to the base
// class.
void CalendarTimeline::keyPressEvent(QKeyEvent* event)
{
    if (handleBarKey(event)) {
        event->accept();
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (onShift) {
            const bool back = event->key() == Qt::Key_Left || event->key() == Qt::Key_PageUp;
            onShift(back ? -1 : 1);
        }
        break;
    case Qt::Key_T:
        if (onToday) {
            onToday();
        }
        break;
    case Qt::Key_Escape:
        // The first Escape ends a press or drag and goes no further; clearing the selection takes
        // another one.
        if (gesture_.isPressed()) {
            gesture_.cancel();
            gestureRow_ = -1;
            viewport()->update();
        } else if (onEscape) {
            onEscape();
        }
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CalendarTimeline::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
    // Losing the focus ends a press or drag only when the pointer is outside the viewport; over
    // it, the gesture goes on.
    if (gesture_.isPressed() && !viewport()->underMouse()) {
        gesture_.cancel();
        gestureRow_ = -1;
        viewport()->update();
    }
}

void CalendarTimeline::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
    case QEvent::StyleChange:
    case QEvent::FontChange:
        // The painted rows, texts and glyphs are made again in the new look.
        gridValid_ = false;
        glyphs_.clear();
        // The chip widths were measured with the old font, and the new layout also discards the
        // rows painted in the old look.
        relayout();
        viewport()->update();
        break;
    default:
        break;
    }
}

// Leave is handled here and still passed to the base class, while tooltip events are answered here
// in full.
bool CalendarTimeline::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::Leave) {
        setHoveredRow(-1);
        hideBarTip();
    }
    if (event->type() != QEvent::ToolTip) {
        return QAbstractScrollArea::viewportEvent(event);
    }
    auto* help = static_cast<QHelpEvent*>(event);
    const auto [row, hit] = hitAt(help->pos());
    QString tip;
    if (row >= 0) {
        const RowCache& cache = cache_[size_t(row)];
        if (hit.bar >= 0) {
            // A bar's tooltip keeps its own, shorter delay (hoverBarTip).
            event->accept();
            return true;
        }
        if (hit.part == RowPart::hiddenChip) {
            tip = hiddenEventsTooltip(int(cache.layout.hidden.size()));
        } else if (hit.part == RowPart::statusCell &&
                   help->pos().x() >= kCalendarLabelWidth - kCellPadding - kDotBox - 4) {
            // The dot's tooltip covers the right end of the status cell: 16 + 14 + 4 = 34 px
            // before the timeline begins. The rest of the cell shows none.
            tip = vehicleStatusDotText(cache.status, cache.hasOverdue);
        }
    }
    if (tip.isEmpty()) {
        // Takes down a tip left over from the spot where the pointer was before.
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), tip, viewport());
    }
    return true;
}

}  // namespace welmora::fleet
