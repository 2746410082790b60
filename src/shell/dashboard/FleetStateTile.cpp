/*
 * Builds one tile of the fleet strip and lets its owner replace the figures later without
 * rebuilding it. The constructor lays out label, value and caption in an inner widget, then hands
 * that widget and the tap action to tileFrame. The value and caption widgets are remembered
 * because setFigure changes only those two; the label, the chevron and the tap action stay as
 * constructed.
 */
#include "shell/dashboard/FleetStateTile.h"

#include "shell/dashboard/DashboardWidgets.h"
#include "views/theme/Icons.h"
#include "views/theme/Theme.h"
#include "views/theme/ThemeColors.h"
#include "views/widgets/ElidedLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace welmora::shell {

namespace c = views::theme::colors;
using views::icons::Glyph;

FleetStateTile::FleetStateTile(const QString& value, const QString& label, const QString& caption,
                               QColor valueColour, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fleetStateTile"));
    // Read before onTap is moved into tileFrame below, since a moved-from std::function can no
    // longer tell whether it held an action.
    const bool tappable = static_cast<bool>(onTap);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(0);
    QLabel* labelText = plainLabel(label.toUpper(), views::theme::fontPx(11.5, QFont::Bold, 0.7),
                                   c::textMuted, content);
    labelText->setObjectName(QStringLiteral("fleetTileLabel"));
    column->addWidget(labelText);
    column->addSpacing(8);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    value_ =
        plainLabel(value, views::theme::fontPx(34, QFont::ExtraBold, -0.5), valueColour, content);
    value_->setObjectName(QStringLiteral("fleetTileValue"));
    row->addWidget(value_, 0, Qt::AlignBottom);
    if (tappable) {
        row->addWidget(new views::IconView(Glyph::chevronRight, c::textMuted, 13, content), 0,
                       Qt::AlignBottom);
    }
    row->addStretch(1);
    column->addLayout(row);
    column->addSpacing(2);
    caption_ = new views::ElidedLabel(caption, 2, content);
    caption_->setObjectName(QStringLiteral("fleetTileCaption"));
    caption_->setFont(views::theme::fontPx(12.5));
    caption_->setColor(c::textMuted);
    column->addWidget(caption_);
    // Takes up spare height under the caption, so values stay level when neighbouring tiles in a
    // row are taller.
    column->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tileFrame(content, std::move(onTap), this));
}

// Leaves the layout and tap action alone, so a tile can be refreshed while it is on screen.
void FleetStateTile::setFigure(const QString& value, const QString& caption, QColor valueColour)
{
    value_->setText(value);
    setPlainLabelColour(value_, valueColour);
    caption_->setText(caption);
}

}  // namespace welmora::shell
