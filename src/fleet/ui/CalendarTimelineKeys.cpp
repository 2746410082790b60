/*
 * Keeps a focus of its own on one bar inside the widget and moves it with Tab and the arrow keys;
 * it also picks and builds the tooltip of the hovered bar. The focus is stored as an event id and
 * looked up as a row and bar at each use, so it survives a new layout. The moves all end in
 * focusBar(), which scrolls, repaints and announces. The tooltip has separate state, tipBarId_,
 * tipPos_ and tipTimer_, which hoverBarTip() and hideBarTip() keep in step.
 */
#include "fleet/ui/CalendarTimeline.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <cmath>

// The keyboard's walk over the bars and the bars' tooltips; the layout is in
// CalendarTimeline.cpp, the mouse in CalendarTimelineMouse.cpp, the painting
// in CalendarTimelinePainting.cpp, what a screen reader sees in
// CalendarTimelineAccess.cpp.

namespace welmora::fleet {

namespace {

constexpr int kRowHeight = kCalendarRowHeight;

}  // namespace

// ---- The keyboard ----

std::optional<std::pair<int, int>> CalendarTimeline::locateBar(const QString& eventId) const
{
    // The second number of the pair is an index into the row's boxes, as eventOf() expects, and
    // not a place in the reading order. An event without a box gives nullopt.
    for (size_t row = 0; row < cache_.size(); ++row) {
        for (size_t bar = 0; bar < cache_[row].boxes.size(); ++bar) {
            if (eventOf(int(row), int(bar)).id == eventId) {
                return std::make_pair(int(row), int(bar));
            }
        }
    }
    return std::nullopt;
}

std::vector<std::pair<int, int>> CalendarTimeline::barsInReadingOrder() const
{
    std::vector<std::pair<int, int>> order;
    for (size_t row = 0; row < cache_.size(); ++row) {
        const std::vector<BarBox>& boxes = cache_[row].boxes;
        std::vector<int> bars(boxes.size());
        for (size_t bar = 0; bar < boxes.size(); ++bar) {
            bars[bar] = int(bar);
        }
        // Indices are sorted, not boxes, so the result still addresses cache_. Boxes at (left 50,
        // top 20), (10, 4) and (50, 4) come out as 1, 2, 0; boxes at the same spot keep their
        // order.
        std::stable_sort(bars.begin(), bars.end(), [&boxes](int a, int b) {
            const QRectF& ra = boxes[size_t(a)].rect;
            const QRectF& rb = boxes[size_t(b)].rect;
            return ra.left() != rb.left() ? ra.left() < rb.left() : ra.top() < rb.top();
        });
        for (int bar : bars) {
            order.emplace_back(int(row), bar);
        }
    }
    return order;
}

// Row and bar must be valid indices. The id is set first, because the repaint and announceFocus()
// both read it.
void CalendarTimeline::focusBar(int row, int bar)
{
    focusedBarId_ = eventOf(row, bar).id;
    barFocusByKeys_ = true;
    // The bar's row is scrolled into view.
    const int top = row * kRowHeight;
    QScrollBar* scroll = verticalScrollBar();
    if (top < scroll->value()) {
        scroll->setValue(top);
    } else if (top + kRowHeight > scroll->value() + viewport()->height()) {
        // Scrolls just far enough to bring the row to the bottom edge. If rows were 60 high and
        // the viewport 300 at scroll 0, row 6 would end at 420 and the scroll would become 120.
        scroll->setValue(top + kRowHeight - viewport()->height());
    }
    viewport()->update();
    announceFocus();
}

void CalendarTimeline::clearBarFocus()
{
    if (focusedBarId_) {
        focusedBarId_.reset();
        viewport()->update();
    }
}

// Goes through the bars of all rows as one list and returns false past either end, which is how
// focusNextPrevChild() knows that Tab should leave the timeline.
bool CalendarTimeline::stepBar(int delta)
{
    const std::vector<std::pair<int, int>> order = barsInReadingOrder();
    if (order.empty()) {
        return false;
    }
    const std::optional<std::pair<int, int>> current =
        focusedBarId_ ? locateBar(*focusedBarId_) : std::nullopt;
    // With no focused bar, or one that has since gone, the walk starts at the first bar going
    // forward and at the last going back.
    qsizetype next = delta > 0 ? 0 : qsizetype(order.size()) - 1;
    if (current) {
        const auto at = std::find(order.begin(), order.end(), *current);
        // Signed on purpose: one step back from the first bar must give -1 and not wrap round. The
        // find cannot miss, as locateBar() and the order cover the same boxes.
        next = (at - order.begin()) + delta;
    }
    if (next < 0 || next >= qsizetype(order.size())) {
        return false;
    }
    focusBar(order[size_t(next)].first, order[size_t(next)].second);
    return true;
}

bool CalendarTimeline::moveInRow(int delta)
{
    // focusedBarId_ must be set here and in moveAcrossRows(); handleBarKey() checks it before
    // calling either.
    const std::optional<std::pair<int, int>> current = locateBar(*focusedBarId_);
    if (!current) {
        return false;
    }
    const std::vector<std::pair<int, int>> order = barsInReadingOrder();
    const auto at = std::find(order.begin(), order.end(), *current);
    const qsizetype next = (at - order.begin()) + delta;
    // The neighbour in the whole list may belong to the next row, and then the focus stays where
    // it is.
    if (next < 0 || next >= qsizetype(order.size()) ||
        order[size_t(next)].first != current->first) {
        return false;
    }
    focusBar(current->first, order[size_t(next)].second);
    return true;
}

bool CalendarTimeline::moveAcrossRows(int delta)
{
    const std::optional<std::pair<int, int>> current = locateBar(*focusedBarId_);
    if (!current) {
        return false;
    }
    const qreal x = cache_[size_t(current->first)].boxes[size_t(current->second)].rect.center().x();
    // Goes on past rows without bars until one has a bar or the rows run out.
    for (int row = current->first + delta; row >= 0 && row < rowCount(); row += delta) {
        const std::vector<BarBox>& boxes = cache_[size_t(row)].boxes;
        if (boxes.empty()) {
            continue;
        }
        // Picks the bar whose centre is closest to the old one. From a centre at 120, bars centred
        // at 40 and 150 are 80 and 30 away, so the second wins; on a tie the earlier box stays.
        int nearest = 0;
        for (size_t bar = 1; bar < boxes.size(); ++bar) {
            if (std::abs(boxes[bar].rect.center().x() - x) <
                std::abs(boxes[size_t(nearest)].rect.center().x() - x)) {
                nearest = int(bar);
            }
        }
        focusBar(row, nearest);
        return true;
    }
    return false;
}

bool CalendarTimeline::handleBarKey(QKeyEvent* event)
{
    // Shortcuts with these modifiers are left alone. Shift is not among them, so it does not stop
    // the walk.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        return false;
    }
    const int key = event->key();
    if (!focusedBarId_) {
        if (key == Qt::Key_Down || key == Qt::Key_Up) {
            // The key counts as used even if there is no bar to step to.
            stepBar(key == Qt::Key_Down ? 1 : -1);
            return true;
        }
        return false;
    }
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Right:
        // Set even if the move fails: after a click the outline is hidden, and an arrow key at the
        // end of a row must still bring it back, hence also the repaint below.
        barFocusByKeys_ = true;
        moveInRow(key == Qt::Key_Left ? -1 : 1);
        viewport()->update();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        barFocusByKeys_ = true;
        moveAcrossRows(key == Qt::Key_Up ? -1 : 1);
        viewport()->update();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
    case Qt::Key_Select:
        if (const std::optional<std::pair<int, int>> bar = locateBar(*focusedBarId_);
            bar && onSelectEvent) {
            const FleetEvent event = eventOf(bar->first, bar->second);
            onSelectEvent(event);
        }
        return true;
    default:
        return false;
    }
}

