#include "fleet/ui/ComplianceCard.h"

#include "fleet/core/Compliance.h"
#include "fleet/ui/FleetButtons.h"
#include "fleet/ui/FleetGlyphs.h"
#include "views/theme/Theme.h"
#include "views/widgets/SectionHeader.h"
#include "views/widgets/StatusPill.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace welmora::fleet {

using views::icons::Glyph;
using views::theme::TextRole;

ComplianceCard::ComplianceCard(std::function<void()> edit, QWidget* parent)
    : views::SurfaceCard(nullptr, 18, {}, parent)
{
    setObjectName(QStringLiteral("complianceCard"));
    body()->setSpacing(10);
    QPushButton* editButton =
        textButton(QStringLiteral("Edytuj"), QStringLiteral("editDatesButton"), std::move(edit));
    body()->addWidget(new views::SectionHeader(Glyph::shield, QStringLiteral("OC, AC i przegląd"),
                                               {}, editButton));
    const QString labels[] = {QStringLiteral("OC"), QStringLiteral("AC"),
                              QStringLiteral("Przegląd techniczny")};
    const char* const names[] = {"ocRow", "acRow", "inspectionRow"};
    for (int i = 0; i < 3; ++i) {
        auto* line = new QWidget;
        line->setObjectName(QString::fromLatin1(names[i]));
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(views::theme::makeLabel(labels[i], TextRole::bodyMedium), 1);
        pills_[i] = new views::StatusPill(QString(), store::StatusTone::neutral);
        pills_[i]->setObjectName(QStringLiteral("compliancePill"));
        layout->addWidget(pills_[i]);
        body()->addWidget(line);
    }
}

void ComplianceCard::showDates(const store::Vehicle& vehicle, const store::DateTime& now)
{
    const std::optional<store::DateTime> dates[] = {vehicle.ocExpiresAt(), vehicle.acExpiresAt(),
                                                    vehicle.inspectionExpiresAt()};
    for (int i = 0; i < 3; ++i) {
        const ComplianceStatus status = complianceStatusOf(dates[i], now);
        pills_[i]->setText(complianceText(dates[i], now));
        pills_[i]->setTone(complianceTone(status));
        pills_[i]->setGlyph(complianceGlyph(status));
    }
}

}  // namespace welmora::fleet
