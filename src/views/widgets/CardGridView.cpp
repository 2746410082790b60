/*
 * Lays out and paints the rows of a model as a grid of equal cells. columnsFor and cellRect hold
 * the geometry: height, hit test, scrolling and painting go through them, so they agree without
 * stored positions. Rows that come, go or move end in relayout, which asks the parent for a new
 * height and starts the fade when an empty list gets rows. Pointer and keyboard set the hovered
 * and the current cell, and paintEvent hands their state to the delegate.
 */
#include "views/widgets/CardGridView.h"

#include "views/theme/FocusRing.h"
#include "views/widgets/CurrentItemFocus.h"
#include "views/widgets/StaggeredEntrance.h"
#include "views/widgets/TapSurface.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace welmora::views {

namespace {

// How long the first cells of a new list take to come in.
constexpr int kEntranceMs =
    StaggeredEntrance::stepMs * StaggeredEntrance::defaultCap + StaggeredEntrance::durationMs;

// 0 to 1: how far cell `row` has come in `elapsed` ms.
qreal entranceOf(int row, qint64 elapsed)
{
    // A negative delay marks a cell that takes no part and is there at once. For the others,
    // halfway through the fade t = 0.5 gives 1 - 0.25 = 0.75.
    const int delay = StaggeredEntrance::delayFor(row);
    if (delay < 0) {
        return 1;
    }
    const qreal t = qreal(elapsed - delay) / StaggeredEntrance::durationMs;
    const qreal clamped = std::clamp(t, 0.0, 1.0);
    return 1 - (1 - clamped) * (1 - clamped);  // ease out
}

}  // namespace

CardGridView::CardGridView(int minCellWidth, int maxCellWidth, int cellHeight, int gap,
                           QWidget* parent)
    : QListView(parent),
      minCellWidth_(minCellWidth),
      maxCellWidth_(maxCellWidth),
      cellHeight_(cellHeight),
      gap_(gap),
      entranceFrames_(new QTimer(this))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab only, so a click opens a card without taking the focus.
    setFocusPolicy(Qt::TabFocus);
    setUniformItemSizes(true);
    setAutoScroll(false);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("background: transparent;"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The layout around the list then asks heightForWidth, since the height depends on the
    // columns.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    entranceFrames_->setInterval(16);
    connect(entranceFrames_, &QTimer::timeout, this, [this] {
        // The update below runs on the last tick too, so the cells end fully opaque.
        if (!isEntering()) {
            entranceFrames_->stop();
        }
        viewport()->update();
    });
    connect(this, &QAbstractItemView::clicked, this, &CardGridView::opened);
}

void CardGridView::setModel(QAbstractItemModel* model)
{
    // Takes off the former model's signals, or its changes would still lay out this view.
    if (this->model()) {
        disconnect(this->model(), nullptr, this, nullptr);
    }
    QAbstractItemView::setModel(model);
    if (!model) {
        return;
    }
    // Connected after the base class has taken the model, so its own handling of a signal runs
    // before relayout.
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { relayout(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { relayout(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { relayout(); });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { relayout(); });
    connect(model, &QAbstractItemModel::rowsMoved, this, [this] { relayout(); });
    relayout();
}

int CardGridView::rowCount() const
{
    return model() ? model()->rowCount(rootIndex()) : 0;
}

// byMax is the width divided by cell and gap, rounded up. With cells of 300 to 400 and a gap of
// 16, a width of 1000 gives byMax 1415 / 416 = 3 and byMin 1016 / 316 = 3; at 500 they are 2 and
// 1, and the minimum wins. The result is at least 1, so callers may divide by it.
int CardGridView::columnsFor(int width) const
{
    // As few as keep each cell within its maximum, as long as each keeps its minimum.
    const int byMax = (width + gap_ + maxCellWidth_ - 1) / (maxCellWidth_ + gap_);
    const int byMin = (width + gap_) / (minCellWidth_ + gap_);
    return std::max(1, std::min(byMax, byMin));
}

// At a width of 1000 with three columns and a gap of 16, cells are (1000 - 32) / 3 = 322 wide, and
// row 4 is the middle cell of the second line, at x = 338.
QRect CardGridView::cellRect(int row) const
{
    const int width = viewport()->width();
    const int columns = columnsFor(width);
    const int cellWidth = std::min(maxCellWidth_, (width - (columns - 1) * gap_) / columns);
    return {(row % columns) * (cellWidth + gap_), (row / columns) * (cellHeight_ + gap_), cellWidth,
            cellHeight_};
}

int CardGridView::heightForWidth(int width) const
{
    const int columns = columnsFor(width);
    // Rounded up: 7 cells in 3 columns make 9 / 3 = 3 rows, with 2 gaps between them.
    const int rows = (rowCount() + columns - 1) / columns;
    return rows == 0 ? 0 : rows * cellHeight_ + (rows - 1) * gap_;
}

QSize CardGridView::sizeHint() const
{
    return {std::min(maxCellWidth_, 680), heightForWidth(std::min(maxCellWidth_, 680))};
}

QSize CardGridView::minimumSizeHint() const
{
    return {0, 0};
}

QRect CardGridView::visualRect(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    return cellRect(index.row());
}

QModelIndex CardGridView::indexAt(const QPoint& point) const
{
    const int width = viewport()->width();
    const int columns = columnsFor(width);
    const int row = point.y() / (cellHeight_ + gap_);
    // Division rounds towards zero, so a point just above the grid would otherwise land in row 0.
    if (point.x() < 0 || point.y() < 0 || rowCount() == 0) {
        return {};
    }
    const int column = std::min(columns - 1, point.x() / std::max(1, cellRect(0).width() + gap_));
    const int index = row * columns + column;
    // The divisions count a gap with the cell before it; contains turns such points away.
    if (index >= rowCount() || !cellRect(index).contains(point)) {
        return {};
    }
    return model()->index(index, 0, rootIndex());
}

void CardGridView::scrollTo(const QModelIndex& index, ScrollHint)
{
    const QRect cell = visualRect(index);
    if (cell.isNull()) {
        return;
    }
    // The list doesn't scroll itself, so the nearest scroll area around it is moved instead.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
            if (scroll->widget() && scroll->widget()->isAncestorOf(this)) {
                const QPoint at = viewport()->mapTo(scroll->widget(), cell.center());
                // Half the cell plus 8 px around its centre asks for the whole cell with a small
                // margin.
                scroll->ensureVisible(at.x(), at.y(), cell.width() / 2 + 8, cell.height() / 2 + 8);
            }
            return;
        }
    }
}

