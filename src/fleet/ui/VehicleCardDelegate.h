#pragma once

#include <QStyledItemDelegate>

namespace welmora::fleet {

// Paints a vehicle card: the photo square, the compact plate, the name (or
// "Marka i model nieuzupełnione"), the status pill with the mileage, and the
// year and VIN when known, in a row across the card below the photo. What the
// card shortens with an ellipsis, the name and the VIN, its tooltip holds whole.
class VehicleCardDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace welmora::fleet
