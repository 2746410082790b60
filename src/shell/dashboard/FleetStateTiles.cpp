/*
 * Shows four fleet figures side by side and keeps them current from two sources, the fleet stream
 * and the open handovers. Either source calls rebuild, which computes all the figures again,
 * reduces them to a text key and stops if that key is already shown. The first pass creates the
 * tiles and places them in a divided grid; later passes only push new texts and colours into the
 * same tiles.
 */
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

const QString kAvailableCaption = QStringLiteral("Gotowe do wydania");
const QString kIssuedCaption = QStringLiteral("Aktualnie u klientów");

// A missing figure becomes a dash, so "not known yet" stays distinct from a real zero, which
// prints as "0".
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
            // QRect::right() is the last column inside the tile, so the divider starts one
            // further. With two 200 px tiles in a 401 px grid, the first ends at 199 and gets a
            // line at 200; the second ends at 400, and 401 is not below the width, so the outer
            // edge stays bare.
            const QRect g = item->geometry();
            if (g.right() + 1 < width()) {
                p.fillRect(QRect(g.right() + 1, g.top(), 1, g.height()), c::border);
            }
            if (g.bottom() + 1 < height()) {
                // Spans the whole grid rather than one tile, which also fills the crossing points
                // between the vertical dividers.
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
    // Runs before any delivery, so the tiles exist even while both sources are still without data.
    // Both pointers are dereferenced here and must not be null.
    rebuild();
    fleet_->listen(this, [this](const fleet::FleetStream&) { rebuild(); });
    open_->listen(this, [this](const ProtocolsWatch&) { rebuild(); });
}

void FleetStateTiles::rebuild()
{
    static const std::vector<store::Protocol> none;
    // The figures count as ready only when both sources have delivered; until then a null fleet or
    // an empty handover list stands in for the missing one.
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
    const QColor pendingColour = f.anyPending ? c::warning : c::text;
    const QColor overdueColour = f.anyOverdue ? c::error : c::text;
    // The array starts out as null pointers, so a set first entry means all four tiles were built
    // by an earlier pass.
    if (tiles_[0]) {
        tiles_[0]->setFigure(valueText(f.available), kAvailableCaption, c::success);
        tiles_[1]->setFigure(valueText(f.issued), kIssuedCaption, c::text);
        tiles_[2]->setFigure(valueText(f.pending), f.pendingCaption, pendingColour);
        tiles_[3]->setFigure(valueText(f.overdue), f.overdueCaption, overdueColour);
        return;
    }
    // The tap actions capture the services object itself, not this widget, so it has to outlive
    // the tiles.
    services::AppServices* s = &services_;
    auto* available =
        new FleetStateTile(valueText(f.available), QStringLiteral("Dostępne"), kAvailableCaption,
                           c::success, [s] { s->navigationRequest.set(4); });
    available->setObjectName(QStringLiteral("tileAvailable"));
    auto* issued = new FleetStateTile(valueText(f.issued), QStringLiteral("Wydane"), kIssuedCaption,
                                      c::text, [s] { s->navigationRequest.set(1); });
    issued->setObjectName(QStringLiteral("tileIssued"));
    auto* pending = new FleetStateTile(valueText(f.pending), QStringLiteral("Oczekujące zwroty"),
                                       f.pendingCaption, pendingColour, {});
    pending->setObjectName(QStringLiteral("tilePending"));
    auto* overdue = new FleetStateTile(valueText(f.overdue), QStringLiteral("Problemy"),
                                       f.overdueCaption, overdueColour, {});
    overdue->setObjectName(QStringLiteral("tileOverdue"));
    // The order must match the indices used in the update branch above.
    tiles_ = {available, issued, pending, overdue};
    slot_->setContent(new DividedGrid({available, issued, pending, overdue}));
}

}  // namespace welmora::shell
