/*
 * Shows three compliance dates of a vehicle as rows with a status pill each. The constructor
 * builds the rows once, and showDates() then rewrites the pills in place and the text read by
 * assistive tools. Both go by the same index, 0 for OC, 1 for AC and 2 for the inspection, so
 * labels, row names, pills and dates must keep one order.
 */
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

namespace {

const QString& dateLabel(int i)
{
    static const QString labels[] = {QStringLiteral("OC"), QStringLiteral("AC"),
                                     QStringLiteral("Przegląd techniczny")};
    // The index is not checked; callers stay within 0 to 2.
    return labels[i];
}

}  // namespace

ComplianceCard::ComplianceCard(QPushButton* edit) : views::SurfaceCard(nullptr, 18)
{
    setObjectName(QStringLiteral("complianceCard"));
    setFocusPolicy(Qt::TabFocus);
    body()->setSpacing(10);
    body()->addWidget(new views::SectionHeader(views::icons::Glyph::shield,
                                               QStringLiteral("OC, AC i przegląd"), {}, edit));
    const char* const names[] = {"ocRow", "acRow", "inspectionRow"};
    for (int i = 0; i < 3; ++i) {
        auto* line = new QWidget;
        line->setObjectName(QString::fromLatin1(names[i]));
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(views::theme::makeLabel(dateLabel(i), TextRole::bodyMedium), 1);
        // The pills start empty and neutral, and get their text, tone and glyph from the first
        // showDates().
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
    QStringList said;
    for (int i = 0; i < 3; ++i) {
        // One status feeds both tone and glyph, and the same moment `now` serves all three rows,
        // so the card is judged at a single point in time.
        const ComplianceStatus status = complianceStatusOf(dates[i], now);
        pills_[i]->setText(complianceText(dates[i], now));
        pills_[i]->setTone(complianceTone(status));
        pills_[i]->setGlyph(complianceGlyph(status));
        said << dateLabel(i) + QStringLiteral(": ") + pills_[i]->text();
    }
    // The card takes the focus as a whole, so its name must carry all rows, in the form "OC: …,
    // AC: …, Przegląd techniczny: …". It is rebuilt here so that it matches the pills.
    setAccessibleName(QStringLiteral("OC, AC i przegląd: ") + said.join(QStringLiteral(", ")));
}

void ComplianceCard::focusInEvent(QFocusEvent* event)
{
    // A focus that does not call for a ring sets the width to 0, which also removes an earlier
    // one.
    setFocusRing(views::wantsFocusRing(this) ? 1 : 0);
    views::SurfaceCard::focusInEvent(event);
}

void ComplianceCard::focusOutEvent(QFocusEvent* event)
{
    setFocusRing(0);
    views::SurfaceCard::focusOutEvent(event);
}

}  // namespace welmora::fleet
