/*
 * Follows the protocols watch and shows a loading card, an error panel or the chart card in one
 * slot. Each notification runs rebuild(), which checks for an error first, then for data, and then
 * compares the new figures with those on show. The chart card is built once and updated in place
 * until an error drops it. Its header is the exception and is made anew with each change.
 */
#include "shell/dashboard/ActivityChartCard.h"

#include "services/AppServices.h"
#include "shell/dashboard/ActivityBarChart.h"
#include "shell/dashboard/ContentSlot.h"
#include "shell/dashboard/CounterTile.h"
#include "shell/dashboard/DashboardWidgets.h"
#include "shell/dashboard/LoadingCard.h"
#include "shell/dashboard/ProtocolListTally.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/SectionHeader.h"
#include "views/widgets/SurfaceCard.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace welmora::shell {

namespace c = views::theme::colors;
using views::icons::Glyph;

ActivityChartCard::ActivityChartCard(services::AppServices& services, ProtocolsWatch* protocols,
                                     std::shared_ptr<ProtocolListTally> tally, QWidget* parent)
    : QWidget(parent),
      services_(services),
      protocols_(protocols),
      tally_(std::move(tally)),
      slot_(new ContentSlot(this))
{
    setObjectName(QStringLiteral("activityChartCard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(slot_);
    // Set before listen(), so that a result delivered during that call would replace it and not be
    // covered by it.
    slot_->setContent(new LoadingCard);
    protocols_->listen(this, [this](const ProtocolsWatch&) { rebuild(); });
}

void ActivityChartCard::rebuild()
{
    if (protocols_->hasError()) {
        // The pointers are dropped before the slot gets the error panel: a null content_ makes the
        // next data build a new card, and chart() returns null meanwhile.
        shownFirstDay_ = {};
        content_ = nullptr;
        chart_ = nullptr;
        slot_->setContent(panelError(QStringLiteral("Nie udało się wczytać aktywności."),
                                     protocols_->errorText()));
        return;
    }
    if (!protocols_->hasData()) {
        return;
    }
    const store::DateTime now = services_.clock.nowLocal();
    const DailyCounts counts = tally_->figuresOf(protocols_->sharedValue(), now).daily;
    // The first day is compared too, because after midnight equal counts belong to other dates:
    // fourteen zeros stay fourteen zeros while the axis has to move on by a day.
    if (content_ && counts == shownCounts_ && chartFirstDay(now) == shownFirstDay_) {
        return;
    }
    shownCounts_ = counts;
    shownFirstDay_ = chartFirstDay(now);
    if (!content_) {
        auto* card = new views::SurfaceCard(nullptr, 20);
        card->setObjectName(QStringLiteral("activityChart"));
        card->body()->setSpacing(0);
        auto* headerSlot = new ContentSlot;
        header_ = headerSlot;
        card->body()->addWidget(headerSlot);
        card->body()->addSpacing(24);
        chart_ = new ActivityBarChart;
        card->body()->addWidget(chart_);
        card->body()->addSpacing(8);
        auto* axis = new QHBoxLayout;
        firstDay_ = plainLabel({}, views::theme::fontPx(11.5), c::textMuted);
        firstDay_->setObjectName(QStringLiteral("chartFirstDay"));
        axis->addWidget(firstDay_);
        axis->addStretch(1);
        axis->addWidget(
            plainLabel(QStringLiteral("dziś"), views::theme::fontPx(11.5), c::textMuted));
        card->body()->addLayout(axis);
        content_ = card;
        slot_->setContent(card);
    }
    // The counts run from the oldest day to today, so back() is today's number.
    auto* counter = new CounterTile(sumCounts(counts), counts.back());
    // The cast holds because header_ is only ever assigned the ContentSlot made above.
    static_cast<ContentSlot*>(header_)->setContent(
        new views::SectionHeader(Glyph::history, QStringLiteral("Ruch w warsztacie"),
                                 QStringLiteral("Protokoły dziennie — ostatnie 14 dni."), counter));
    firstDay_->setText(chartFirstDay(now).toString(QStringLiteral("dd.MM")));
    chart_->setCounts(counts, chartFirstDay(now));
}

}  // namespace welmora::shell
