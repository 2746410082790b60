/*
 * Wraps a column of limited width in a vertical scroll area and hands back both the area and the
 * layout the caller fills.
 */
#include "fleet/ui/ScrollingColumn.h"
#include "views/widgets/ScrollFocus.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace welmora::fleet {

QScrollArea* scrollingColumn(QVBoxLayout*& column, int maxWidth, int spacing, QWidget* parent,
                             const QString& name)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    views::makeKeyScrollable(scroll, name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* inner = new QWidget;
    auto* row = new QHBoxLayout(inner);
    row->setContentsMargins(28, 20, 28, 32);
    auto* box = new QWidget;
    box->setMaximumWidth(maxWidth);
    box->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    row->addStretch(1);
    // Stretch 1000 against 1 on each side gives the box almost all the width until maxWidth stops
    // it; the equal side stretches then share the rest, which centres it.
    row->addWidget(box, 1000);
    row->addStretch(1);
    scroll->setWidget(inner);
    return scroll;
}

}  // namespace welmora::fleet
