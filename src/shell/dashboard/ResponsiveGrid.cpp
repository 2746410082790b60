/*
 * Lays a fixed list of widgets out in rows and switches between two column counts as the widget is
 * resized. Resizes and changed settings both go through arrange, which refills the grid, remembers
 * the count in columns_ and then announces it.
 */
#include "shell/dashboard/ResponsiveGrid.h"

#include <QGridLayout>

#include <algorithm>
#include <utility>

namespace welmora::shell {

ResponsiveGrid::ResponsiveGrid(QList<QWidget*> items, int wide, int narrow, int threshold, int hGap,
                               int vGap, QWidget* parent)
    : QWidget(parent),
      items_(std::move(items)),
      grid_(new QGridLayout(this)),
      wide_(wide),
      narrow_(narrow),
      threshold_(threshold)
{
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(hGap);
    grid_->setVerticalSpacing(vGap);
    for (QWidget* item : items_) {
        item->setParent(this);
    }
    arrange(wide_);
}

void ResponsiveGrid::setNarrowAlignment(QWidget* item, Qt::Alignment alignment)
{
    narrowAlignment_.insert(item, alignment);
    const int columns = columns_;
    // Zero matches no real count, so arrange does not return early and applies the new setting at
    // the same count.
    columns_ = 0;
    arrange(columns);
}

void ResponsiveGrid::setWideStretches(QList<int> stretches)
{
    wideStretches_ = std::move(stretches);
    const int columns = columns_;
    columns_ = 0;
    arrange(columns);
}

int ResponsiveGrid::heightForWidth(int width) const
{
    return grid_->totalHeightForWidth(width);
}

void ResponsiveGrid::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(width() >= threshold_ ? wide_ : narrow_);
}

void ResponsiveGrid::arrange(int columns)
{
    if (columns == columns_) {
        return;
    }
    for (QWidget* item : items_) {
        grid_->removeWidget(item);
    }
    const bool wide = columns == wide_;
    for (int col = 0; col < std::max(wide_, narrow_); ++col) {
        const int stretch = wide && col < wideStretches_.size() ? wideStretches_[col] : 1;
        // Columns beyond the current count get stretch 0; left over from the wide layout, they
        // would still claim width while empty.
        grid_->setColumnStretch(col, col < columns ? stretch : 0);
    }
    for (int i = 0; i < items_.size(); ++i) {
        const Qt::Alignment alignment = columns == narrow_ && columns != wide_
                                            ? narrowAlignment_.value(items_[i])
                                            : Qt::Alignment();
        // Fills row by row: with 3 columns, item 5 goes to row 1, column 2.
        grid_->addWidget(items_[i], i / columns, i % columns, alignment);
    }
    columns_ = columns;
    updateGeometry();
    emit columnsChanged(columns);
}

}  // namespace welmora::shell
