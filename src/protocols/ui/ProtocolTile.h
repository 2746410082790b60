#pragma once

#include <QHash>
#include <QPixmap>
#include <QStyledItemDelegate>

#include <functional>

namespace welmora::protocols {

// Paints one protocol of a `ProtocolListModel` as its tile: a card with the
// kind's stripe and icon, the document number, the plate, the client and the
// time, the kind and state pills and a chevron. Hovered or focused, the card
// stands 1 px higher with a larger shadow; focused, it has a blue border.
// `sideInset` is the space left and right of the card within the row; rows
// are `spacing` apart.
class ProtocolTileDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int spacing = 8;

    explicit ProtocolTileDelegate(int sideInset, QObject* parent = nullptr);

    // How far row `row` has come in, from 0 to 1; rows of a new list come in
    // one after another (as `StaggeredEntrance` brings in widget rows).
    using Entrance = std::function<qreal(int row)>;
    void setEntrance(Entrance entrance) { entrance_ = std::move(entrance); }

    // The height of every row: the card, the 1 px it rises and the spacing.
    static int rowHeight();
    // The card within a row's rect, resting (not lifted).
    QRect cardRect(const QRect& row) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // The card with its square, pills and chevron, painted once per kind,
    // state and size; the plates, painted once per number.
    const QPixmap& fixedParts(QSize card, bool issue, bool draft, bool lifted, bool focused,
                              qreal ratio) const;
    const QPixmap& plate(const QString& registration, qreal ratio, QPaintDevice* device) const;

    int sideInset_;
    Entrance entrance_;
    mutable QHash<int, QPixmap> fixedParts_;
    mutable QSize cachedCardSize_;
    mutable qreal cachedRatio_ = 0;
    mutable QHash<QString, QPixmap> plates_;
};

}  // namespace welmora::protocols