QModelIndex CardGridView::moveCursor(CursorAction action, Qt::KeyboardModifiers)
{
    const int count = rowCount();
    if (count == 0) {
        return {};
    }
    const int columns = this->columns();
    const int current = currentIndex().isValid() ? currentIndex().row() : -1;
    int next = current;
    switch (action) {
    case MoveLeft:
    case MovePrevious:
        next = current - 1;
        break;
    case MoveRight:
    case MoveNext:
        next = current + 1;
        break;
    case MoveUp:
        next = current - columns;
        break;
    case MoveDown:
        next = current < 0 ? 0 : current + columns;
        break;
    case MovePageUp:
    case MovePageDown: {
        // As many rows of cards as the page around the list shows.
        const int rows = std::max(1, rowsInSight(this, cellHeight_ + gap_) - 1);
        // One row less than is in sight: with 4 rows of 3 columns the move is 9 cells.
        next = current + (action == MovePageUp ? -1 : 1) * columns * rows;
        break;
    }
    case MoveHome:
        next = 0;
        break;
    case MoveEnd:
        next = count - 1;
        break;
    }
    // With no current cell each of these keys leads to the first one, End too.
    if (current < 0) {
        next = 0;
    }
    // Moves past either end stop there: of 8 cells in 3 columns, Down from 6 goes to 7 and Up from
    // 1 goes to 0.
    return model()->index(std::clamp(next, 0, count - 1), 0, rootIndex());
}

void CardGridView::setSelection(const QRect&, QItemSelectionModel::SelectionFlags) {}

void CardGridView::doItemsLayout()
{
    QAbstractItemView::doItemsLayout();
}

void CardGridView::updateGeometries()
{
    QAbstractItemView::updateGeometries();
}

void CardGridView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                               const QList<int>& roles)
{
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void CardGridView::rowsInserted(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsInserted(parent, start, end);
}

void CardGridView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    QAbstractItemView::rowsAboutToBeRemoved(parent, start, end);
}

void CardGridView::wheelEvent(QWheelEvent* event)
{
    // No scroll bar of its own: the page around it scrolls.
    QAbstractItemView::wheelEvent(event);
}

QRegion CardGridView::visualRegionForSelection(const QItemSelection&) const
{
    return {};
}

void CardGridView::relayout()
{
    if (hovered_.isValid() && hovered_.row() >= rowCount()) {
        hovered_ = QPersistentModelIndex();
    }
    // Only the step from empty to filled starts the fade; rows added later don't start it again.
    if (rowCount() == 0) {
        entered_ = false;
    } else if (!entered_) {
        startEntrance();
    }
    // The row count changes the height, so the parent layout has to ask again.
    updateGeometry();
    viewport()->update();
}

void CardGridView::startEntrance()
{
    entered_ = true;
    if (!isVisible()) {
        return;  // a list built while hidden is simply there when shown
    }
    entrance_.start();
    entranceFrames_->start();
}

bool CardGridView::isEntering() const
{
    return entrance_.isValid() && entrance_.elapsed() < kEntranceMs;
}

