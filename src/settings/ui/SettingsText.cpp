/*
 * Makes the text widgets of the settings tabs, which wrap to the width they are given and take
 * their fonts and colours from the shared theme.
 */
#include "settings/ui/SettingsText.h"

#include "views/theme/ThemeColors.h"
#include "views/widgets/IconBox.h"

#include <QHBoxLayout>
#include <QLabel>

namespace welmora::settings {

namespace c = views::theme::colors;
using views::icons::Glyph;
using views::theme::TextRole;

QLabel* paragraph(const QString& text, TextRole role)
{
    QLabel* label = views::theme::makeLabel(text, role);
    views::theme::setTone(label, "secondary");
    label->setWordWrap(true);
    return label;
}

QWidget* iconBullet(Glyph glyph, const QString& text)
{
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("iconBullet"));
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    // Aligned to the top, so that the icon stays level with the first line when the text wraps to
    // several.
    row->addWidget(new views::IconView(glyph, c::accent, 18), 0, Qt::AlignTop);
    QLabel* label = views::theme::makeLabel(text, TextRole::bodyLarge);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return line;
}

}  // namespace welmora::settings
