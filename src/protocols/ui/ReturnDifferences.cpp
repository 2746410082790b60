/*
 * Shows what changed between the handover and the return, as a card whose colour and icon say
 * whether anything did. The constructor builds the fixed part once and keeps both protocols; each
 * call of showMarkers() runs compareWithHandover() on them with the markers it is given, then
 * recolours the card and rebuilds the lines beneath the hint. differs() answers from the latest of
 * these comparisons.
 */
#include "protocols/ui/ReturnDifferences.h"

#include "protocols/core/ClosingTexts.h"
#include "views/theme/Icons.h"
#include "views/theme/StatusTone.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/SurfaceCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace welmora::protocols {

using views::icons::Glyph;

ReturnDifferences::ReturnDifferences(store::Protocol returnProtocol, store::Protocol issue,
                                     QWidget* parent)
    : QWidget(parent), return_(std::move(returnProtocol)), issue_(std::move(issue))
{
    setObjectName(QStringLiteral("returnDifferences"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    card_ = new views::SurfaceCard(nullptr, 16);
    outer->addWidget(card_);
    card_->body()->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    icon_ = new views::IconView(Glyph::checkCircle, views::theme::colors::success, 20);
    header->addWidget(icon_, 0, Qt::AlignVCenter);
    title_ = views::theme::makeLabel(QStringLiteral("Różnice względem wydania"),
                                     views::theme::TextRole::titleMedium);
    header->addWidget(title_, 1);
    card_->body()->addLayout(header);
    QLabel* hint = views::theme::makeLabel(
        QStringLiteral("Pokaż klientowi PRZED podpisem — to jest dokładnie to, co będzie "
                       "stwierdzać dokument."),
        views::theme::TextRole::bodySmall);
    hint->setWordWrap(true);
    card_->body()->addWidget(hint);
    lines_ = new QVBoxLayout;
    lines_->setSpacing(4);
    lines_->setContentsMargins(0, 6, 0, 0);
    card_->body()->addLayout(lines_);
    // Called without markers so that the card has its heading and lines from the start; it needs
    // icon_ and lines_ to exist, so it stays at the end.
    showMarkers({});
}

void ReturnDifferences::showMarkers(const std::vector<store::DamageMarker>& markers)
{
    const ReturnComparison comparison = compareWithHandover(return_, issue_, markers);
    differs_ = comparison.differs;
    const views::StatusTone tone =
        differs_ ? views::StatusTone::warning : views::StatusTone::success;
    const QColor colour = views::toneColors(tone).foreground;
    card_->setAccent(colour);
    icon_->setGlyph(differs_ ? Glyph::warning : Glyph::checkCircle);
    icon_->setColor(colour);

    // takeAt() hands over the layout item but leaves its label a child of the card, so both are
    // deleted; otherwise the old labels would stay on screen with the new ones.
    while (QLayoutItem* item = lines_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto addLine = [this](const QString& text, const QString& name, bool strong) {
        QLabel* label = views::theme::makeLabel(
            text, strong ? views::theme::TextRole::labelLarge : views::theme::TextRole::bodyMedium);
        label->setObjectName(name);
        label->setWordWrap(true);
        lines_->addWidget(label);
    };
    addLine(comparison.markersHeading, QStringLiteral("differenceMarkers"), true);
    for (const QString& line : comparison.markerLines) {
        addLine(line, QStringLiteral("differenceMarkerLine"), false);
    }
    // A missing mileage or fuel text adds no line. Two marker lines and a mileage but no fuel give
    // four labels: heading, marker, marker, mileage.
    if (comparison.mileageLine) {
        addLine(*comparison.mileageLine, QStringLiteral("differenceMileage"), false);
    }
    if (comparison.fuelLine) {
        addLine(*comparison.fuelLine, QStringLiteral("differenceFuel"), false);
    }
}

}  // namespace welmora::protocols