void CalendarTimeline::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason) {
        // Entering by Tab starts at the first bar and by Shift+Tab at the last. Without the reset,
        // stepBar() would go on from the bar focused earlier. Other reasons, such as a click, keep
        // that bar.
        focusedBarId_.reset();
        stepBar(event->reason() == Qt::TabFocusReason ? 1 : -1);
    }
    viewport()->update();
}

bool CalendarTimeline::focusNextPrevChild(bool next)
{
    // Returning true keeps Qt's focus here while there are bars left; after the last one the bar
    // focus is cleared and the base class moves to another widget.
    if (hasFocus() && isVisible() && stepBar(next ? 1 : -1)) {
        return true;
    }
    clearBarFocus();
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// ---- The bar tooltip ----

void CalendarTimeline::hoverBarTip(int row, const RowHit& hit, const QPoint& pos)
{
    if (row < 0 || hit.bar < 0) {
        hideBarTip();
        return;
    }
    // Stored before the early return, so that a tooltip still waiting appears where the pointer is
    // now and not where it entered the bar.
    tipPos_ = pos;
    const QString id = eventOf(row, hit.bar).id;
    if (tipBarId_ == id) {
        return;
    }
    // Has to be read before tipBarId_ is overwritten, as it asks about the previous bar.
    const bool tipShown = tipBarId_ && QToolTip::isVisible();
    tipBarId_ = id;
    if (tipShown) {
        // Moving on from one bar's tooltip to the next shows it at once.
        showBarTip();
    } else {
        tipTimer_.start();
    }
}

void CalendarTimeline::hideBarTip()
{
    tipTimer_.stop();
    // QToolTip is shared by the whole application, so it is hidden only if this timeline had
    // picked a bar.
    if (tipBarId_) {
        tipBarId_.reset();
        QToolTip::hideText();
    }
}

void CalendarTimeline::showBarTip()
{
    // A bar being pressed or dragged gets no tooltip over it.
    if (!tipBarId_ || gesture_.isPressed()) {
        return;
    }
    const std::optional<FleetEvent> shown = shownEvent(*tipBarId_);
    if (!shown) {
        return;
    }
    const QStringList lines = eventBarTooltipLines(*shown, now_);
    // The tip is rich text, so each line is escaped; otherwise a "<" in an event's text would be
    // read as markup. Needs at least one line.
    QString tip = QStringLiteral("<b>") + lines.front().toHtmlEscaped() + QStringLiteral("</b>");
    for (qsizetype i = 1; i < lines.size(); ++i) {
        tip += QStringLiteral("<br>") + lines[i].toHtmlEscaped();
    }
    QToolTip::showText(viewport()->mapToGlobal(tipPos_), tip, viewport());
}

}  // namespace welmora::fleet
