/*
 * Builds a tappable tile for one compliance alert: a glyph beside two elided lines, with a colour
 * chosen from the alert's status. A tap starts the vehicle's details screen from the given page.
 */
#include "fleet/ui/ComplianceAlertTile.h"

#include "fleet/core/Compliance.h"
#include "fleet/ui/FleetGlyphs.h"
#include "fleet/ui/VehicleDetailsScreen.h"
#include "views/async/Spawn.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/SurfaceCard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace welmora::fleet {

namespace c = views::theme::colors;
using views::theme::TextRole;

QWidget* alertTile(services::AppServices& services, const ComplianceAlert& alert,
                   const store::DateTime& now, QWidget* page)
{
    const bool overdue = alert.status == ComplianceStatus::overdue;
    // Overdue alerts take the error colour; any other status falls to the warning colour.
    const QColor color = overdue ? c::error : c::warning;
    auto* card = new views::SurfaceCard(nullptr, QMargins(12, 8, 12, 8), color);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    // The glyph is dereferenced directly, so the status must be one for which complianceGlyph()
    // gives a value.
    row->addWidget(new views::IconView(*complianceGlyph(alert.status), color, 18));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* head = new views::ElidedLabel(
        alert.vehicle.registrationNumber() + QStringLiteral(" · ") + alert.label, 1);
    QFont bold = views::theme::font(TextRole::labelLarge);
    bold.setBold(true);
    head->setFont(bold);
    texts->addWidget(head);
    auto* due = new views::ElidedLabel(complianceText(alert.dueDate, now), 1);
    due->setObjectName(QStringLiteral("alertText"));
    due->setFont(views::theme::font(TextRole::bodySmall));
    due->setColor(color);
    texts->addWidget(due);
    row->addLayout(texts, 1);
    card->body()->addLayout(row);
    // The id is copied because the alert is a reference that may be gone by the time of the tap.
    // The services and the page are not copied and must outlive the tile.
    const QString id = alert.vehicle.id();
    auto* tappable = new views::TappableCard(card, [&services, page, id] {
        views::spawn(page, VehicleDetailsScreen::open(page, services, id));
    });
    tappable->setObjectName(QStringLiteral("alertTile"));
    tappable->setFixedWidth(224);
    return tappable;
}

}  // namespace welmora::fleet
