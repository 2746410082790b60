/*
 * Shows protocols as tiles in a list that either scrolls by itself or, with Sizing::fitsRows,
 * grows to its full height and leaves scrolling to an area around it. Size hints, paging, wheel
 * and focus handling branch on that mode. setProtocols feeds the model, whose signals update the
 * geometry and start the entrance animation, and the delegate asks back for each row's progress
 * while painting. A click and an activation key both end in open(), which starts the details
 * screen.
 */
#include "protocols/ui/ProtocolListView.h"

#include "protocols/ui/ProtocolListModel.h"
#include "protocols/ui/ProtocolTile.h"
#include "services/AppServices.h"
#include "views/async/Spawn.h"
#include "views/theme/Motion.h"
#include "views/widgets/CurrentItemFocus.h"
#include "views/widgets/StaggeredEntrance.h"
#include "views/widgets/TapSurface.h"

#include <QFocusEvent>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace welmora::protocols {

ProtocolListView::ProtocolListView(services::AppServices& services,
                                   services::ProtocolParties& parties, Sizing sizing, int sideInset,
                                   QWidget* parent)
    : QListView(parent),
      services_(services),
      sizing_(sizing),
      model_(new ProtocolListModel(parties, this)),
      delegate_(new ProtocolTileDelegate(sideInset, this))
{
    setObjectName(QStringLiteral("protocolList"));
    setModel(model_);
    setItemDelegate(delegate_);
    // Every row is as tall as the next: the view lays out 10,000 rows by
    // arithmetic instead of asking each for its size.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Focus comes from the keyboard only; a click does not leave a ring.
    setFocusPolicy(Qt::TabFocus);
    setMouseTracking(true);
    // Makes the viewport receive the hover events from which viewportEvent sets the cursor.
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    verticalScrollBar()->setSingleStep(ProtocolTileDelegate::rowHeight() / 2);
    // With a fixed vertical policy the height is whatever sizeHint() returns, so the parent layout
    // has to be told to ask again whenever the number of rows changes.
    if (sizing_ == Sizing::fitsRows) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
            connect(model_, signal, this, [this] { updateGeometry(); });
        }
        connect(model_, &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
    }
    connect(this, &QListView::clicked, this, &ProtocolListView::open);

    // A new list, or the first rows of an empty one, come in one after another.
    entranceTick_ = new QTimer(this);
    entranceTick_->setInterval(16);
    connect(entranceTick_, &QTimer::timeout, this, [this] {
        // The repaint is only queued, so on the last tick it runs after invalidate() and draws the
        // rows fully arrived. The timer stops once the last staggered row has had its delay and
        // its full duration.
        viewport()->update();
        if (entrance_.elapsed() >
            views::StaggeredEntrance::delayFor(views::StaggeredEntrance::defaultCap - 1) +
                views::StaggeredEntrance::durationMs) {
            entranceTick_->stop();
            entrance_.invalidate();
        }
    });
    connect(model_, &QAbstractItemModel::modelReset, this, &ProtocolListView::startEntrance);
    connect(model_, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                // True just when the list was empty before: five rows put into an empty list give
                // 4 - 0 + 1 = 5, the new count, while one row added to five gives 1 against 6.
                if (last - first + 1 == model_->rowCount()) {
                    startEntrance();
                }
            });
    delegate_->setEntrance([this](int row) { return entranceOf(row); });
}

void ProtocolListView::startEntrance()
{
    entrance_.start();
    entranceTick_->start();
}

// Gives the row's progress from 0 to 1, and 1 when no entrance is running or the row has no delay
// to wait for. Before its delay has passed t is negative and is held at 0; halfway through the
// duration it is 0.5, which the easing curve then reshapes.
qreal ProtocolListView::entranceOf(int row) const
{
    if (!entrance_.isValid()) {
        return 1;
    }
    const int delay = views::StaggeredEntrance::delayFor(row);
    if (delay < 0) {
        return 1;
    }
    const qreal t = qreal(entrance_.elapsed() - delay) / views::StaggeredEntrance::durationMs;
    return views::motion::easeOut().valueForProgress(std::clamp<qreal>(t, 0, 1));
}

void ProtocolListView::setProtocols(std::vector<store::Protocol> protocols)
{
    model_->setRows(protocols);
}

// The rectangle is in viewport coordinates and is null when the protocol is not in the list.
QRect ProtocolListView::tileRect(const QString& protocolId) const
{
    const int row = model_->rowOf(protocolId);
    return row < 0 ? QRect() : delegate_->cardRect(visualRect(model_->index(row)));
}

