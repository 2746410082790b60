/*
 * Wraps one child in a tap area that fills the whole row, leaving clicks and hover to TapArea.
 */
#include "shell/dashboard/HoverRow.h"

#include "views/theme/ThemeColors.h"

#include <QVBoxLayout>

#include <utility>

namespace welmora::shell {

namespace c = views::theme::colors;

HoverRow::HoverRow(QWidget* child, std::function<void()> onTap, QWidget* parent)
    : TapArea(std::move(onTap), 0, c::background, parent)
{
    setObjectName(QStringLiteral("hoverRow"));
    auto* layout = new QVBoxLayout(this);
    // Without margins the child covers the full hover surface.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

}  // namespace welmora::shell
