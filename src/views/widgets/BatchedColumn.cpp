/*
 * Builds the rows of a scrolled column in batches: reset takes the row factory and makes the first
 * rows, and both scroll bar signals lead to a check that appends more while rows are left. built_
 * is the next row to make, so rows come in order.
 */
#include "views/widgets/BatchedColumn.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace welmora::views {

BatchedColumn::BatchedColumn(QScrollArea* scroll, QVBoxLayout* column, std::size_t batch,
                             QObject* parent)
    : QObject(parent), scroll_(scroll), column_(column), batch_(std::max<std::size_t>(batch, 1))
{
    QScrollBar* bar = scroll_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &BatchedColumn::appendIfNearEnd);
    // New rows raise the range too, so batches follow one another until more than a screen lies
    // below.
    connect(bar, &QScrollBar::rangeChanged, this, &BatchedColumn::appendIfNearEnd);
}

void BatchedColumn::reset(std::size_t count, MakeRow make, std::size_t depth)
{
    count_ = count;
    built_ = 0;
    make_ = std::move(make);
    append(std::max(depth, batch_));
}

void BatchedColumn::append(std::size_t count)
{
    const std::size_t first = built_;
    // With 50 rows, 40 built and a batch of 20, end is 50 and not 60.
    const std::size_t end = std::min(count_, first + count);
    for (std::size_t i = first; i < end; ++i) {
        column_->addWidget(make_(i, static_cast<int>(i - first)));
    }
    built_ = end;
}

void BatchedColumn::appendIfNearEnd()
{
    if (built_ >= count_) {
        return;
    }
    const QScrollBar* bar = scroll_->verticalScrollBar();
    // Within one screen of the end: the next batch, before it comes into view.
    if (bar->maximum() - bar->value() <= scroll_->viewport()->height()) {
        append(batch_);
    }
}

}  // namespace welmora::views
