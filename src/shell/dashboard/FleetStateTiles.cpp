#include "shell/dashboard/FleetStateTiles.h"

#include "services/AppServices.h"
#include "shell/dashboard/ContentSlot.h"
#include "shell/dashboard/DashboardFigures.h"
#include "shell/dashboard/FleetStateTile.h"
#include "shell/dashboard/FramedBox.h"
#include "shell/dashboard/ResponsiveGrid.h"
#include "views/theme/ThemeColors.h"

#include <QPainter>
#include <QVBoxLayout>

namespace welmora::shell {

namespace c = views::theme::colors;

namespace {

QString valueText(const std::optional<int>& value)
{
    return value ? QString::number(*value) : QStringLiteral("—");
}

// The 1 px gaps of a grid of tiles drawn as dividers.
class DividedGrid : public ResponsiveGrid {
public:
    DividedGrid(QList<QWidget*> items)
        : ResponsiveGrid(items, 4, 2, int(kFleetTilesOneRowWidth), 1, 1)
    {
        items_ = items;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        for (QWidget* item : items_) {
            const QRect g = item->geometry();
            if (g.right() + 1 < width()) {
                p.fillRect(QRect(g.right() + 1, g.top(), 1, g.height()), c::border);
            }
            if (g.bottom() + 1 < height()) {
                p.fillRect(QRect(0, g.bottom() + 1, width(), 1), c::border);
            }
        }
    }

private:
    QList<QWidget*> items_;
};

}  // namespace

FleetStateTiles::FleetStateTiles(services::AppServices& services, fleet::FleetStream* fleet,
                                 ProtocolsWatch* openHandovers, QWidget* parent)
    : QWidget(parent),
      services_(services),
      fleet_(fleet),
      open_(openHandovers),
      slot_(new ContentSlot)
{
    setObjectName(QStringLiteral("fleetStateTiles"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* box = new FramedBox;
    box->body()->addWidget(slot_);
    layout->addWidget(box);
    rebuild();
    fleet_->listen(this, [this](const fleet::FleetStream&) { rebuild(); });
    open_->listen(this, [this](const ProtocolsWatch&) { rebuild(); });
}

void FleetStateTiles::rebuild()
{
    static const std::vector<store::Protocol> none;
    const bool ready = fleet_->hasData() && open_->hasData();
    const std::vector<store::Protocol>& open = open_->hasData() ? open_->value() : none;
    const FleetTileFigures f = fleetTileFigures(fleet_->hasData() ? &fleet_->value() : nullptr,
                                                open, ready, services_.clock.nowLocal());
    const QString key =
        QStringList({valueText(f.available), valueText(f.issued), valueText(f.pending),
                     valueText(f.overdue), f.pendingCaption, f.overdueCaption})
            .join(QLatin1Char('|'));
    if (key == shownKey_) {
        return;
    }
    shownKey_ = key;
    services::AppServices* s = &services_;
    auto* available = new FleetStateTile(valueText(f.available), QStringLiteral("Dostępne"),
                                         QStringLiteral("Gotowe do wydania"), c::success,
                                         [s] { s->navigationRequest.set(4); });
    available->setObjectName(QStringLiteral("tileAvailable"));
    auto* issued = new FleetStateTile(valueText(f.issued), QStringLiteral("Wydane"),
                                      QStringLiteral("Aktualnie u klientów"), c::text,
                                      [s] { s->navigationRequest.set(1); });
    issued->setObjectName(QStringLiteral("tileIssued"));
    auto* pending = new FleetStateTile(valueText(f.pending), QStringLiteral("Oczekujące zwroty"),
                                       f.pendingCaption, f.anyPending ? c::warning : c::text, {});
    pending->setObjectName(QStringLiteral("tilePending"));
    auto* overdue = new FleetStateTile(valueText(f.overdue), QStringLiteral("Problemy"),
                                       f.overdueCaption, f.anyOverdue ? c::error : c::text, {});
    overdue->setObjectName(QStringLiteral("tileOverdue"));
    slot_->setContent(new DividedGrid({available, issued, pending, overdue}));
}

}  // namespace welmora::shell
