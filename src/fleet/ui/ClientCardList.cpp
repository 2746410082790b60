/*
 * Supplies and paints the rows of the client list. The model turns a client record into display
 * texts by role, and the delegate reads those texts back through the index while taking the record
 * itself from the model for the name and initials. Painting works inwards from both card edges, so
 * the text column gets whatever width the arrow and the optional document pill leave. The delegate
 * works only on an index that belongs directly to a ClientListModel.
 */
#include "fleet/ui/ClientCardList.h"

#include "fleet/core/ClientRules.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/CardSurface.h"
#include "views/widgets/InitialsAvatar.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/TextHelpers.h"

#include <QPainter>
#include <QStringList>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::theme::TextRole;

QVariant ClientListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const store::Client& client = rowAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return client.fullName();
    case Qt::AccessibleTextRole:
    case Qt::ToolTipRole: {
        // The card's texts: the name, the contact line and the document pill.
        QStringList parts{client.fullName(), index.data(ContactRole).toString()};
        const QString document = index.data(DocumentRole).toString();
        if (!document.isEmpty()) {
            parts << document;
        }
        return parts.join(QStringLiteral(", "));
    }
    case IdRole:
        return client.id();
    case ContactRole: {
        const QString contact = clientContactLine(client);
        return contact.isEmpty() ? QStringLiteral("Brak danych kontaktowych") : contact;
    }
    case DocumentRole: {
        // A missing number and an empty one both give an empty string, which keeps the bare prefix
        // "Dok. " out of the tooltip and stops the delegate from drawing a pill.
        const QString document = client.idDocumentNumber().value_or(QString());
        return document.isEmpty() ? QString() : QStringLiteral("Dok. ") + document;
    }
    default:
        return {};
    }
}

namespace {

constexpr int kAvatar = 40;
constexpr int kPadX = 16;
constexpr int kSpacing = 14;
constexpr int kArrow = 18;

}  // namespace

void ClientCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const
{
    // A proxy model between view and source would make this cast null, and the row would stay
    // blank.
    const auto* model = qobject_cast<const ClientListModel*>(index.model());
    if (!model) {
        return;
    }
    const store::Client& client = model->rowAt(index.row());
    QPainter& p = *painter;
    p.save();
    const QRectF card = views::paintCardSurface(p, option);
    const qreal cy = card.center().y();
    views::InitialsAvatar::paint(p, QPointF(card.left() + kPadX, cy - kAvatar / 2.0),
                                 views::initialsOf(client.fullName()), kAvatar);
    // From here right marks the free edge and moves left as items are placed. On a card from 0 to
    // 600 it starts at 584, the arrow takes 566 to 584, and right becomes 552. A pill 100 wide
    // then takes 452 to 552 and leaves right at 438.
    qreal right = card.right() - kPadX;
    views::icons::paint(p, QRectF(right - kArrow, cy - kArrow / 2.0, kArrow, kArrow),
                        views::icons::Glyph::chevronRight, c::textMuted);
    right -= kArrow + kSpacing;
    const QString label = index.data(ClientListModel::DocumentRole).toString();
    if (!label.isEmpty()) {
        const QSize pill = views::StatusPill::sizeFor(label, false);
        views::StatusPill::paint(
            p, QRectF(QPointF(right - pill.width(), cy - pill.height() / 2.0), pill), label,
            store::StatusTone::neutral);
        right -= pill.width() + kSpacing;
    }
    const qreal x = card.left() + kPadX + kAvatar + 1 + kSpacing;
    // With the numbers above x is 71 and the text gets 367. On a very narrow card the difference
    // can turn negative, hence the floor of zero.
    const qreal width = std::max<qreal>(0, right - x);
    const QFont nameFont = views::theme::font(TextRole::titleMedium);
    // The raw contact line decides the style, because ContactRole is never empty: it already holds
    // the fallback text, which is drawn italic and muted.
    const QString contact = clientContactLine(client);
    QFont lineFont = views::theme::font(TextRole::bodySmall);
    lineFont.setItalic(contact.isEmpty());
    const QFontMetricsF nameMetrics(nameFont);
    const QFontMetricsF lineMetrics(lineFont);
    // The name, a gap of 2 and the contact line are centred as one block on the card's middle.
    const qreal textHeight = nameMetrics.height() + 2 + lineMetrics.height();
    const qreal top = cy - textHeight / 2;
    p.setFont(nameFont);
    p.setPen(c::text);
    p.drawText(QRectF(x, top, width, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
               nameMetrics.elidedText(client.fullName(), Qt::ElideRight, width));
    p.setFont(lineFont);
    p.setPen(contact.isEmpty() ? c::textMuted : c::textSecondary);
    p.drawText(QRectF(x, top + nameMetrics.height() + 2, width, lineMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               lineMetrics.elidedText(index.data(ClientListModel::ContactRole).toString(),
                                      Qt::ElideRight, width));
    p.restore();
}

QSize ClientCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    // The height is the same for each row whatever its content, which works because both texts are
    // elided to a single line.
    return {600, kHeight};
}

}  // namespace welmora::fleet
