#include "fleet/ui/FormScrollArea.h"

#include <QEvent>
#include <QScrollBar>

namespace welmora::fleet {

FormScrollArea::FormScrollArea(QWidget* column, int width, QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedWidth(width);
    setWidget(column);
    column->installEventFilter(this);
    // While the bar shows, the fields keep from it the room they keep from
    // the card's edge elsewhere, instead of running up to it.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int min, int max) {
        setViewportMargins(0, 0, max > min ? kScrollBarGap : 0, 0);
    });
}

QSize FormScrollArea::sizeHint() const
{
    const QSize content = widget() ? widget()->sizeHint() : QSize();
    return {width(), content.height()};
}

bool FormScrollArea::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget() && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
    }
    return QScrollArea::eventFilter(watched, event);
}

}  // namespace welmora::fleet
