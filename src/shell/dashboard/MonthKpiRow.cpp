/*
 * Shows three tiles and builds them anew when the protocol watch or the photo watch reports a
 * change in what they show. Each pass takes the month figures from the shared tally, condenses
 * everything visible into a key and replaces the slot's content only if that key is new. The two
 * watches are independent: a figure whose watch has no data yet shows a dash while the others can
 * already show numbers.
 */
#include "shell/dashboard/MonthKpiRow.h"

#include "services/AppServices.h"
#include "shell/dashboard/ContentSlot.h"
#include "shell/dashboard/DashboardFigures.h"
#include "shell/dashboard/KpiTile.h"
#include "shell/dashboard/ProtocolListTally.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/WrapLayout.h"

#include <QVBoxLayout>

namespace welmora::shell {

namespace c = views::theme::colors;

namespace {

const QString kDash = QStringLiteral("—");

// The filter is set first, so it is already in place when the page is requested.
void setFilterAndPage(services::AppServices& services, store::ProtocolsFilter filter, int page)
{
    services.protocolsFilterRequest.set(filter);
    services.navigationRequest.set(page);
}

}  // namespace

MonthKpiRow::MonthKpiRow(services::AppServices& services, ProtocolsWatch* protocols,
                         std::shared_ptr<ProtocolListTally> tally, store::Watch<qint64>* photoCount,
                         QWidget* parent)
    : QWidget(parent),
      services_(services),
      protocols_(protocols),
      tally_(std::move(tally)),
      photos_(photoCount),
      slot_(new ContentSlot(this))
{
    setObjectName(QStringLiteral("monthKpiRow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(slot_);
    // Building once before listening gives the row its tiles at once, with dashes for what is not
    // known yet.
    rebuild();
    protocols_->listen(this, [this](const ProtocolsWatch&) { rebuild(); });
    photos_->listen(this, [this](const store::Watch<qint64>&) { rebuild(); });
}

void MonthKpiRow::rebuild()
{
    const bool ready = protocols_->hasData();
    const MonthKpis kpis =
        ready ? tally_->figuresOf(protocols_->sharedValue(), services_.clock.nowLocal()).kpis
              : MonthKpis{};
    // For example "1 12 9 3 -1": the list is there, 12 protocols this month, 9 the month before, 3
    // drafts, and no photo count yet. The -1 keeps an unknown count apart from a real 0. A key is
    // never empty, so the first call gets past the comparison with the initial shownKey_. Anything
    // new that a tile shows must go in here too, or its changes will not appear.
    const QString key = QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(ready)
                            .arg(kpis.thisMonth)
                            .arg(kpis.previousMonth)
                            .arg(kpis.drafts)
                            .arg(photos_->hasData() ? photos_->value() : -1);
    if (key == shownKey_) {
        return;
    }
    shownKey_ = key;
    auto* box = new QWidget;
    auto* wrap = new views::WrapLayout(box, 32, 16);
    auto* month = new KpiTile(
        QStringLiteral("PROTOKOŁY W TYM MIESIĄCU"), ready ? QString::number(kpis.thisMonth) : kDash,
        ready ? std::optional(monthDelta(kpis.thisMonth, kpis.previousMonth)) : std::nullopt, {},
        {});
    month->setObjectName(QStringLiteral("kpiMonth"));
    // The warning colour needs at least one draft; with none, the invalid QColor leaves the value
    // in the tile's normal colour.
    auto* drafts = new KpiTile(
        QStringLiteral("SZKICE DO DOKOŃCZENIA"), ready ? QString::number(kpis.drafts) : kDash,
        std::nullopt, ready && kpis.drafts > 0 ? c::warning : QColor(),
        [this] { setFilterAndPage(services_, store::ProtocolsFilter::drafts, 2); });
    drafts->setObjectName(QStringLiteral("kpiDrafts"));
    auto* photos = new KpiTile(QStringLiteral("ZDJĘCIA DOWODOWE"),
                               photos_->hasData() ? QString::number(photos_->value()) : kDash,
                               std::nullopt, {}, {});
    photos->setObjectName(QStringLiteral("kpiPhotos"));
    wrap->addWidget(month);
    wrap->addWidget(drafts);
    wrap->addWidget(photos);
    slot_->setContent(box);
}

}  // namespace welmora::shell