int ProtocolListView::fittedHeight() const
{
    return model_->rowCount() * ProtocolTileDelegate::rowHeight();
}

QSize ProtocolListView::sizeHint() const
{
    if (sizing_ == Sizing::fitsRows) {
        return {QListView::sizeHint().width(), fittedHeight()};
    }
    return QListView::sizeHint();
}

QSize ProtocolListView::minimumSizeHint() const
{
    if (sizing_ == Sizing::fitsRows) {
        // The minimum height equals the full one, so a layout cannot squeeze tiles out of sight;
        // the width may shrink freely.
        return {0, fittedHeight()};
    }
    return QListView::minimumSizeHint();
}

void ProtocolListView::open(const QModelIndex& index)
{
    if (!index.isValid()) {
        return;
    }
    // The id is passed on rather than the index, because an index is not meant to outlive changes
    // to the model.
    const QString id = index.data(ProtocolListModel::IdRole).toString();
    views::spawn(this, services_.protocolEntrances().openProtocolDetails(this, id));
}

void ProtocolListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                   const QList<int>& roles)
{
    // QAbstractItemView's: the rows' rectangles, or everything in sight for a range.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

bool ProtocolListView::event(QEvent* event)
{
    // The focus ring came or went (a click after the keyboard): the tile repaints.
    if (views::isFocusRingChange(event)) {
        viewport()->update();
    }
    return QListView::event(event);
}

void ProtocolListView::keyPressEvent(QKeyEvent* event)
{
    if (views::isActivationKey(event->key()) && currentIndex().isValid()) {
        event->accept();
        open(currentIndex());
        return;
    }
    QListView::keyPressEvent(event);
}

void ProtocolListView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    views::announceCurrentItemAfterFocusIn(this);
}

QModelIndex ProtocolListView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // In this mode the viewport is as tall as the list, so Qt's own page step would jump over all
    // of it. Zero leaves the move to QListView.
    const int rows = sizing_ == Sizing::fitsRows && (action == MovePageUp || action == MovePageDown)
                         ? views::rowsInSight(this, ProtocolTileDelegate::rowHeight())
                         : 0;
    if (rows == 0 || model_->rowCount() == 0) {
        return QListView::moveCursor(action, modifiers);
    }
    // The list is as tall as its tiles: a page is what the column around it shows.
    const int step = std::max(1, rows - 1) * (action == MovePageUp ? -1 : 1);
    // With 6 rows in sight the step is 5, so one row stays as an overlap. Page up from row 3 gives
    // -2, clamped to 0; page down from row 7 of 10 gives 12, clamped to 9. Without a current row
    // the move starts at row 0.
    const int row = currentIndex().isValid() ? currentIndex().row() + step : 0;
    return model_->index(std::clamp(row, 0, model_->rowCount() - 1));
}

void ProtocolListView::wheelEvent(QWheelEvent* event)
{
    if (sizing_ == Sizing::fitsRows) {
        // The column around the list scrolls, not the list.
        event->ignore();
        return;
    }
    QListView::wheelEvent(event);
}

bool ProtocolListView::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::HoverMove || event->type() == QEvent::HoverEnter) {
        const QPoint at = static_cast<QHoverEvent*>(event)->position().toPoint();
        const QModelIndex index = indexAt(at);
        // A row is larger than the card drawn in it, so the hand cursor shows over the card and
        // not over the gaps around it.
        const bool onTile = index.isValid() && delegate_->cardRect(visualRect(index)).contains(at);
        viewport()->setCursor(onTile ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    return QListView::viewportEvent(event);
}

void ProtocolListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QListView::currentChanged(current, previous);
    // Without focus the change did not come from the keyboard, and the surrounding column stays
    // where it is.
    if (sizing_ != Sizing::fitsRows || !current.isValid() || !hasFocus()) {
        return;
    }
    // The keyboard moved to a tile out of sight: the column scrolls to it.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(up)) {
            if (QWidget* content = scroll->widget()) {
                const QRect tile = visualRect(current);
                const QPoint centre = viewport()->mapTo(content, tile.center());
                // The margin reaches from the tile's centre past its edge: for a height of 80 it
                // is 48, so the whole tile and 8 pixels beyond come into view.
                scroll->ensureVisible(centre.x(), centre.y(), 0, tile.height() / 2 + 8);
            }
            // Ends at the nearest scroll area; those further out are left alone.
            return;
        }
    }
}

}  // namespace welmora::protocols
