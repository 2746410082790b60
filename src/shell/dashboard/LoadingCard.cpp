/*
 * Puts a card with a busy indicator into a layout without margins, so that the card fills the
 * widget; it takes no data and needs no call after construction.
 */
#include "shell/dashboard/LoadingCard.h"

#include "views/widgets/BusyIndicator.h"
#include "views/widgets/SurfaceCard.h"

#include <QVBoxLayout>

namespace welmora::shell {

LoadingCard::LoadingCard(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loadingCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* card = new views::SurfaceCard(nullptr, QMargins(0, 32, 0, 32));
    card->body()->addWidget(new views::BusyIndicator(28, 3), 0, Qt::AlignHCenter);
    layout->addWidget(card);
}

}  // namespace welmora::shell
