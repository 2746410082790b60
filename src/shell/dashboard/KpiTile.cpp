/*
 * Builds one tile from the inside out: a label above a row that holds the value and, if a delta
 * was given, a trend chip, all handed to a frame together with the tap callback. Everything is set
 * in the constructor, so a changed figure needs a new tile.
 */
#include "shell/dashboard/KpiTile.h"

#include "shell/dashboard/DashboardWidgets.h"
#include "shell/dashboard/TrendChip.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace welmora::shell {

namespace c = views::theme::colors;

KpiTile::KpiTile(const QString& label, const QString& value, std::optional<KpiDelta> delta,
                 QColor valueColour, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
{
    setMinimumWidth(168);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(6, 4, 6, 4);
    column->setSpacing(3);
    QLabel* labelText =
        plainLabel(label, views::theme::fontPx(11.5, QFont::Bold, 0.6), c::textMuted, content);
    labelText->setObjectName(QStringLiteral("kpiLabel"));
    column->addWidget(labelText);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // An invalid colour, which is what a default-constructed QColor is, means no special colour
    // and falls back to the normal text colour.
    QLabel* valueText = plainLabel(value, views::theme::fontPx(20, QFont::ExtraBold),
                                   valueColour.isValid() ? valueColour : c::text, content);
    valueText->setObjectName(QStringLiteral("kpiValue"));
    row->addWidget(valueText);
    if (delta) {
        row->addWidget(new TrendChip(delta->text, delta->trend, content), 0, Qt::AlignVCenter);
    }
    // The stretch takes the spare width, which keeps the chip next to the value.
    row->addStretch(1);
    column->addLayout(row);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tileFrame(content, std::move(onTap), this));
}

}  // namespace welmora::shell
