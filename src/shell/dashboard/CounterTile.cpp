/*
 * Lays out two right-aligned labels, the total above today's share, on a rounded background that
 * the tile paints itself. Both numbers are turned into text in the constructor and there is no
 * setter, so new figures need a new tile.
 */
#include "shell/dashboard/CounterTile.h"

#include "shell/dashboard/DashboardWidgets.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace welmora::shell {

using views::theme::withAlpha;

namespace c = views::theme::colors;

CounterTile::CounterTile(int total, int today, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("counterTile"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(0);
    QLabel* value =
        plainLabel(QString::number(total), views::theme::fontPx(17, QFont::Bold), c::accent, this);
    value->setObjectName(QStringLiteral("counterTotal"));
    value->setAlignment(Qt::AlignRight);
    QLabel* todayLabel = plainLabel(QStringLiteral("razem, %1 dziś").arg(today),
                                    views::theme::fontPx(11.5), c::textMuted, this);
    todayLabel->setObjectName(QStringLiteral("counterToday"));
    todayLabel->setAlignment(Qt::AlignRight);
    layout->addWidget(value);
    layout->addWidget(todayLabel);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CounterTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(c::accentContainer);
    p.setPen(QPen(withAlpha(c::accent, 0.25), 1));
    // Half a pixel inwards on each side keeps the 1 px outline whole: on a tile 100 wide its
    // centre runs from 0.5 to 99.5 and the stroke covers 0 to 100.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
}

}  // namespace welmora::shell