void CardGridView::resizeEvent(QResizeEvent* event)
{
    QAbstractItemView::resizeEvent(event);
    // A new width can change the columns and the cell width, which moves the cells.
    viewport()->update();
}

void CardGridView::setHovered(const QModelIndex& index)
{
    if (QModelIndex(hovered_) == index) {
        return;
    }
    if (hovered_.isValid()) {
        viewport()->update(visualRect(hovered_).adjusted(-2, -2, 2, 2));
    }
    hovered_ = index;
    if (index.isValid()) {
        viewport()->update(visualRect(index).adjusted(-2, -2, 2, 2));
    }
    viewport()->setCursor(index.isValid() ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

bool CardGridView::viewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::HoverMove:
    case QEvent::HoverEnter:
        setHovered(indexAt(static_cast<QHoverEvent*>(event)->position().toPoint()));
        break;
    case QEvent::HoverLeave:
    case QEvent::Leave:
        setHovered({});
        break;
    default:
        break;
    }
    return QAbstractItemView::viewportEvent(event);
}

bool CardGridView::event(QEvent* event)
{
    // The focus ring came or went (a click after the keyboard): the tile repaints.
    if (views::isFocusRingChange(event)) {
        viewport()->update();
    }
    return QListView::event(event);
}

void CardGridView::keyPressEvent(QKeyEvent* event)
{
    // Activation keys are taken before the base class sees them; the arrows go on to it and come
    // back through moveCursor.
    if (views::isActivationKey(event->key()) && currentIndex().isValid()) {
        event->accept();
        emit opened(currentIndex());
        return;
    }
    QAbstractItemView::keyPressEvent(event);
}

void CardGridView::focusInEvent(QFocusEvent* event)
{
    QAbstractItemView::focusInEvent(event);
    // Tabbing in with no current cell picks the first, so that the ring has a cell to sit on.
    if (!currentIndex().isValid() && rowCount() > 0) {
        setCurrentIndex(model()->index(0, 0, rootIndex()));
    }
    announceCurrentItemAfterFocusIn(this);
    if (currentIndex().isValid()) {
        viewport()->update(visualRect(currentIndex()).adjusted(-2, -2, 2, 2));
    }
}

void CardGridView::focusOutEvent(QFocusEvent* event)
{
    QAbstractItemView::focusOutEvent(event);
    if (currentIndex().isValid()) {
        viewport()->update(visualRect(currentIndex()).adjusted(-2, -2, 2, 2));
    }
}

void CardGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    viewport()->update(visualRect(previous).adjusted(-2, -2, 2, 2));
    viewport()->update(visualRect(current).adjusted(-2, -2, 2, 2));
    // Without the focus a change of the current cell repaints but doesn't scroll the page.
    if (current.isValid() && hasFocus()) {
        scrollTo(current);
        announceCurrentItem(this);
    }
}

void CardGridView::paintEvent(QPaintEvent* event)
{
    if (!model() || !itemDelegate()) {
        return;
    }
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    const int count = rowCount();
    const int columns = this->columns();
    // With cells 100 high and a gap of 16, an exposed strip from y 120 to 250 covers grid rows 1
    // to 2, which in 3 columns are cells 3 to 8.
    const int firstRow = std::max(0, exposed.top() / (cellHeight_ + gap_));
    const int lastRow = exposed.bottom() / (cellHeight_ + gap_);
    // Without an entrance the full time counts as passed, so the cells are drawn whole.
    const qint64 elapsed = entrance_.isValid() ? entrance_.elapsed() : kEntranceMs;
    for (int i = firstRow * columns; i < std::min(count, (lastRow + 1) * columns); ++i) {
        // A card changed repaints that card, not its whole row of cards.
        const QRect cell = cellRect(i);
        if (!event->region().intersects(cell.adjusted(-2, -2, 2, 2))) {
            continue;
        }
        const QModelIndex index = model()->index(i, 0, rootIndex());
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = cell;
        // Replaces the state from initViewItemOption; only hover and the focus ring are added to
        // it.
        option.state = QStyle::State_Enabled;
        if (index == QModelIndex(hovered_)) {
            option.state |= QStyle::State_MouseOver;
        }
        if (index == currentIndex() && showsFocusRing(this)) {
            option.state |= QStyle::State_HasFocus;
        }
        const qreal progress = elapsed < kEntranceMs ? entranceOf(i, elapsed) : 1.0;
        // A cell whose turn hasn't come is left out; the frame timer repaints until it does.
        if (progress <= 0) {
            continue;
        }
        painter.save();
        painter.setOpacity(progress);
        // At progress 0.75 and a height of 100 the cell sits qRound(1.5) = 2 px low, and it rises
        // into place.
        painter.translate(0, qRound((1 - progress) * 0.06 * cellHeight_));
        itemDelegate()->paint(&painter, option, index);
        painter.restore();
    }
}

}  // namespace welmora::views
