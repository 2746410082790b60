/*
 * Builds one clickable row for a protocol: a direction icon, the number above kind and date, a
 * status pill and a chevron, all inside a card. The texts are read once from the record, so a
 * changed protocol needs a new row. Only the id is kept, for the click that opens the details.
 */
#include "fleet/ui/ProtocolHistoryRow.h"

#include "fleet/core/FleetDates.h"
#include "services/AppServices.h"
#include "views/async/Spawn.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/StatusPill.h"
#include "views/widgets/SurfaceCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::icons::Glyph;
using views::theme::TextRole;

QWidget* protocolHistoryRow(services::AppServices& services, const store::Protocol& protocol)
{
    // Two outcomes only: a kind other than issue gets the download icon and "Zwrot", and a status
    // other than finalized shows as "Szkic".
    const bool issue = protocol.kind() == store::ProtocolKind::issue;
    const bool closed = protocol.status() == store::ProtocolStatus::finalized;
    auto* card = new views::SurfaceCard(nullptr, QMargins(14, 10, 14, 10));
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new views::IconView(issue ? Glyph::upload : Glyph::download,
                                       issue ? c::accent : c::success, 20));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* number = views::theme::makeLabel(protocol.documentNumber(), TextRole::labelLarge);
    number->setObjectName(QStringLiteral("historyNumber"));
    texts->addWidget(number);
    texts->addWidget(
        views::theme::makeLabel((issue ? QStringLiteral("Wydanie") : QStringLiteral("Zwrot")) +
                                    QStringLiteral(" · ") + formatShortDate(protocol.createdAt()),
                                TextRole::bodySmall));
    // Stretch 1 gives the texts the spare width, which keeps the pill and the chevron at the right
    // edge.
    row->addLayout(texts, 1);
    row->addWidget(
        new views::StatusPill(closed ? QStringLiteral("Zamknięty") : QStringLiteral("Szkic"),
                              closed ? store::StatusTone::success : store::StatusTone::warning));
    row->addWidget(new views::IconView(Glyph::chevronRight, c::textMuted, 18));
    card->body()->addLayout(row);

    // Copied because the click comes after this call has returned, when the protocol reference may
    // no longer be valid.
    const QString id = protocol.id();
    auto* tappable = new views::TappableCard(card, [&services, card, id] {
        views::spawn(card, services.protocolEntrances().openProtocolDetails(card, id));
    });
    tappable->setObjectName(QStringLiteral("historyRow"));
    return tappable;
}

}  // namespace welmora::fleet
