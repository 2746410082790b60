/*
 * Turns a fleet snapshot into the status card: a header with the share in use, a donut and a
 * legend. Each snapshot is first reduced to counts per status, and a text key made from them
 * decides whether anything is rebuilt. An empty fleet gets an invitation to add a vehicle instead.
 * Unlike a label update, a changed count builds a whole new card and hands it to setContent.
 * Donut, spoken text and legend all draw on the same counts, so they agree with each other.
 */
#include "shell/dashboard/FleetStatusPanel.h"

#include "services/AppServices.h"
#include "shell/dashboard/DashboardFigures.h"
#include "shell/dashboard/DashboardWidgets.h"
#include "shell/dashboard/FleetDonut.h"
#include "shell/dashboard/ResponsiveGrid.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/Callout.h"
#include "views/widgets/ElidedLabel.h"
#include "views/widgets/EmptyState.h"
#include "views/widgets/SectionHeader.h"
#include "views/widgets/SurfaceCard.h"
#include "views/widgets/TextHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace welmora::shell {

namespace c = views::theme::colors;
using store::VehicleFleetStatus;
using views::icons::Glyph;

namespace {

// "67%" over "wykorzystanie", amber from 85 % on.
QWidget* utilisationCard(int percent)
{
    // The threshold is inclusive: 84 still gets the accent colour and info tone, 85 gets the
    // warning pair. Text colour and callout tone hang on the same flag, so they change together.
    const bool high = percent >= 85;
    const QColor accent = high ? c::warning : c::accent;
    auto* box =
        new views::Callout(high ? views::StatusTone::warning : views::StatusTone::info, 6, 0.25);
    box->setObjectName(QStringLiteral("utilisationCard"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(0);
    QLabel* value = plainLabel(QString::number(percent) + QLatin1Char('%'),
                               views::theme::fontPx(17, QFont::ExtraBold, -0.3), accent);
    value->setObjectName(QStringLiteral("utilisationValue"));
    value->setAlignment(Qt::AlignRight);
    QLabel* word =
        plainLabel(QStringLiteral("wykorzystanie"), views::theme::fontPx(11.5), c::textMuted);
    word->setAlignment(Qt::AlignRight);
    layout->addWidget(value);
    layout->addWidget(word);
    // Keeps the card at its size hint, so the header's layout cannot stretch it.
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

class StatusDot : public QWidget {
public:
    explicit StatusDot(QColor colour) : colour_(colour) { setFixedSize(11, 11); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour_);
        // The ellipse fills the fixed 11 by 11 square, which makes it a circle.
        p.drawEllipse(QRectF(rect()));
    }

private:
    QColor colour_;
};

// One line of the legend: dot, label, count and share of the total. The label has the only
// stretch, so it takes the free width and pushes the numbers to the right edge.
QWidget* legendRow(const FleetStatusStyle& style, int count, int total)
{
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("legendRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 7, 0, 7);
    layout->setSpacing(0);
    layout->addWidget(new StatusDot(style.colour));
    layout->addSpacing(12);
    auto* label = new views::ElidedLabel(style.label);
    label->setObjectName(QStringLiteral("legendLabel"));
    label->setFont(views::theme::fontPx(14.5));
    label->setColor(c::text);
    layout->addWidget(label, 1);
    QLabel* number =
        plainLabel(QString::number(count), views::theme::fontPx(14.5, QFont::ExtraBold), c::text);
    number->setObjectName(QStringLiteral("legendCount"));
    layout->addWidget(number);
    layout->addSpacing(6);
    QLabel* share = plainLabel(QString::number(sharePercent(count, total)) + QLatin1Char('%'),
                               views::theme::fontPx(12.5), c::textMuted);
    share->setObjectName(QStringLiteral("legendShare"));
    // A fixed width keeps the counts to its left in one column, whether the share reads 5% or
    // 100%.
    share->setFixedWidth(38);
    share->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(share);
    return row;
}

}  // namespace

FleetStatusPanel::FleetStatusPanel(services::AppServices& services, fleet::FleetStream* fleet,
                                   QWidget* parent)
    : FleetPanel(services, fleet, QStringLiteral("Nie udało się wczytać stanu floty."), parent)
{
    setObjectName(QStringLiteral("fleetStatusPanel"));
    // Started here and not in the base constructor, because a virtual call made during base
    // construction would not reach this class's showSnapshot.
    watchFleet();
}

void FleetStatusPanel::showSnapshot(const fleet::FleetSnapshot& snapshot)
{
    // The counts depend on the current time as well as the snapshot, so the same snapshot can give
    // a different key later.
    const StatusCounts shown = statusCounts(snapshot, services_.clock.nowLocal());
    QString key = QStringLiteral("counts");
    for (int n : shown) {
        // The space keeps neighbouring counts apart: 1 and 12 give "counts 1 12", while 11 and 2
        // give "counts 11 2". Without it both would end in the same digits.
        key += QLatin1Char(' ') + QString::number(n);
    }
    if (!takeShownKey(key)) {
        return;
    }
    // Comes after the key check, so a repeated empty snapshot does not build the empty card again.
    if (snapshot.vehicles.empty()) {
        auto* card = new views::SurfaceCard(nullptr, QMargins(16, 32, 16, 32));
        card->setObjectName(QStringLiteral("fleetStatusEmpty"));
        card->body()->addWidget(new views::EmptyState(
            Glyph::vehicles, QStringLiteral("Brak pojazdów we flocie"),
            QStringLiteral("Dodaj pierwszy pojazd, żeby zobaczyć jego stan.")));
        setContent(card);
        return;
    }
    const StatusCounts& counts = shown;
    const int total = totalOf(counts);
    const std::optional<int> share = utilisationPercent(counts);
    auto* card = new views::SurfaceCard(nullptr, 20);
    card->setObjectName(QStringLiteral("fleetStatusCard"));
    card->body()->setSpacing(0);
    card->body()->addWidget(
        new views::SectionHeader(Glyph::vehicles, QStringLiteral("Stan floty"),
                                 QStringLiteral("Kto ma auto, a co stoi wolne — na teraz."),
                                 share ? utilisationCard(*share) : nullptr));
    card->body()->addSpacing(24);
    auto* donut = new FleetDonut;
    QStringList said;
    for (int i = 0; i < kFleetStatusCount; ++i) {
        if (const int n = counts[size_t(i)]; n > 0) {
            // One phrase per status that occurs, for example the label followed by ": 1 pojazd".
            // The noun form follows the count, so the number has to be passed along with all three
            // forms.
            said << fleetStatusStyle(static_cast<VehicleFleetStatus>(i)).label +
                        QStringLiteral(": ") + QString::number(n) + QLatin1Char(' ') +
                        views::polishPlural(n, QStringLiteral("pojazd"), QStringLiteral("pojazdy"),
                                            QStringLiteral("pojazdów"));
        }
    }
    donut->setFigures(donutSegments(counts), total, said);
    auto* legend = new QWidget;
    legend->setObjectName(QStringLiteral("fleetLegend"));
    auto* rows = new QVBoxLayout(legend);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addStretch(1);
    for (int i = 0; i < kFleetStatusCount; ++i) {
        const int count = counts[size_t(i)];
        // Statuses without vehicles get no row, just as they get no phrase above.
        if (count > 0) {
            rows->addWidget(
                legendRow(fleetStatusStyle(static_cast<VehicleFleetStatus>(i)), count, total));
        }
    }
    // Together with the stretch before the rows, this centres the legend vertically when the donut
    // beside it is taller.
    rows->addStretch(1);
    auto* body = new ResponsiveGrid({donut, legend}, 2, 1, int(kFleetPanelSideBySideWidth), 32, 20);
    body->setObjectName(QStringLiteral("fleetStatusBody"));
    body->setNarrowAlignment(donut, Qt::AlignHCenter);
    // Side by side, the donut gets no extra width and the legend takes what is left.
    body->setWideStretches({0, 1});
    card->body()->addWidget(body);
    card->body()->addStretch(1);
    setContent(card);
}

}  // namespace welmora::shell
