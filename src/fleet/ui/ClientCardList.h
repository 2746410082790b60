#pragma once

#include "store/records/Records.h"
#include "views/widgets/RowListModel.h"

#include <QStyledItemDelegate>

namespace welmora::fleet {

// The clients the page shows, one row each, in the order of the list.
class ClientListModel : public views::RowListModel<store::Client> {
    Q_OBJECT

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        // The contact line as the card shows it.
        ContactRole,
        // The text of the document pill, empty when there is none.
        DocumentRole,
    };

    using RowListModel::RowListModel;
    QVariant data(const QModelIndex& index, int role) const override;

protected:
    const QString& idOf(const store::Client& client) const override { return client.id(); }
};

// Paints a client's card: the initials, the name, the contact line (or "Brak
// danych kontaktowych"), the document pill when there is a number, and the
// arrow.
class ClientCardDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The height of a card.
    static constexpr int kHeight = 66;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace welmora::fleet
