#include "fleet/ui/ComplianceCard.h"

#include "fleet/core/Compliance.h"
#include "fleet/ui/FleetGlyphs.h"
#include "views/theme/FocusRing.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/widgets/SectionHeader.h"
#include "views/widgets/StatusPill.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace welmora::fleet {

using views::theme::TextRole;

ComplianceCard::ComplianceCard(const store::Vehicle& vehicle, const store::DateTime& now,
                               QPushButton* edit)
    : views::SurfaceCard(nullptr, 18)
{
    setObjectName(QStringLiteral("complianceCard"));
    setFocusPolicy(Qt::TabFocus);
    body()->setSpacing(10);
    body()->addWidget(new views::SectionHeader(views::icons::Glyph::shield,
                                               QStringLiteral("OC, AC i przegląd"), {}, edit));
    const std::pair<QString, std::optional<store::DateTime>> rows[] = {
        {QStringLiteral("OC"), vehicle.ocExpiresAt()},
        {QStringLiteral("AC"), vehicle.acExpiresAt()},
        {QStringLiteral("Przegląd techniczny"), vehicle.inspectionExpiresAt()},
    };
    const char* const names[] = {"ocRow", "acRow", "inspectionRow"};
    QStringList said;
    for (int i = 0; i < 3; ++i) {
        auto* line = new QWidget;
        line->setObjectName(QString::fromLatin1(names[i]));
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(views::theme::makeLabel(rows[i].first, TextRole::bodyMedium), 1);
        const ComplianceStatus status = complianceStatusOf(rows[i].second, now);
        auto* pill = new views::StatusPill(complianceText(rows[i].second, now),
                                           complianceTone(status), complianceGlyph(status));
        pill->setObjectName(QStringLiteral("compliancePill"));
        layout->addWidget(pill);
        body()->addWidget(line);
        said << rows[i].first + QStringLiteral(": ") + pill->text();
    }
    setAccessibleName(QStringLiteral("OC, AC i przegląd: ") + said.join(QStringLiteral(", ")));
}

void ComplianceCard::focusInEvent(QFocusEvent* event)
{
    setFocusRing(views::wantsFocusRing(this) ? 1 : 0);
    views::SurfaceCard::focusInEvent(event);
}

void ComplianceCard::focusOutEvent(QFocusEvent* event)
{
    setFocusRing(0);
    views::SurfaceCard::focusOutEvent(event);
}

}  // namespace welmora::fleet
