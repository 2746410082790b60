#pragma once

#include <QRectF>

class QPainter;
class QStyleOptionViewItem;

namespace welmora::views {

// The card of a cell as every card of the program looks (the card fill, a
// 1 px border, corner radius 6), lifted by 1 px when hovered, with a blue
// ring when it has the keyboard focus; returns the card's own rectangle.
QRectF paintCardSurface(QPainter& painter, const QStyleOptionViewItem& option);

}  // namespace welmora::views
