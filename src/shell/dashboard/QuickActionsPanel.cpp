/*
 * Builds four tiles, each with its own tap callback, and arranges them in a responsive grid. A
 * tile leaves its texts and chevron to child widgets but paints its frame, icon circle and glyph
 * itself. Three of the callbacks start a task with the panel as its context, and the reservation
 * tile only requests a page. The callbacks keep a pointer to the services, which therefore must
 * outlive the panel.
 */
#include "shell/dashboard/QuickActionsPanel.h"

#include "services/AppServices.h"
#include "shell/dashboard/ResponsiveGrid.h"
#include "shell/dashboard/TapArea.h"
#include "views/async/Spawn.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/ElidedLabel.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace welmora::shell {

namespace c = views::theme::colors;
using views::icons::Glyph;

namespace {

class QuickActionTile : public TapArea {
public:
    QuickActionTile(Glyph glyph, const QColor& accent, const QString& title,
                    const QString& subtitle, std::function<void()> onTap)
        : TapArea(std::move(onTap), 6), glyph_(glyph), accent_(accent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        // Reserves the room in which paintEvent draws the circle. The 38 and the left margin of 12
        // appear there again as plain numbers, so they have to change together.
        row->addSpacing(38);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* titleText = new views::ElidedLabel(title);
        titleText->setObjectName(QStringLiteral("quickActionTitle"));
        titleText->setFont(views::theme::fontPx(14.5, QFont::Bold));
        titleText->setColor(c::text);
        auto* subtitleText = new views::ElidedLabel(subtitle);
        subtitleText->setFont(views::theme::fontPx(12.5));
        subtitleText->setColor(c::textMuted);
        texts->addWidget(titleText);
        texts->addWidget(subtitleText);
        row->addLayout(texts, 1);
        row->addWidget(new views::IconView(Glyph::chevronRight, c::textMuted, 17));
        // Room for the circle of 38 with 12 above and below it.
        setMinimumHeight(62);
    }

protected:
    // Paints in three layers: the frame, then whatever TapArea draws, then the circle and glyph on
    // top. The inner block ends the first painter before the base class runs, because Qt allows
    // only one active painter on a widget at a time.
    void paintEvent(QPaintEvent* event) override
    {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(c::border, 1));
            p.setBrush(c::background);
            // Moving the edges in by half a pixel centres the one-pixel pen on whole pixels and
            // keeps the line inside the widget.
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        }
        TapArea::paintEvent(event);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor fill = accent_;
        fill.setAlphaF(0.16f);
        // Centred vertically: at a height of 62 the circle begins at 12, and in a taller tile it
        // moves down with the middle.
        const QRectF circle(12, (height() - 38) / 2.0, 38, 38);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(circle);
        // Taking 9.5 off each side of the 38 circle leaves a glyph of 19 by 19 in its centre.
        views::icons::paint(p, circle.adjusted(9.5, 9.5, -9.5, -9.5), glyph_, accent_);
    }

private:
    Glyph glyph_;
    QColor accent_;
};

}  // namespace

QuickActionsPanel::QuickActionsPanel(services::AppServices& services, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("quickActionsPanel"));
    services::AppServices* s = &services;
    auto* issue = new QuickActionTile(
        Glyph::plus, c::accent, QStringLiteral("Wydaj pojazd"),
        QStringLiteral("Nowy protokół wydania"),
        [this, s] { views::spawn(this, s->protocolEntrances().openIssueWizard(this)); });
    issue->setObjectName(QStringLiteral("quickIssue"));
    auto* take = new QuickActionTile(
        Glyph::undo, c::success, QStringLiteral("Przyjmij zwrot"),
        QStringLiteral("Nowy protokół zwrotu"),
        [this, s] { views::spawn(this, s->protocolEntrances().chooseIssueForReturn(this)); });
    take->setObjectName(QStringLiteral("quickReturn"));
    auto* vehicle = new QuickActionTile(
        Glyph::vehicles, c::accentBlue, QStringLiteral("Dodaj pojazd"),
        QStringLiteral("Nowy pojazd do floty"), [this, s] { views::spawn(this, addVehicle(*s)); });
    vehicle->setObjectName(QStringLiteral("quickVehicle"));
    auto* reservation = new QuickActionTile(
        Glyph::calendarPlus, c::warning, QStringLiteral("Nowa rezerwacja"),
        QStringLiteral("Zaplanuj wydanie"), [s] { s->navigationRequest.set(1); });
    reservation->setObjectName(QStringLiteral("quickReservation"));
    auto* grid =
        // Four in a row only where each tile has room for its title and line.
        new ResponsiveGrid({issue, take, vehicle, reservation}, 4, 2, 960, 12, 12);
    grid->setObjectName(QStringLiteral("quickActionsGrid"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
}

// Waits for the dialog and drops its result, since the panel shows no vehicles and has nothing to
// update; this leaves a task without a value for spawn. The services reference is used inside a
// coroutine, so it must refer to an object that lasts, not to a temporary.
QCoro::Task<void> QuickActionsPanel::addVehicle(services::AppServices& services)
{
    std::optional<store::Vehicle> added =
        co_await services.fleetEntrances().showNewVehicleDialog(this);
    (void)added;
}

}  // namespace welmora::shell
